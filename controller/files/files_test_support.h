#pragma once

// Helpers for the file reader tests: a private temporary folder per test and whole-file I/O.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/testing/temp_folder.h"

namespace gantrix::testing {

// A fresh private folder for one test, removed with everything in it at the end.
using TempFolder = test_services::TempFolder;

using test_services::readFile;

// Runs `action` and returns what it wrote to standard output.
template <typename Action>
std::string stdoutOf(Action&& action) {
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace gantrix::testing
