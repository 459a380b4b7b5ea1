#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "controller/input/input_event.h"
#include "controller/kinds/default_kinds.h"
#include "controller/kinds/osc/osc_addresses.h"
#include "controller/kinds/osc/osc_device.h"
#include "formats/gxs_names.h"

namespace gantrix {

namespace {
constexpr int kNoPicture = 2;
// A float moves when it changes by a quarter of its range: 50 of the -100 ... 100 it is read as.
constexpr float kLearnStep = 50.0f;

std::string shortest(float value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

std::optional<float> number(std::string_view text) {
    float value = 0.0f;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return value;
}

// A link to an OSC control stores its address (control="/face/jaw"), its argument when not the
// first (arg="1") and its input range, both ends, when not 0 to 1 (inmin, inmax). The map's own
// numbers stay 3, the device and channel 0: the control's number is this process's and is never
// stored.
std::vector<LinkAttribute> linkAttributes(OscAddresses& table) {
    LinkAttribute control{formats::gxs::kControl,
                          [&table](const StoredControl& link) {
                              const auto found = table.control(link.control);
                              return found ? found->address : std::string();
                          },
                          [&table](std::string_view text, StoredControl& link) -> const char* {
                              if (text.empty() || text.front() != '/')
                                  return "is not an OSC address";
                              link.control = table.numberOf(text, 0);
                              return link.control == 0 ? "is one OSC address too many" : nullptr;
                          }};
    LinkAttribute arg{formats::gxs::kArg,
                      [&table](const StoredControl& link) {
                          const auto found = table.control(link.control);
                          return found && found->arg != 0 ? std::to_string(found->arg)
                                                          : std::string();
                      },
                      [&table](std::string_view text, StoredControl& link) -> const char* {
                          const auto found = table.control(link.control);
                          int n = 0;
                          const char* last = text.data() + text.size();
                          const auto [end, error] = std::from_chars(text.data(), last, n);
                          if (error != std::errc{} || end != last || n < 0)
                              return "is not an argument's number (0 for the first)";
                          if (found)
                              link.control = table.numberOf(found->address, n);
                          return nullptr;
                      }};
    // Both ends or neither: a range reads at a glance.
    const auto rangeEnd = [&table](const char* name, bool upper) {
        return LinkAttribute{
            name,
            [&table, upper](const StoredControl& link) {
                const auto found = table.control(link.control);
                if (!found || (found->inMin == 0.0f && found->inMax == 1.0f))
                    return std::string();
                return shortest(upper ? found->inMax : found->inMin);
            },
            [&table, upper](std::string_view text, StoredControl& link) -> const char* {
                const auto value = number(text);
                if (!value || !std::isfinite(*value))
                    return "is not a number";
                const auto found = table.control(link.control);
                if (found)
                    table.setRange(link.control, upper ? found->inMin : *value,
                                   upper ? *value : found->inMax);
                return nullptr;
            }};
    };
    return {control, arg, rangeEnd(formats::gxs::kInMin, false),
            rangeEnd(formats::gxs::kInMax, true)};
}
}  // namespace

// Any OSC sender: one device listening where the command line or the window said (nowhere until
// then). It has no fixed rows: each address and argument gets its row when learned or named by a
// stored link ("OSC /face/jaw", "OSC /phone/accel [1]"). Learning takes a control whose reading
// moved by a quarter of its range (an int or "T"/"F" change does in the default range).
ControllerKind oscKind() {
    OscAddresses& table = oscAddresses();
    ControllerKind kind;
    kind.name = "osc";
    kind.type = kOscDevice;
    kind.devices = 1;
    kind.makeDevice = [&table](int index) {
        return std::make_unique<OscDevice>(index, oscInputPlace(), table);
    };
    kind.moved = [](const InputEvent& event, float rest) {
        return event.controlValue - rest >= kLearnStep || rest - event.controlValue >= kLearnStep;
    };
    kind.learnsControl = true;
    kind.rowFor = [&table](int32_t id, int32_t, uint16_t code) -> std::optional<ControllerRow> {
        const auto control = table.control(code);
        if (!control)
            return std::nullopt;
        std::string text = "OSC " + control->address;
        if (control->arg != 0)
            text += " [" + std::to_string(control->arg) + "]";
        ControllerRow row{text, kOscDevice, id, 0, "", kNoPicture};
        row.control = code;
        return row;
    };
    kind.rowsForSeen = true;
    kind.linkAttributes = linkAttributes(table);
    return kind;
}

}  // namespace gantrix
