/*
 * Builds two fixed-size dialogs by hand, without layouts: each constructor sets the dialog font,
 * derives its unit converter from that font, then places child widgets at converted positions. The
 * order matters, since units taken before the font is set would measure a different one. The small
 * helpers at the top are shared by both dialogs. The help dialog also measures its texts and
 * carries a running pixel offset down the window, which finally sets the button's place and the
 * window's height.
 */
#include "controller/app/help_dialogs.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "controller/app/dialog_units.h"
#include "controller/app/main_window.h"
#include "controller/app/program_resources.h"
#include "startup/start_options.h"

namespace gantrix {

namespace {

// Name and title are read as Latin-1, so other characters must not be put in them. The size is
// fixed but not final: a later setFixedSize replaces it, as the help dialog does once its texts
// are measured.
void setUpDialog(QDialog& dialog, const char* name, const char* title, QSize size) {
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(QString::fromLatin1(title));
    dialog.setFixedSize(size);
    applyDialogColours(dialog);
}

// The dialog is the button's parent and deletes it, so callers may ignore the returned pointer.
// Being the default button, it also answers Enter.
QPushButton* addOkButton(QDialog& dialog, QRect place) {
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(place);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return ok;
}

// The text is copied into a QString, so the caller's buffer need only live through the call. Word
// wrap makes the label's height depend on its width, which the help dialog's measuring relies on.
QLabel* addText(QDialog& dialog, const char* text, QRect place) {
    auto* label = new QLabel(QString::fromLatin1(text), &dialog);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// The seven texts of the help, top to bottom, with their places in dialog units.
struct HelpText {
    const char* text;
    int x, y, width, height;
};
// Keep the entries ordered by y: a text moves only by the growth of those listed before it. Boxes
// may overlap by a unit, as the second does (43 + 18 = 61, while the third starts at 60).
constexpr HelpText kHelpTexts[] = {
    {"      This is Gantrix!  It allows you to assign controls to different parts of all your "
     "models.  It will help you along, so just\ntry clicking around first, but if you get "
     "stuck, refer back to this",
     5, 4, 198, 27},
    {"       Follow these 8 easy steps to start puppeteering:\n  1. Open a Gantrix Setting file "
     "using the File Menu.",
     3, 43, 199, 18},
    {"  2. Click on a model's icon to expand its Controllable Parts tree.", 3, 60, 204, 8},
    {"3. Click on a controllable part in the Model Mappings area.", 7, 69, 191, 9},
    {"4. Then click on a controller (ex Joystick Button 1).\n5. Ta da!  Now that part of your "
     "model is linked to that controller!",
     7, 78, 202, 17},
    {"6. After assigning any controllable parts you want (you don't\n      need to assign them "
     "all), select a server from the Session\n      Control - Server dropdown box.",
     7, 95, 197, 24},
    {"7. Now click Start Puppeteering!\n8. Now just start up your server, or Thespar, and "
     "enjoy!\n\nThanks for using Gantrix!",
     7, 118, 185, 32},
};

// What the window offers beyond the eight steps, below them.
constexpr const char* kMoreHelp =
    "Beyond the eight steps:\n"
    "- Learn (Ctrl+L): select a part, click Learn and move a control: it is linked to the part.\n"
    "- Test controllers (Ctrl+T, Session menu): every row shows its controller's reading; "
    "nothing is sent.\n"
    "- Link Shaping: Invert, Dead zone, Min, Max and Curve shape the value the selected part's "
    "link sends.\n"
    "- Destinations (Session menu): the servers a session sends to, the packets each got and its "
    "last error; Remove takes one out.\n"
    "- OSC servers: \"Other...\" enters a server; its Protocol may be OSC, or OSC with named "
    "addresses, for show software.\n"
    "- Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z) take links and shaping back and do them again.\n"
    "- Shortcuts: Ctrl+N New, Ctrl+O Open, Ctrl+S Save, Ctrl+Shift+S Save As, Ctrl+Q Exit, F5 "
    "Start or Stop Puppeteering. During a session the keys belong to the show, except these "
    "shortcuts and typing into text fields.";

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    initProgramResources();
    setFont(dialogFont());
    const DialogUnits units(font());
    setUpDialog(*this, "aboutDialog", "About Gantrix", units.size(235, 55));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    const QPixmap picture = QIcon(QStringLiteral(":/graphics/gantrix.png")).pixmap(32, 32);
    icon->setPixmap(picture);
    // Only the corner is converted from dialog units; the label takes its size from the picture,
    // so the icon does not scale with the font.
    icon->setGeometry(QRect(units.rect(11, 17, 0, 0).topLeft(), picture.size()));
    // The version the program answers to --version, so About never names another one.
    const std::string version = std::string("Gantrix Version ") + program_start::projectVersion();
    addText(*this, version.c_str(), units.rect(40, 10, 119, 8))
        ->setObjectName(QStringLiteral("versionText"));
    addOkButton(*this, units.rect(178, 7, 50, 14));
}

ExtensiveHelpDialog::ExtensiveHelpDialog(QWidget* parent) : QDialog(parent) {
    setFont(dialogFont());
    const DialogUnits units(font());
    setUpDialog(*this, "extensiveHelpDialog", "Extensive Help", units.size(210, 186));
    // The texts keep their places, but a text that needs more lines in this font than its box
    // holds grows to show all of it, and pushes everything below it down by as much: a help text
    // cut off in mid-sentence helps nobody.
    int pushedDown = 0;
    int number = 1;
    for (const HelpText& help : kHelpTexts) {
        // The offset is in pixels, so it is added after the conversion from dialog units.
        const QRect place =
            units.rect(help.x, help.y, help.width, help.height).translated(0, pushedDown);
        QLabel* label = addText(*this, help.text, place);
        label->setObjectName(QStringLiteral("helpText%1").arg(number++));
        const int needed = label->heightForWidth(place.width());
        // For example, a box 30 pixels high whose text needs 45 grows by 15, and everything after
        // it starts 15 lower. A text that fits keeps its box, so spare room never pulls later
        // texts up.
        if (needed > place.height()) {
            label->resize(place.width(), needed);
            pushedDown += needed - place.height();
        }
    }
    // The window's own features, below the steps and above the OK button.
    const QRect morePlace = units.rect(7, 152, 198, 0).translated(0, pushedDown);
    QLabel* more = addText(*this, kMoreHelp, morePlace);
    more->setObjectName(QStringLiteral("helpMore"));
    more->resize(morePlace.width(), more->heightForWidth(morePlace.width()));
    pushedDown += more->height() + units.rect(0, 0, 0, 4).height();
    // The button's own place is 17 units below the start of the extra text (169 - 152), so with
    // the 4 added above, about 21 units separate that text from the button.
    addOkButton(*this, units.rect(80, 169, 50, 14).translated(0, pushedDown));
    // Growing the window by the same offset as the button keeps the margin beneath it: 186 - (169
    // + 14) = 3 units.
    setFixedSize(units.size(210, 186) + QSize(0, pushedDown));
}

}  // namespace gantrix
