#pragma once

#include <optional>
#include <string_view>

#include "controller/engine/command_record.h"

namespace gantrix {

// Reads a packet text back into its records, as the renderer would. Returns nothing for a text
// that is not a well-formed packet: missing braces, a record without its four fields and its
// semicolon, a number out of range, or anything else between the records.
std::optional<Batch> decodePacket(std::string_view packet);

}  // namespace gantrix
