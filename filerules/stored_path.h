#pragma once

#include <string>
#include <string_view>

// Where a path stored in a show file lies on this machine. Both programs look stored paths up with
// these, so the controller reads the very file the file manager wrote.
namespace filerules {

// Every letter of the UTF-8 text in lower case ("Übung" gives "übung"), whatever the user's
// locale; bytes that are not well-formed UTF-8 are kept as they are. The file manager stores
// relative paths folded so; the lookup below folds names the same way to compare them.
std::string foldCase(std::string_view text);

// The local file-system path of a stored or composed path ("/show/rez/" + "..\models\dog.ltb"):
// every run of separators ('\' or '/') becomes one '/', and each component that has no entry of
// that exact name (a symbolic link counts, even a dangling one) is looked up ignoring letter case
// in its folder. When several entries match, the first in byte order is taken ("DOG.rgm" before
// "Dog.rgm" before "dog.RGM"), so that the choice never depends on the order in which a folder
// lists its entries. "." and ".." are kept. Components that exist in no case are kept as given,
// so the result also names a file that is about to be created; a final separator is kept.
std::string findStoredPath(std::string_view path);

}  // namespace filerules
