#pragma once

#include "tools/testing/temp_folder.h"

// The file manager's tests use the one temporary-folder helper of the project.
namespace toblins::testing {
using TempFolder = gantrix::test_services::TempFolder;
}  // namespace toblins::testing
