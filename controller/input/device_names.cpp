/*
 * Maps device names to numbers through two parallel vectors, names and tied flags, both indexed by
 * device number. refresh() rebuilds both, so calling it after numberFor() loses the numbers handed
 * out. numberFor() may lengthen the vectors but never moves a device already in them. storedName()
 * gives a name only once numberFor() or markLinked() has set its flag.
 */
#include "controller/input/device_names.h"

#include <algorithm>

namespace gantrix {

int DeviceNames::refresh() {
    names_.clear();
    tied_.clear();
    if (list_) {
        if (auto listed = list_())
            names_ = std::move(*listed);
    }
    if (names_.size() > size_t{kMaxDevices})
        names_.resize(kMaxDevices);
    tied_.assign(names_.size(), false);
    return count();
}

int DeviceNames::numberFor(const std::string& name, int stored) {
    if (name.empty())
        return stored;
    // The first match wins, so of two present devices with equal names the lower number is taken.
    const auto found = std::find_if(names_.begin(), names_.end(), [&](const std::string& present) {
        return !present.empty() && (same_ ? same_(name, present) : name == present);
    });
    int number = static_cast<int>(found - names_.begin());
    if (found == names_.end()) {
        // An absent device keeps its stored number unless a present (or named) one has it.
        if (stored >= 0 && stored < count() && names_[static_cast<size_t>(stored)].empty()) {
            number = stored;
        } else if (stored >= count() && stored < kMaxDevices) {
            // With two devices listed and 5 stored, the list grows to six; 2 to 4 stay nameless
            // and can be claimed later.
            names_.resize(static_cast<size_t>(stored) + 1);
            tied_.resize(names_.size(), false);
            number = stored;
        } else if (count() < kMaxDevices) {
            names_.emplace_back();
            tied_.push_back(false);
            number = count() - 1;
        } else {
            return stored;  // no number left: as before names were stored
        }
        names_[static_cast<size_t>(number)] = name;
    }
    tied_[static_cast<size_t>(number)] = true;
    return number;
}

std::string DeviceNames::nameOf(int number) const {
    return number >= 0 && number < count() ? names_[static_cast<size_t>(number)] : std::string();
}

std::string DeviceNames::storedName(int number) const {
    return number >= 0 && number < count() && tied_[static_cast<size_t>(number)]
               ? names_[static_cast<size_t>(number)]
               : std::string();
}

void DeviceNames::markLinked(int number) {
    // A number past count() is ignored, not added.
    if (number >= 0 && number < count())
        tied_[static_cast<size_t>(number)] = true;
}

}  // namespace gantrix
