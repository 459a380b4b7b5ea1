#pragma once

#include <string>
#include <string_view>

namespace gantrix {

// Bytes as text a terminal shows safely: printable ASCII as it is, anything else (and the
// backslash) as \xHH; at most the first 200 bytes, then "...".
std::string escapedBytes(std::string_view bytes);

// The lines the packet monitor prints for one datagram: a head line with the arrival time, the
// sender and the raw text, then one line per decoded record; or a warning line for a datagram that
// is not a well-formed packet (its bytes shown escaped, so binary junk cannot upset the terminal).
std::string describeDatagram(std::string_view arrivalTime, std::string_view sender,
                             std::string_view datagram);

}  // namespace gantrix
