#pragma once

#include <string>
#include <string_view>

// Paths of the file manager. Stored paths (inside RGM, SSF and RGD files) are Windows-style texts
// with the backslash as separator, so that the files stay exchangeable with the show's other
// machines. The operations below take a path apart at either separator, '\' or '/', so that a
// Linux path chosen in a file dialog works as well.
namespace toblins {

// The folder in which the file manager opens documents by file name and against which the RGM
// document stores its model, texture and icon paths. Empty at start; otherwise a folder path
// ending in a separator. Once set it stays the same for the rest of the run.
const std::string& BaseFolder();

// Sets BaseFolder to FolderOf(chosenPath) when it is still empty (the first file chosen in a
// dialog decides). Returns true when the base folder was set by this call.
bool SetBaseFolderFrom(const std::string& chosenPath);

// Forgets the base folder, as at the start of a run (for tests and a program restart).
void ClearBaseFolder();

// The path up to and including its last separator; empty when it has none.
std::string FolderOf(std::string_view path);

// The part after the last separator; the whole path when it has none.
std::string FileNameOf(std::string_view path);

// The path written relative to the base folder, in lower case, with '\' as separator
// ("..\models\dog.ltb"). Every letter of the UTF-8 text is lowered, not only ASCII ones
// ("Übung" gives "übung", filerules::foldCase), and letter case is ignored when the two are
// compared. An empty path gives an empty text.
std::string MakeRelative(std::string_view path, std::string_view base);

// Every '\' written twice (the form in which the formats store paths inside attributes).
std::string DoubleBackslashes(std::string_view text);

// Every pair of backslashes replaced by one (undoes DoubleBackslashes).
std::string SingleBackslashes(std::string_view text);

// The local file-system path of a path as stored or composed by the file manager (for example
// BaseFolder + "..\models\dog.ltb"), found as both programs find it (filerules::findStoredPath):
// every run of separators becomes one '/', and a component that has no entry of that exact name
// is looked up ignoring letter case in its folder, the first match in byte order when several
// names differ only in case (stored relative paths are lower case by design; letters fold as in
// MakeRelative). Components that exist in no case are kept as given, so the result also names a
// file that is about to be created.
std::string ResolveStoredPath(std::string_view path);

}  // namespace toblins
