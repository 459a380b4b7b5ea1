// Takes end to end: the real program recording MIDI from a private JACK server, then playing the
// take to a UDP receiver, overdubbing over it, and playing a take whose recording was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

#include <rtmidi/RtMidi.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::ChildProcess;
using test_services::readFile;
using Datagrams = std::vector<std::string>;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A dog whose head turn MIDI channel 1 drives and whose nod channel 2 drives, sent to the
// test's receiver.
class TakesHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jack.running()) << jack.error();
        jack.makeDefault();
        setenv("JACK_NO_START_SERVER", "1", 1);
        unsetenv("DISPLAY");
        setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        writeFile(file("show.ssf"),
                  "<scene world=\"w\" maincamera=\"\" nickname=\"Stage\" server=\"127.0.0.1\" "
                  "port=\"" +
                      std::to_string(receiver.port()) +
                      "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                      "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
        writeFile(file("dog.rgm"),
                  "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">"
                  "<joint id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
                  "action=\"rotate\" desc=\"Nod\"/><joint id=\"1\" node=\"Head\" min=\"-9\" "
                  "max=\"9\" vector=\"0,1,0\" action=\"rotate\" desc=\"Turn\"/></rgm>");
        writeFile(file("midi.gxs"),
                  "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
                  "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
                  "joint=\"1\"/><map type=\"0\" num=\"0\" channel=\"2\" action=\"0\" "
                  "object=\"0\" joint=\"0\"/></puppet></gxs>\n");
        instrument = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "instrument");
        instrument->openVirtualPort("out");
    }

    std::string file(const std::string& name) const { return folder.path() + "/" + name; }
    std::string output(ChildProcess& program) { return readFile(program.folder() + "/output.log"); }

    bool waitForOutput(ChildProcess& program, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (output(program).find(text) != std::string::npos)
                return true;
            if (!program.alive())
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Starts the program with the arguments after "--headless midi.gxs"; true once its session
    // runs and its MIDI port is connected.
    bool start(ChildProcess& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{GANTRIX_PROGRAM, "--headless", file("midi.gxs")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (!program.spawn(argv) || !waitForOutput(program, "Session started"))
            return false;
        std::this_thread::sleep_for(300ms);  // the MIDI port is connected as the session starts
        return true;
    }

    // Three seconds of control changes at 100 a second on MIDI channel `channel` (1 or 2). The
    // datagrams that arrive meanwhile are taken at once (a socket's buffer holds only a few
    // hundred) and kept for receiveUntilEnd.
    void perform(int channel, int seconds = 3) {
        const auto first = std::chrono::steady_clock::now();
        for (int i = 0; i < seconds * 100; ++i) {
            std::vector<unsigned char> message{static_cast<unsigned char>(0xB0 + channel - 1), 7,
                                               static_cast<unsigned char>((i * 7) % 128)};
            instrument->sendMessage(&message);
            const auto next = first + (i + 1) * 10ms;
            while (std::chrono::steady_clock::now() < next) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    next - std::chrono::steady_clock::now());
                if (auto datagram = receiver.receive(std::max(left, 0ms)))
                    arrived.push_back(*datagram);
            }
        }
    }

    // Every datagram that arrives until the program has ended by itself (and a moment after).
    Datagrams receiveUntilEnd(ChildProcess& program, std::chrono::seconds limit = 30s) {
        Datagrams all = std::move(arrived);
        arrived.clear();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (program.alive() && std::chrono::steady_clock::now() < deadline) {
            if (auto datagram = receiver.receive(10ms))
                all.push_back(*datagram);
        }
        for (const std::string& rest : receiver.drain(300ms)) all.push_back(rest);
        return all;
    }

    // Stops a recording with SIGTERM, receiving meanwhile; what it sent.
    Datagrams stopRecording(ChildProcess& program) {
        std::this_thread::sleep_for(100ms);
        ::kill(program.pid(), SIGTERM);
        return receiveUntilEnd(program);
    }

    Datagrams play(const std::string& take, std::string* said = nullptr) {
        ChildProcess player("player");
        arrived.clear();
        EXPECT_TRUE(start(player, {"--play", take})) << output(player);
        Datagrams played = receiveUntilEnd(player);
        EXPECT_EQ(player.exitDescription(), "exited with status 0") << output(player);
        EXPECT_NE(output(player).find("Take played to its end"), std::string::npos)
            << output(player);
        if (said != nullptr)
            *said = output(player);
        return played;
    }

    test_services::JackServer jack;
    test_services::TempFolder folder{"takes"};
    testing::UdpReceiver receiver;
    std::unique_ptr<RtMidiOut> instrument;  // made once the server is the default one
    Datagrams arrived;                      // received while performing
};

// Where two runs' datagrams first differ, for the failure message.
std::string firstDifference(const Datagrams& played, const Datagrams& live) {
    size_t at = 0;
    while (at < played.size() && at < live.size() && played[at] == live[at]) ++at;
    const auto text = [at](const Datagrams& all) {
        std::string shown;
        for (size_t i = at; i < all.size() && i < at + 3; ++i) shown += all[i] + " ";
        return shown;
    };
    return std::to_string(played.size()) + " played, " + std::to_string(live.size()) +
           " live; from datagram " + std::to_string(at) + ": played " + text(played) + "| live " +
           text(live);
}

bool drives(const std::string& datagram, const char* part) {
    return datagram.find(part) != std::string::npos;
}

// Three seconds at 100 Hz recorded, then played to the receiver: every datagram byte for byte
// the one sent live, in the same order.
TEST_F(TakesHeadlessTest, APlayedTakeSendsEveryDatagramAsItWasSentLive) {
    ChildProcess recording("recording");
    ASSERT_TRUE(start(recording, {"--record", file("001 Turn.gxt")})) << output(recording);
    perform(1);
    const Datagrams live = stopRecording(recording);
    ASSERT_EQ(recording.exitDescription(), "exited with status 0") << output(recording);
    ASSERT_GT(live.size(), 150u) << output(recording);
    EXPECT_NE(output(recording).find("Take recorded: " + file("001 Turn.gxt")), std::string::npos);

    const Datagrams played = play(file("001 Turn.gxt"));
    EXPECT_TRUE(played == live) << firstDifference(played, live);
}

// Playing while recording makes a new take with the base's part and the part moved live; the
// base stays as it was. Played, the overdub drives both parts, as its session did.
TEST_F(TakesHeadlessTest, AnOverdubAddsALivePartOverTheBaseTake) {
    ChildProcess base("base");
    ASSERT_TRUE(start(base, {"--record", file("001 Turn.gxt")})) << output(base);
    perform(1, 2);
    stopRecording(base);
    const std::string baseBytes = readFile(file("001 Turn.gxt"));

    ChildProcess overdub("overdub");
    ASSERT_TRUE(start(overdub, {"--play", file("001 Turn.gxt"), "--record", file("002 Nod.gxt")}))
        << output(overdub);
    perform(2, 1);
    const Datagrams live = receiveUntilEnd(overdub);  // ends by itself after the base's end
    ASSERT_EQ(overdub.exitDescription(), "exited with status 0") << output(overdub);
    EXPECT_EQ(readFile(file("001 Turn.gxt")), baseBytes);
    EXPECT_NE(readFile(file("002 Nod.gxt")).find("parent 001 Turn.gxt\n"), std::string::npos);

    const Datagrams played = play(file("002 Nod.gxt"));
    EXPECT_TRUE(played == live) << firstDifference(played, live);
    size_t both = 0;
    for (const std::string& datagram : played)
        both += drives(datagram, "00:00:01:") && drives(datagram, "00:00:00:");
    EXPECT_GT(both, 50u) << "datagrams driving the turn and the nod together";
}

// A recording killed outright keeps what its writer had written: the take is cut short and plays
// every frame it holds, as sent live.
TEST_F(TakesHeadlessTest, ARecordingKilledWithSigkillPlaysWhatItHolds) {
    ChildProcess recording("recording");
    ASSERT_TRUE(start(recording, {"--record", file("001 Killed.gxt")})) << output(recording);
    perform(1, 1);
    std::this_thread::sleep_for(300ms);  // the writer takes frames out every few milliseconds
    ::kill(recording.pid(), SIGKILL);
    const Datagrams live = receiveUntilEnd(recording);
    ASSERT_EQ(recording.exitDescription(), "ended by signal 9") << output(recording);
    ASSERT_GT(live.size(), 30u);

    std::string said;
    const Datagrams played = play(file("001 Killed.gxt"), &said);
    EXPECT_NE(said.find("was cut short"), std::string::npos) << said;
    EXPECT_TRUE(played == live) << firstDifference(played, live);
}

// A take is never written over, and a take that does not read is not played.
TEST_F(TakesHeadlessTest, ExistingOrUnreadableTakesAreRefused) {
    writeFile(file("old.gxt"), "precious");
    writeFile(file("bad.gxt"), "gantrix-take 1\nframes\n10 1:2\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string ending;
        std::string said;
    };
    const Case cases[] = {
        {{"--record", file("old.gxt")},
         "exited with status 2",
         "gantrix: the take " + file("old.gxt") +
             " exists already; give --record a new file name\n"},
        {{"--play", file("bad.gxt")},
         "exited with status 1",
         "gantrix: " + file("bad.gxt") +
             " is not a readable take (line 3: a frame that does not read)\n"},
        {{"--play", file("none.gxt")},
         "exited with status 1",
         "gantrix: " + file("none.gxt") + " is not a readable take (cannot be read)\n"},
    };
    for (const Case& c : cases) {
        ChildProcess program("refused");
        std::vector<std::string> argv{GANTRIX_PROGRAM, "--headless", file("midi.gxs")};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ASSERT_TRUE(program.spawn(argv));
        receiveUntilEnd(program, 10s);
        EXPECT_EQ(program.exitDescription(), c.ending);
        EXPECT_NE(output(program).find(c.said), std::string::npos) << output(program);
    }
    EXPECT_EQ(readFile(file("old.gxt")), "precious");
}

}  // namespace
}  // namespace gantrix
