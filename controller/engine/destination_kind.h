#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "controller/engine/output_sink.h"

namespace gantrix {

// Everything the program knows of one kind of destination, in one place: the window, the command
// line and the user's remembered servers read it, the session makes its sinks through it. Each
// kind's descriptor lives with its sink and is registered with one line in destination_kinds.h.
// The texts are UTF-8 and live as long as the program.
struct DestinationKind {
    // The kind's name, as the user's remembered servers store it ("udp").
    const char* id;
    // The kind in the window's words: the "Protocol:" choice of the new-server dialog and the
    // "Kind" column of the Destinations window ("Renderer packets").
    const char* protocolText;
    // After a server's nickname in the narrow server box ("OSC names" makes "Desk (OSC names)");
    // null: the nickname alone.
    const char* serverBoxTag;
    // On the command line a server of this kind is SCHEME HOST:PORT OPTION ("osc://", "?names");
    // the scheme is never empty, the option may be. The list's first kind also takes (and is
    // written as) HOST:PORT alone.
    const char* scheme;
    const char* option;
    // What --help says the kind sends to ("for the renderer's packets").
    const char* helpText;
    // A sink sending to one server; never null.
    std::unique_ptr<OutputSink> (*make)(const std::string& host, uint16_t port);
};

// An ordered list of kinds: the registered ones (destinationKinds()) or a test's own.
using DestinationKinds = std::span<const DestinationKind* const>;

// The kind of `kinds` named `id`; null for none.
inline const DestinationKind* findDestinationKind(DestinationKinds kinds, std::string_view id) {
    for (const DestinationKind* kind : kinds) {
        if (id == kind->id)
            return kind;
    }
    return nullptr;
}

}  // namespace gantrix
