// gantrix --headless end to end: the real program on a setting that links the space bar, its
// keyboard on a private X server, a space press through XTest arriving at a UDP receiver as the
// packet of the linked target; a clean stop on SIGTERM; clear failures for bad files and servers.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "controller/engine/testing/osc_receiver.h"
#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

#include <rtmidi/RtMidi.h>

// Xlib's macros clash with GoogleTest's names, so it comes after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using test_services::ChildProcess;
using test_services::readFile;

constexpr unsigned int kSpaceKeyCode = 65;  // X key code of the space bar
// Joints of one label in the large scene: enough for seconds of reading and naming.
constexpr int kLargeSceneJoints = 100000;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A show with one puppet whose joint 1 the space bar drives, and a scene whose own server is
// `sceneServer`.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jackTurn.held()) << jackTurn.error();  // the MIDI device opens a JACK client
        const std::string absent = "gantrix-absent-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("XDG_STATE_HOME", (folder.path() + "/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        writeShow("127.0.0.1", std::to_string(receiver.port()));
    }

    void writeShow(const std::string& host, const std::string& port) {
        writeFile(file("show.ssf"),
                  "<scene world=\"w\" maincamera=\"\" nickname=\"Stage\" server=\"" + host +
                      "\" port=\"" + port +
                      "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                      "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
        writeFile(file("dog.rgm"),
                  "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">"
                  "<joint id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
                  "action=\"rotate\" desc=\"Nod\"/><joint id=\"1\" node=\"Head\" min=\"-9\" "
                  "max=\"9\" vector=\"0,1,0\" action=\"rotate\" desc=\"Turn\"/></rgm>");
        writeFile(file("space.gxs"),
                  "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
                  "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" "
                  "joint=\"1\"/></puppet></gxs>\n");
    }

    std::string file(const std::string& name) const { return folder.path() + "/" + name; }

    // Waits until the program has written `text`; false when it ends or the time is up first.
    bool waitForOutput(ChildProcess& program, const std::string& text) {
        const std::string log = program.folder() + "/output.log";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFile(log).find(text) != std::string::npos)
                return true;
            if (!program.alive())
                return readFile(log).find(text) != std::string::npos;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    std::string output(ChildProcess& program) { return readFile(program.folder() + "/output.log"); }

    // Runs the program to its end (it is expected to end by itself) and returns how it ended.
    std::string runToEnd(ChildProcess& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{GANTRIX_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_TRUE(program.spawn(argv)) << program.error();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (program.alive() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return program.exitDescription();
    }

    // Sends SIGTERM and waits for the program's own end.
    std::string stop(ChildProcess& program) {
        ::kill(program.pid(), SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (program.alive() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return program.exitDescription();
    }

    test_services::JackLock jackTurn;
    test_services::TempFolder folder{"headless"};
    testing::UdpReceiver receiver;
};

TEST_F(HeadlessTest, ASpacePressReachesTheServerAsTheLinkedTargetAndSigtermEndsCleanly) {
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);

    // The renderer's packets and OSC with named addresses, side by side.
    testing::OscReceiver showSoftware;
    const std::string osc = "osc://127.0.0.1:" + std::to_string(showSoftware.port()) + "?names";
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("space.gxs"), "--server",
                               "127.0.0.1:" + std::to_string(receiver.port()), "--server", osc}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started, sending to 127.0.0.1:" +
                                           std::to_string(receiver.port()) + ", " + osc))
        << output(gantrix);
    EXPECT_NE(output(gantrix).find("Link Key - Space => (0,0,1)"), std::string::npos);

    Display* typist = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(typist, nullptr);
    // The keyboard reads its first table only when the session has started; a press before that
    // would be reported as well, so the first packet is the press either way.
    XTestFakeKeyEvent(typist, kSpaceKeyCode, True, CurrentTime);
    XFlush(typist);
    const auto press = receiver.receive(10s);
    XTestFakeKeyEvent(typist, kSpaceKeyCode, False, CurrentTime);
    XFlush(typist);
    const auto release = receiver.receive(10s);
    XCloseDisplay(typist);
    ASSERT_TRUE(press.has_value()) << output(gantrix);
    EXPECT_EQ(*press, "{00:00:01:1.0;}");
    ASSERT_TRUE(release.has_value()) << output(gantrix);
    EXPECT_EQ(*release, "{00:00:01:0.0;}");
    const auto bundles = showSoftware.waitFor(2);
    ASSERT_EQ(bundles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(bundles[i].messages.size(), 1u);
        EXPECT_EQ(bundles[i].messages[0].address, "/Dog/Turn");
        EXPECT_EQ(bundles[i].messages[0].floats, std::vector<float>{i == 0 ? 1.0f : 0.0f});
    }

    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    EXPECT_NE(output(gantrix).find("Session stopped."), std::string::npos);
    // The sinks were closed and the devices stopped on the way out.
    const std::string packets = readFile(file("state/gantrix/packetlog.txt"));
    EXPECT_EQ(packets, "logfile started!\n\n{00:00:01:1.0;}\n{00:00:01:0.0;}\n");
    EXPECT_NE(readFile(file("state/gantrix/kblog.txt")).find("keyboard released!"),
              std::string::npos);
    EXPECT_TRUE(receiver.drain(100ms).empty());
}

// Any key a setting links gets its row, and the keyboard reports it: a press and release of A
// arrive as the packets of its target.
TEST_F(HeadlessTest, AKeyLinkedInTheSettingReachesTheServer) {
    constexpr unsigned int kXLetterA = 38;  // key code 30
    writeFile(file("keya.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"2\" num=\"0\" channel=\"30\" action=\"0\" object=\"0\" "
              "joint=\"0\"/></puppet></gxs>\n");
    test_services::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << "Xvfb is needed: " << xvfb.error();
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("keya.gxs"), "--server",
                               "127.0.0.1:" + std::to_string(receiver.port())}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    EXPECT_NE(output(gantrix).find("Link Key - A => (0,0,0)"), std::string::npos)
        << output(gantrix);

    Display* typist = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(typist, nullptr);
    // A tap between two polls reports nothing: the release waits for the press's packet.
    XTestFakeKeyEvent(typist, kXLetterA, True, CurrentTime);
    XFlush(typist);
    const auto press = receiver.receive(10s);
    XTestFakeKeyEvent(typist, kXLetterA, False, CurrentTime);
    XFlush(typist);
    const auto release = receiver.receive(10s);
    XCloseDisplay(typist);
    ASSERT_TRUE(press.has_value()) << output(gantrix);
    EXPECT_EQ(*press, "{00:00:00:1.0;}");
    ASSERT_TRUE(release.has_value()) << output(gantrix);
    EXPECT_EQ(*release, "{00:00:00:0.0;}");
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    EXPECT_EQ(readFile(file("state/gantrix/packetlog.txt")),
              "logfile started!\n\n{00:00:00:1.0;}\n{00:00:00:0.0;}\n");
}

// Shaping values and a kind's attributes that make no sense are named on standard error, once,
// and ignored: the link is sent as its other attributes say.
TEST_F(HeadlessTest, NonsensicalShapingIsNamedOnStandardErrorAndIgnored) {
    writeFile(file("odd.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"2\" num=\"0\" channel=\"57\" action=\"0\" object=\"0\" "
              "joint=\"1\" curve=\"0\" max=\"inf\"/>"
              "<map type=\"3\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" "
              "joint=\"1\" control=\"/face/jaw\" inmin=\"-one\" inmax=\"1\"/>"
              "</puppet></gxs>\n");
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("odd.gxs"), "--server",
                               "127.0.0.1:" + std::to_string(receiver.port())}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    const std::string said = output(gantrix);
    for (const std::string line :
         {"map 1 (Dog/Turn): curve=\"0\" is not a positive number; that link is sent unshaped\n",
          "map 1 (Dog/Turn): max=\"inf\" is not a finite number; that link is sent unshaped\n",
          "map 2 (Dog/Turn): inmin=\"-one\" is not a number; that link is read without it\n"}) {
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "said twice: " << said;
    }
}

// The X server ending used to end the whole program within seconds ("X connection to :N
// broken"), MIDI and joysticks with it. Now the keyboard stops and says so once, and the session
// runs on until it is stopped.
TEST_F(HeadlessTest, XServerEndingStopsOnlyTheKeyboard) {
    auto xvfb = std::make_unique<test_services::XvfbServer>();
    ASSERT_TRUE(xvfb->running()) << "Xvfb is needed: " << xvfb->error();
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("space.gxs")}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    // The keyboard connects on the polling thread; the server goes away once it reads keys.
    const auto polling = std::chrono::steady_clock::now() + 20s;
    while (readFile(file("state/gantrix/kblog.txt")).find("polling in action") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < polling) {
        std::this_thread::sleep_for(10ms);
    }
    xvfb.reset();
    ASSERT_TRUE(waitForOutput(gantrix, "Keyboard: the X server has gone away"))
        << gantrix.exitDescription() << "\n"
        << output(gantrix);
    std::this_thread::sleep_for(3s);  // Xlib's default handler ended the program within 3 s
    ASSERT_TRUE(gantrix.alive()) << output(gantrix);

    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    const std::string said = output(gantrix);
    EXPECT_EQ(said.find("Keyboard:"), said.rfind("Keyboard:")) << said;
    EXPECT_NE(said.find("Session stopped."), std::string::npos) << said;
}

// SIGTERM while MIDI pours in: every batch sent to the server is in the packet log, each on a
// whole line, up to the last one.
TEST_F(HeadlessTest, SigtermDuringHeavyInputLeavesThePacketLogCompleteToTheLastBatchSent) {
    unsetenv("DISPLAY");
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.error();
    jack.makeDefault();
    writeFile(file("midi.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
              "joint=\"1\"/></puppet></gxs>\n");
    RtMidiOut instrument(RtMidi::UNIX_JACK, "instrument");
    instrument.openVirtualPort("out");

    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("midi.gxs")}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    std::this_thread::sleep_for(300ms);  // the MIDI port is connected as the session starts

    // Control changes as fast as they go, with SIGTERM in the middle of them.
    for (int i = 0; i < 4000; ++i) {
        std::vector<unsigned char> message{0xB0, 7, static_cast<unsigned char>(i % 128)};
        instrument.sendMessage(&message);
        if (i % 40 == 0)
            std::this_thread::sleep_for(1ms);
        if (i == 2000)
            ::kill(gantrix.pid(), SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (gantrix.alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(gantrix.exitDescription(), "exited with status 0") << output(gantrix);

    const std::vector<std::string> sent = receiver.drain(300ms);
    ASSERT_GT(sent.size(), 10u) << "too few batches to tell: " << output(gantrix);
    const std::string log = readFile(file("state/gantrix/packetlog.txt"));
    const std::string head = "logfile started!\n\n";
    ASSERT_EQ(log.rfind(head, 0), 0u) << log.substr(0, 200);
    std::string expected = head;
    for (const std::string& packet : sent) expected += packet + "\n";
    EXPECT_EQ(log, expected) << sent.size() << " batches sent";
}

// A MIDI link that names its port finds it by name (the keys were port 0 when the setting was
// saved; the surface came first this time), and the JACK server ending during the session is said
// once and survived: once the server and the keys are back, their messages arrive again.
TEST_F(HeadlessTest, MidiLinksFindTheirPortByNameAndOutliveTheJackServerRestarting) {
    unsetenv("DISPLAY");
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.error();
    jack.makeDefault();
    const auto instrument = [](const std::string& name) {
        auto made = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, name);
        made->openVirtualPort("out");
        return made;
    };
    auto surface = instrument("surface");
    auto keys = instrument("keys");
    writeFile(file("ports.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
              "joint=\"1\" control=\"cc21\" port=\"keys:out\"/></puppet></gxs>\n");
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("ports.gxs")}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    EXPECT_NE(output(gantrix).find("Link MIDI 1, Channel 1, CC 21 => (0,0,1)"), std::string::npos)
        << output(gantrix);

    // A connection carries messages from one of the server's next cycles on: sent until heard.
    const auto sendUntilReceived = [&](RtMidiOut& from, std::vector<unsigned char> message,
                                       const std::string& packet) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            from.sendMessage(&message);
            for (const std::string& received : receiver.drain(100ms)) {
                if (received == packet)
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(sendUntilReceived(*keys, {0xB0, 21, 127}, "{00:00:01:100.0;}")) << output(gantrix);
    std::vector<unsigned char> fromSurface{0xB0, 21, 0};
    surface->sendMessage(&fromSurface);
    EXPECT_TRUE(receiver.drain(200ms).empty()) << "port 0 is the surface now, not linked";

    keys.reset();  // the instruments end with their server
    surface.reset();
    jack.stop();
    ASSERT_TRUE(waitForOutput(gantrix, "lost: the JACK server has ended")) << output(gantrix);
    ASSERT_TRUE(jack.restart()) << jack.error();
    keys = instrument("keys");
    ASSERT_TRUE(sendUntilReceived(*keys, {0xB0, 21, 0}, "{00:00:01:-100.0;}")) << output(gantrix);

    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    const std::string said = output(gantrix);
    const std::string lost =
        "MIDI: input port 1 (keys:out) lost: the JACK server has ended; MIDI resumes when it is "
        "back\n";
    const std::string back = "MIDI: input port 1 (keys:out) receiving again\n";
    EXPECT_NE(said.find(lost), std::string::npos) << said;
    EXPECT_EQ(said.find(lost), said.rfind(lost)) << "said once: " << said;
    EXPECT_NE(said.find(back), std::string::npos) << said;
    EXPECT_EQ(said.find(back), said.rfind(back)) << said;
    const std::string debug = readFile(file("state/gantrix/debug.txt"));
    EXPECT_NE(debug.find("- MIDI: input port 1 (keys:out) lost"), std::string::npos) << debug;
    EXPECT_NE(debug.find("- MIDI: input port 1 (keys:out) receiving again"), std::string::npos);
}

// A 14-bit control change pair moves a joint in 16384 steps: the coarse part's own packet first
// (its fine part reset), then the value both halves make.
TEST_F(HeadlessTest, AFourteenBitControlChangeArrivesAtFullResolution) {
    unsetenv("DISPLAY");
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.error();
    jack.makeDefault();
    auto fader = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "fader");
    fader->openVirtualPort("out");
    writeFile(file("fine.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
              "joint=\"1\" control=\"cc7:14\" port=\"fader:out\"/></puppet></gxs>\n");
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("fine.gxs")}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    EXPECT_NE(output(gantrix).find("Link MIDI 0, Channel 1, CC 7+39 (14-bit) => (0,0,1)"),
              std::string::npos)
        << output(gantrix);

    // 100 × 128 + 64 = 12864 of 16383: 57.0; the coarse part alone (12800) would be 56.3.
    std::vector<unsigned char> coarse{0xB0, 7, 100};
    std::vector<unsigned char> fine{0xB0, 39, 64};
    std::string heard;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (heard.find("00:00:01:57.0;") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        heard.clear();
        fader->sendMessage(&coarse);
        fader->sendMessage(&fine);
        for (const std::string& packet : receiver.drain(100ms)) heard += packet;
    }
    EXPECT_NE(heard.find("00:00:01:57.0;"), std::string::npos) << heard << output(gantrix);
    EXPECT_EQ(heard.rfind("00:00:01:"), heard.find("00:00:01:57.0;"))
        << "the fine part comes last: " << heard;
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
}

// Show machines often start the controller before the audio: jackd and the instrument come two
// seconds after the controller, and their messages arrive without a new session.
TEST_F(HeadlessTest, JackdAndAnInstrumentStartedAfterTheControllerAreTakenUp) {
    unsetenv("DISPLAY");
    test_services::JackServer jack;
    ASSERT_TRUE(jack.running()) << jack.error();
    jack.makeDefault();
    jack.stop();
    writeFile(file("midi.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
              "joint=\"1\"/></puppet></gxs>\n");
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("midi.gxs")}))
        << gantrix.error();
    const auto launched = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    std::this_thread::sleep_until(launched + 2s);
    ASSERT_TRUE(jack.restart()) << jack.error();
    RtMidiOut instrument(RtMidi::UNIX_JACK, "instrument");
    instrument.openVirtualPort("out");

    // A connection carries messages from one of the server's next cycles on: sent until heard.
    bool heard = false;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned char> message{0xB0, 7, 127};
        instrument.sendMessage(&message);
        for (const std::string& packet : receiver.drain(100ms))
            heard |= packet == "{00:00:01:100.0;}";
    }
    EXPECT_TRUE(heard) << output(gantrix);
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    const std::string said = output(gantrix);
    const std::string waiting =
        "MIDI: input port 0 on Jack not available: no JACK server running; reception starts when "
        "it is there\n";
    const std::string receiving = "MIDI: input port 0 (instrument:out) receiving\n";
    EXPECT_NE(said.find(waiting), std::string::npos) << said;
    EXPECT_EQ(said.find(waiting), said.rfind(waiting)) << "said once: " << said;
    EXPECT_NE(said.find(receiving), std::string::npos) << said;
    EXPECT_EQ(said.find(receiving), said.rfind(receiving)) << said;
}

// Before the session starts an end signal ends the program at once, also while a large scene's
// parts are named: the signal is not held until the session has started.
TEST_F(HeadlessTest, SigtermWhileALargeSceneIsPreparedEndsTheProgramAtOnce) {
    unsetenv("DISPLAY");
    std::string rgm = "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">";
    for (int id = 0; id < kLargeSceneJoints; ++id)
        rgm += "<joint id=\"" + std::to_string(id) +
               "\" node=\"n\" min=\"0\" max=\"1\" vector=\"0,1,0\" action=\"rotate\" "
               "desc=\"Turn\"/>";
    writeFile(file("dog.rgm"), rgm + "</rgm>");
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("space.gxs")}))
        << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Scene " + file("show.ssf") + "\n")) << output(gantrix);
    const auto sent = std::chrono::steady_clock::now();
    ::kill(gantrix.pid(), SIGTERM);
    while (gantrix.alive() && std::chrono::steady_clock::now() < sent + 20s)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(gantrix.exitDescription(), "ended by signal " + std::to_string(SIGTERM))
        << output(gantrix);
    EXPECT_EQ(output(gantrix).find("Session started"), std::string::npos) << output(gantrix);
}

// Without real-time rights (no CAP_SYS_NICE, an rtprio limit of 0) the session's start says so
// on standard error, once, in the words the user can act on.
TEST_F(HeadlessTest, RealTimeSchedulingRefusedIsSaidAtTheSessionsStart) {
    unsetenv("DISPLAY");
    std::vector<std::string> argv{"prlimit", "--rtprio=0"};
    if (geteuid() == 0)  // root may use real-time scheduling whatever the limit
        argv.insert(argv.end(), {"setpriv", "--bounding-set=-sys_nice", "--inh-caps=-sys_nice"});
    argv.insert(argv.end(), {GANTRIX_PROGRAM, "--headless", file("space.gxs")});
    ChildProcess gantrix("gantrix");
    ASSERT_TRUE(gantrix.spawn(argv)) << gantrix.error();
    ASSERT_TRUE(waitForOutput(gantrix, "Session started")) << output(gantrix);
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
    const std::string said = output(gantrix);
    const std::string notice =
        "Real-time scheduling refused: MIDI may be lost under load; add your user to the 'audio' "
        "group\n";
    EXPECT_NE(said.find(notice), std::string::npos) << said;
    EXPECT_EQ(said.find(notice), said.rfind(notice)) << said;
}

// SIGHUP (the show machine's terminal closing) ends the session as cleanly as SIGINT.
TEST_F(HeadlessTest, WithoutAnyDisplayTheSessionRunsToTheScenesServerAndStopsOnSigintOrSighup) {
    unsetenv("DISPLAY");
    for (const int signal : {SIGINT, SIGHUP}) {
        ChildProcess gantrix("gantrix");
        ASSERT_TRUE(gantrix.spawn({GANTRIX_PROGRAM, "--headless", file("space.gxs")}))
            << gantrix.error();
        ASSERT_TRUE(waitForOutput(
            gantrix, "Session started, sending to 127.0.0.1:" + std::to_string(receiver.port())))
            << output(gantrix);
        ::kill(gantrix.pid(), signal);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (gantrix.alive() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(gantrix.exitDescription(), "exited with status 0") << strsignal(signal) << "\n"
                                                                     << output(gantrix);
        EXPECT_NE(output(gantrix).find("Session stopped."), std::string::npos) << strsignal(signal);
        EXPECT_NE(readFile(file("state/gantrix/kblog.txt")).find("ERROR"), std::string::npos);
    }
}

TEST_F(HeadlessTest, ASettingNamedWithoutItsFolderFindsItsSceneInTheCurrentDirectory) {
    unsetenv("DISPLAY");
    // The program starts in the show's folder, as someone typing "gantrix --headless space.gxs"
    // there would start it; each test runs in a process of its own.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    ChildProcess gantrix("gantrix");
    const bool spawned = gantrix.spawn({GANTRIX_PROGRAM, "--headless", "space.gxs"});
    std::filesystem::current_path(before);
    ASSERT_TRUE(spawned) << gantrix.error();
    ASSERT_TRUE(waitForOutput(
        gantrix, "Session started, sending to 127.0.0.1:" + std::to_string(receiver.port())))
        << output(gantrix);
    EXPECT_NE(output(gantrix).find("Scene " + file("show.ssf")), std::string::npos)
        << output(gantrix);
    EXPECT_EQ(stop(gantrix), "exited with status 0") << output(gantrix);
}

TEST_F(HeadlessTest, BadFilesAndServersEndWithAReasonAndAFailureStatus) {
    writeFile(file("broken.gxs"), "<gxs><scene file=\"show.ssf\">");
    writeFile(file("lost.gxs"), "<gxs><scene file=\"lost.ssf\"/></gxs>");
    writeFile(file("noserver.ssf"),
              "<scene world=\"w\" maincamera=\"\" nickname=\"\" "
              "server=\"\" port=\"\"/>");
    writeFile(file("noserver.gxs"), "<gxs><scene file=\"noserver.ssf\"/></gxs>");
    // A port that does not fit is refused, not cut to 16 bits ("99999" would send to 34463).
    for (const char* port : {"99999", "-1"}) {
        writeFile(file(std::string("port") + port + ".ssf"),
                  std::string("<scene world=\"w\" maincamera=\"\" nickname=\"\" "
                              "server=\"127.0.0.1\" port=\"") +
                      port + "\"/>");
        writeFile(file(std::string("port") + port + ".gxs"),
                  std::string("<gxs><scene file=\"port") + port + ".ssf\"/></gxs>");
    }
    const struct {
        std::vector<std::string> arguments;
        std::string status;
        std::string message;
    } cases[] = {
        {{"--headless", file("missing.gxs")},
         "exited with status 1",
         "is not a readable Gantrix setting"},
        {{"--headless", file("broken.gxs")},
         "exited with status 1",
         "is not a readable Gantrix setting"},
        {{"--headless", file("lost.gxs")}, "exited with status 1", "is not a readable stage scene"},
        {{"--headless", file("noserver.gxs")}, "exited with status 1", "the scene names no server"},
        {{"--headless", file("port99999.gxs")},
         "exited with status 1",
         "gantrix: the scene " + file("port99999.ssf") +
             " names the port \"99999\", which is not a port (1 to 65535); its server is "
             "refused\n"},
        {{"--headless", file("port-1.gxs")},
         "exited with status 1",
         "names the port \"-1\", which is not a port (1 to 65535)"},
        {{"--headless", file("space.gxs"), "--server", "nowhere.invalid:6000"},
         "exited with status 1",
         "cannot send to the server nowhere.invalid:6000"},
        {{"--headless", file("space.gxs"), "--server", "127.0.0.1:6000", "--server",
          "osc://nowhere.invalid:9000"},
         "exited with status 1",
         "cannot send to the server osc://nowhere.invalid:9000"},
        {{"--headless", file("space.gxs"), "--server", "127.0.0.1:0"},
         "exited with status 2",
         "not a server HOST:PORT"},
        {{"--headless"}, "exited with status 2", "--headless needs a setting file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ChildProcess gantrix("gantrix");
        EXPECT_EQ(runToEnd(gantrix, c.arguments), c.status) << output(gantrix);
        EXPECT_NE(output(gantrix).find(c.message), std::string::npos) << output(gantrix);
    }
}

}  // namespace
}  // namespace gantrix
