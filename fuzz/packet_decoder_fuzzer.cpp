// libFuzzer target: gantrix-monitor's view of one datagram (the packet decoder and the lines
// printed for it) on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controller/engine/decode_packet.h"
#include "tools/monitor_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const auto batch = gantrix::decodePacket(datagram);
    const std::string lines = gantrix::describeDatagram("12:00:00.000", "127.0.0.1:5000", datagram);
    // Escaped output: no control character but the line ends reaches the terminal.
    for (const char c : lines) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            std::abort();
    }
    if (batch && batch->size() > size)
        std::abort();  // every record takes bytes of its own
    return 0;
}
