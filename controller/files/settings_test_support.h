#pragma once

// The settings document as the program reads and writes it, for the settings tests: with the
// program's own kinds of controller, whose attributes (a MIDI link's control and port) it carries.

#include <string>
#include <utility>

#include "controller/files/settings_info.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix::testing {

class ProgramSettings : public SettingsInfo {
public:
    explicit ProgramSettings(std::string path)
        : SettingsInfo(std::move(path), defaultControllerKinds()) {}
};

}  // namespace gantrix::testing
