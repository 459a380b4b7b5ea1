#pragma once

#include <string>
#include <string_view>

// Path helpers of the controller. Stored paths keep the Windows form of the show's files
// (backslashes); paths chosen on this machine use '/'. Taking a path apart accepts both.
namespace gantrix {

// The text before the last separator ('\' or '/'), without it; empty when there is none.
std::string folderOf(std::string_view path);

// The text after the last separator; the whole text when there is none.
std::string fileNameOf(std::string_view path);

// The file a path names on this machine, found as both programs find it
// (filerules::findStoredPath): every run of separators becomes one '/', and each component that
// has no entry of that exact name is looked up ignoring letter case in its folder (stored relative
// paths are lower case, the files on disk may not be; every letter of the UTF-8 name folds,
// "übung" finds "Übung"), the first match in byte order when several names differ only in case.
// Components that exist in no case are kept as written.
std::string localPath(std::string_view path);

// The folder three levels up from a file's absolute path, with its final separator: the beginning
// of the path up to and including its third-last separator ("/show/graphics/joystick/a.bmp" gives
// "/show/"). Empty when the path has fewer than three separators.
std::string baseFolderOf(std::string_view absolutePath);

}  // namespace gantrix
