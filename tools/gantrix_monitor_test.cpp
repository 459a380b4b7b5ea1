// gantrix-monitor as a rig check uses it: the real program listening for packets and OSC at once,
// printing what arrives on each port in its own decoding.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/testing/child_process.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::readFile;

// A UDP port nobody listens on now (bound and released; the monitor takes it right after).
uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(GantrixMonitor, PrintsPacketsAndOscBundlesFromTheirOwnPorts) {
    const uint16_t packetPort = freePort();
    const uint16_t oscPort = freePort();
    test_services::ChildProcess monitor("monitor");
    ASSERT_TRUE(monitor.spawn({GANTRIX_MONITOR_PROGRAM, std::to_string(packetPort), "--osc",
                               std::to_string(oscPort), "--count", "2"}))
        << monitor.error();
    const std::string log = monitor.folder() + "/output.log";
    const auto listening = std::chrono::steady_clock::now() + 10s;
    while (readFile(log).find("for OSC on UDP port") == std::string::npos &&
           std::chrono::steady_clock::now() < listening)
        std::this_thread::sleep_for(10ms);

    lo_address osc = lo_address_new("127.0.0.1", std::to_string(oscPort).c_str());
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message message = lo_message_new();
    lo_message_add_float(message, 1.0f);
    lo_bundle_add_message(bundle, "/gantrix/2/0/1", message);
    EXPECT_GE(lo_send_bundle(osc, bundle), 0);
    lo_bundle_free_recursive(bundle);
    // A packet as the renderer gets it: text, sent here through a plain socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(packetPort);
    const std::string packet = "{02:00:01:1.0;}";
    ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    lo_address_free(osc);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (monitor.alive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(monitor.exitDescription(), "exited with status 0") << monitor.outputTail();
    const std::string output = readFile(log);
    EXPECT_NE(output.find("OSC bundle, immediately, 1 message\n    /gantrix/2/0/1 ,f 1\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("{02:00:01:1.0;}  (1 record)\n    a=2 b=0 c=1 value=1.0\n"),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace gantrix
