#pragma once

#include <string>
#include <string_view>

namespace gantrix {

// The lines the monitor prints for one datagram received as Open Sound Control: a head line with
// the arrival time, the sender and what came (a bundle with its time tag and message count, or one
// message), then one line per message: its address, type tags and arguments, nested bundles
// indented. A datagram that is not well-formed OSC gets a warning line with its bytes escaped.
// Decoded here rather than by liblo so that the monitor shows exactly what is on the wire,
// including what a receiver would drop.
std::string describeOscDatagram(std::string_view arrivalTime, std::string_view sender,
                                std::string_view datagram);

}  // namespace gantrix
