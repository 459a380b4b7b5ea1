#pragma once

#include <string_view>

#include "filerules/file_replace.h"

namespace gantrix {

// Every temporary file of a save is named this prefix, the target's file name, the saving
// process's id and six random letters or digits: ".gantrix-save.show.gxs.4711.a8Kq2Z". A save
// killed before its rename leaves such a file; the next save of the same target removes it.
inline constexpr std::string_view kSaveTemporaryPrefix = ".gantrix-save.";
inline constexpr filerules::TemporaryNames kSaveTemporaryNames{
    kSaveTemporaryPrefix, filerules::TemporaryNames::End::sixLetters};

}  // namespace gantrix
