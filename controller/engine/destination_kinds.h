#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controller/engine/destination_kind.h"
#include "controller/engine/output_sink.h"

namespace gantrix {

// The kinds of destination a session can send its batches to, one line each, in the order the
// new-server dialog offers them. A kind's sink (controller/engine/<something>_sink.cpp, picked
// up by the folder's CMake) defines its descriptor <name>DestinationKind(); adding the line below
// is its only registration. The first line is the default kind: the renderer's packets, which a
// scene's server and a command line's bare HOST:PORT speak.
// clang-format off
#define GANTRIX_DESTINATION_KINDS(KIND) \
    KIND(udp) \
    KIND(osc) \
    KIND(osc_named) \
    /* one line per kind, above this one */
// clang-format on

#define GANTRIX_DECLARE_DESTINATION(name) const DestinationKind& name##DestinationKind();
GANTRIX_DESTINATION_KINDS(GANTRIX_DECLARE_DESTINATION)
#undef GANTRIX_DECLARE_DESTINATION

// Every kind of the list above, in list order.
DestinationKinds destinationKinds();
// The list's first kind.
const DestinationKind& defaultDestinationKind();

// A sink of the kind named `id` for a server; null for a kind not in the list.
std::unique_ptr<OutputSink> makeDestination(const std::string& id, const std::string& host,
                                            uint16_t port);

}  // namespace gantrix
