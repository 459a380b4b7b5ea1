#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gantrix {

// The names behind the device numbers of a kind whose numbering can change from one start to the
// next (MIDI ports: the system numbers them in the order they appeared). Device n of a setting
// is the device listed n-th when the setting was prepared, or the one a stored link named; each
// device finds its own by that name when it starts, and a device without a name is the one the
// system numbers n, as every device was before names were stored.
//
// A link stores its device's name once the setting ties the device to it: a stored link named
// it, or a link to the device was made in this setting. A setting read and saved unchanged is
// therefore saved as it was.
//
// Window thread only.
class DeviceNames {
public:
    // Device numbers are one byte of the input key.
    static constexpr int kMaxDevices = 256;
    // The names of the devices present now, in the system's numbering; nothing when the system
    // cannot be asked.
    using List = std::function<std::optional<std::vector<std::string>>()>;

    // Whether a stored name names a present device (by default: the same text).
    using Same = std::function<bool(const std::string& stored, const std::string& present)>;

    explicit DeviceNames(List list, Same same = {})
        : list_(std::move(list)), same_(std::move(same)) {}

    // Forgets the setting's names and lists the devices present now. Returns their number.
    int refresh();
    // The device number a stored link names: the device of that name, else the stored number
    // when no other device has it, else a number after all others. The device's name is stored
    // from then on. An empty name is no name: the stored number counts, as it always did.
    int numberFor(const std::string& name, int stored);
    // The devices numbered so far: those listed and those stored links added.
    int count() const { return static_cast<int>(names_.size()); }
    // The name of device `number`; empty when it has none.
    std::string nameOf(int number) const;
    // The name a link to device `number` stores; empty when the setting does not tie it to one.
    std::string storedName(int number) const;
    // A link to device `number` was made: its links store its name from now on.
    void markLinked(int number);

private:
    List list_;
    Same same_;
    std::vector<std::string> names_;  // by device number; empty: by number only
    std::vector<bool> tied_;          // by device number: links store the name
};

}  // namespace gantrix
