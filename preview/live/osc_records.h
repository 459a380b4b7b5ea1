#pragma once

#include <cstddef>

#include "controller/engine/command_record.h"

// The records of one OSC packet as the controller's "osc" destinations send them: a bundle (or a
// lone message) of messages addressed /gantrix/<a>/<b>/<c> with one float, the value.
namespace gantrix::preview {

// Appends the packet's records to `into`; false when the packet is not well-formed OSC. Messages
// at other addresses, or without a number, are passed over.
bool oscRecords(const char* data, std::size_t size, Batch& into);

}  // namespace gantrix::preview
