/*
 * Turns a Linux input key code into the text a key's row shows. A constant table pairs codes with
 * names, and the lookup walks it from the front, falling back to the number itself when no entry
 * matches. Nothing here changes after compilation, so the lookup needs no lock and no set-up call.
 */
#include "controller/kinds/keyboard/key_names.h"

#include <array>
#include <string_view>

namespace gantrix {

namespace {

// One entry of the table. Codes are compared, not used as positions, so the entries may leave
// gaps: 83 is followed by 87, and 100 by 102.
struct NamedKey {
    // Should two entries carry the same code, the earlier one wins.
    int32_t code;
    // Views a string literal, which lives as long as the program, so the table owns no memory and
    // can be constexpr.
    std::string_view name;
};

// The keys of a PC keyboard by their Linux input key codes.
constexpr std::array kNamedKeys{
    NamedKey{1, "Escape"},
    NamedKey{2, "1"},
    NamedKey{3, "2"},
    NamedKey{4, "3"},
    NamedKey{5, "4"},
    NamedKey{6, "5"},
    NamedKey{7, "6"},
    NamedKey{8, "7"},
    NamedKey{9, "8"},
    NamedKey{10, "9"},
    NamedKey{11, "0"},
    NamedKey{12, "Minus"},
    NamedKey{13, "Equal"},
    NamedKey{14, "Backspace"},
    NamedKey{15, "Tab"},
    NamedKey{16, "Q"},
    NamedKey{17, "W"},
    NamedKey{18, "E"},
    NamedKey{19, "R"},
    NamedKey{20, "T"},
    NamedKey{21, "Y"},
    NamedKey{22, "U"},
    NamedKey{23, "I"},
    NamedKey{24, "O"},
    NamedKey{25, "P"},
    NamedKey{26, "Left Bracket"},
    NamedKey{27, "Right Bracket"},
    NamedKey{28, "Enter"},
    NamedKey{29, "Left Ctrl"},
    NamedKey{30, "A"},
    NamedKey{31, "S"},
    NamedKey{32, "D"},
    NamedKey{33, "F"},
    NamedKey{34, "G"},
    NamedKey{35, "H"},
    NamedKey{36, "J"},
    NamedKey{37, "K"},
    NamedKey{38, "L"},
    NamedKey{39, "Semicolon"},
    NamedKey{40, "Apostrophe"},
    NamedKey{41, "Grave"},
    NamedKey{42, "Left Shift"},
    NamedKey{43, "Backslash"},
    NamedKey{44, "Z"},
    NamedKey{45, "X"},
    NamedKey{46, "C"},
    NamedKey{47, "V"},
    NamedKey{48, "B"},
    NamedKey{49, "N"},
    NamedKey{50, "M"},
    NamedKey{51, "Comma"},
    NamedKey{52, "Period"},
    NamedKey{53, "Slash"},
    NamedKey{54, "Right Shift"},
    NamedKey{55, "Keypad *"},
    NamedKey{56, "Left Alt"},
    NamedKey{57, "Space"},
    NamedKey{58, "Caps Lock"},
    NamedKey{59, "F1"},
    NamedKey{60, "F2"},
    NamedKey{61, "F3"},
    NamedKey{62, "F4"},
    NamedKey{63, "F5"},
    NamedKey{64, "F6"},
    NamedKey{65, "F7"},
    NamedKey{66, "F8"},
    NamedKey{67, "F9"},
    NamedKey{68, "F10"},
    NamedKey{69, "Num Lock"},
    NamedKey{70, "Scroll Lock"},
    NamedKey{71, "Keypad 7"},
    NamedKey{72, "Keypad 8"},
    NamedKey{73, "Keypad 9"},
    NamedKey{74, "Keypad -"},
    NamedKey{75, "Keypad 4"},
    NamedKey{76, "Keypad 5"},
    NamedKey{77, "Keypad 6"},
    NamedKey{78, "Keypad +"},
    NamedKey{79, "Keypad 1"},
    NamedKey{80, "Keypad 2"},
    NamedKey{81, "Keypad 3"},
    NamedKey{82, "Keypad 0"},
    NamedKey{83, "Keypad ."},
    NamedKey{87, "F11"},
    NamedKey{88, "F12"},
    NamedKey{96, "Keypad Enter"},
    NamedKey{97, "Right Ctrl"},
    NamedKey{98, "Keypad /"},
    NamedKey{99, "Print Screen"},
    NamedKey{100, "Right Alt"},
    NamedKey{102, "Home"},
    NamedKey{103, "Up"},
    NamedKey{104, "Page Up"},
    NamedKey{105, "Left"},
    NamedKey{106, "Right"},
    NamedKey{107, "End"},
    NamedKey{108, "Down"},
    NamedKey{109, "Page Down"},
    NamedKey{110, "Insert"},
    NamedKey{111, "Delete"},
    NamedKey{119, "Pause"},
    NamedKey{125, "Left Super"},
    NamedKey{126, "Right Super"},
    NamedKey{127, "Menu"},
};

}  // namespace

// Accepts any code, negative ones included, since it is only compared: 30 gives "A", while 84 has
// no entry and gives "Code 84". The result is a string of the caller's own.
std::string keyName(int32_t code) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.code == code)
            return std::string(key.name);
    }
    // The number keeps the rows of unnamed keys apart: 84 and 85 get different texts.
    return "Code " + std::to_string(code);
}

}  // namespace gantrix
