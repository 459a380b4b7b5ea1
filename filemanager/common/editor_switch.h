#pragma once

#include <string>

namespace toblins {

// How one editor window reaches the other two: the Tools menus, the commands that open a
// referenced file in another editor, and Exit. The file manager's window keeper implements it;
// each of the three windows exists at most once and is created the first time it is needed.
class clsEditorSwitch {
public:
    virtual ~clsEditorSwitch() = default;

    // Shows the window (creating it on first use) and brings it to the front, not modal.
    virtual void ShowRGMEditor() = 0;
    virtual void ShowSSFEditor() = 0;
    virtual void ShowRGDEditor() = 0;

    // Opens the file of that name in the base folder in the RGM or SSF editor (creating the window
    // on first use, without showing it). The open itself reports a failure to the user.
    virtual bool OpenRGM(const std::string& fileName) = 0;
    virtual bool OpenSSF(const std::string& fileName) = 0;

    // Ends the whole file manager: each changed document is asked about once (save, discard or
    // cancel); Cancel keeps the program running with every window as it was.
    virtual void ExitAll() = 0;
};

}  // namespace toblins
