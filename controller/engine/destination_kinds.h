#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller/engine/output_sink.h"

namespace gantrix {

// The kinds of destination a session can send its batches to, one line each. A kind's sink
// (controller/engine/<something>_sink.cpp, picked up by the folder's CMake) defines
// make_<kind>_destination(host, port).
// clang-format off
#define GANTRIX_DESTINATION_KINDS(KIND) \
    KIND(udp) \
    KIND(osc) \
    KIND(osc_named) \
    /* one line per kind, above this one */
// clang-format on

#define GANTRIX_DECLARE_DESTINATION(kind) \
    std::unique_ptr<OutputSink> make_##kind##_destination(const std::string& host, uint16_t port);
GANTRIX_DESTINATION_KINDS(GANTRIX_DECLARE_DESTINATION)
#undef GANTRIX_DECLARE_DESTINATION

// A sink of the named kind for a server; null for a kind not in the list.
std::unique_ptr<OutputSink> makeDestination(const std::string& kind, const std::string& host,
                                            uint16_t port);
// The names of the kinds, in list order.
std::vector<std::string> destinationKinds();

}  // namespace gantrix
