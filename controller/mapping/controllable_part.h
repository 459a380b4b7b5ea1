#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix {

// A tree entry as the window toolkit hands it out: an opaque handle that the part table uses as
// its key. The tree control owns the entry; a null handle means "no item".
using TreeItem = const void*;

// One leaf of the tree of controllable parts: the three target numbers a linked controller drives,
// the controller-list row it is linked to and the part's own name. A plain value, copied freely.
struct ControllablePart {
    static constexpr size_t kMaxLabel = 99;

    int32_t action = 0;        // target field a: the kind of target
    int32_t object = 0;        // target field b: which object of that kind
    int32_t joint = 0;         // target field c: which joint, animation or direction
    int32_t controller = 0;    // controller-list row; 0 is "Nothing" (not linked)
    std::string label;         // the part's name, at most kMaxLabel characters
    TreeItem group = nullptr;  // the group entry the leaf stands under
    TreeItem item = nullptr;   // the leaf's own entry

    friend bool operator==(const ControllablePart&, const ControllablePart&) = default;
};

// A text cut to fit a fixed field of `maxBytes` bytes of UTF-8, never in the middle of a character.
std::string cutText(std::string_view text, size_t maxBytes);

// A part's name as kept in its label: the text cut to 99 characters.
inline std::string cutLabel(std::string_view text) {
    return cutText(text, ControllablePart::kMaxLabel);
}

}  // namespace gantrix
