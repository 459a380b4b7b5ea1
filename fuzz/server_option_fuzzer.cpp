// libFuzzer target: the controller's command line (its --server HOST:PORT, gxp://, osc:// and
// osc://...?names above all) on arbitrary arguments, the input's NUL bytes separating them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controller/app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const gantrix::CommandLine line = gantrix::parseCommandLine(arguments);
    if (line.mode == gantrix::CommandLine::Mode::invalid && line.error.empty())
        std::abort();  // an invalid line always says why

    const auto server = gantrix::parseServer(arguments.front());
    if (server) {
        if (server->first.empty() || server->second == 0)
            std::abort();
        // What was read is read again the same from its plain form.
        const auto again =
            gantrix::parseServer(server->first + ":" + std::to_string(server->second));
        if (!again || *again != *server)
            std::abort();
    }
    const auto entry = gantrix::parseServerEntry(arguments.front());
    if (entry) {
        if (entry->host.empty() || entry->port == 0)
            std::abort();
        // The program's text for a server entry reads back as the same entry.
        const auto again = gantrix::parseServerEntry(gantrix::serverEntryText(*entry));
        if (!again || *again != *entry)
            std::abort();
    }
    return 0;
}
