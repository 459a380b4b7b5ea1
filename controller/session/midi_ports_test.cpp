// Every MIDI input port as a device of its own, on a private JACK server with two instruments:
// a stored link finds its port by name when the server numbers the ports differently, and a
// control learned from the second port gets a row of its own, is saved with its port's name and
// comes back when the setting is opened again.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/log_folder.h"
#include "controller/files/settings_info.h"
#include "controller/input/midi_control.h"
#include "controller/kinds/default_kinds.h"
#include "controller/session/control_learner.h"
#include "controller/session/session.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using Message = std::vector<unsigned char>;
using test_services::readFile;

// An instrument on the private server: an output port "<name>:out".
class Instrument {
public:
    explicit Instrument(const std::string& name) : output_(RtMidi::UNIX_JACK, name) {
        output_.openVirtualPort("out");
    }
    void send(Message message) { output_.sendMessage(&message); }

private:
    RtMidiOut output_;
};

class MidiPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(state.path().empty());
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        ASSERT_TRUE(jack.running()) << "jackd is needed: " << jack.error();
        jack.makeDefault();
        // Made in this order, the keys are port 0 and the surface port 1.
        keys = std::make_unique<Instrument>("keys");
        surface = std::make_unique<Instrument>("surface");
    }

    std::string packetLog() const { return readFile(state.path() + "/gantrix/packetlog.txt"); }
    bool logged(const std::string& text, std::chrono::milliseconds patience = 5s) const {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            if (packetLog().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // A new connection carries messages from one of the server's next cycles on: the message is
    // repeated until its packet is logged.
    bool sendUntilLogged(Instrument& instrument, const Message& message, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            instrument.send(message);
        } while (!logged(text, 100ms) && std::chrono::steady_clock::now() < deadline);
        return logged(text, 0ms);
    }

    // Reads a setting into the session as Open does, stored port names giving device numbers.
    void open(Session& session, const std::string& path) {
        session.prepareSetting();
        SettingsInfo settings(path, session.kinds());
        ASSERT_TRUE(settings.Read());
        MappingTable stored;
        settings.RestoreLinks(stored, [&session](const MapRecord& map) {
            return static_cast<uint16_t>(session.deviceNumberFor(map.type, map.port, map.num));
        });
        session.links().apply(LinkCommand::restore(stored));
    }
    std::string save(const Session& session) {
        SettingsInfo settings(folder.path() + "/saved.gxs", session.kinds());
        EXPECT_TRUE(settings.StartEmpty());
        EXPECT_TRUE(settings.AddLinks(session.mappingTable(), [&session](const InputKey& key) {
            return session.storedDeviceName(key);
        }));
        EXPECT_TRUE(settings.save(settings.path()));
        return readFile(settings.path());
    }

    test_services::TempFolder state{"ports-state"};
    test_services::TempFolder folder{"ports"};
    test_services::JackServer jack;
    std::unique_ptr<Instrument> keys;
    std::unique_ptr<Instrument> surface;
};

// The setting was saved while the keys were port 1; now they are port 0. Their link follows
// them; the surface, port 1 now, does not drive it. A link without a name keeps its number.
TEST_F(MidiPortsTest, AStoredLinkFindsItsPortByNameWhenTheNumberingDiffers) {
    const std::string path = folder.path() + "/show.gxs";
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n<gxs><puppet id=\"0\">"
           "<map type=\"0\" num=\"1\" channel=\"1\" action=\"0\" object=\"0\" joint=\"1\" "
           "control=\"cc21\" port=\"keys:out\"/>"
           "<map type=\"0\" num=\"1\" channel=\"2\" action=\"0\" object=\"0\" joint=\"2\"/>"
           "</puppet></gxs>\n";
    Session session({nothingKind(), midiKind()});
    open(session, path);
    EXPECT_EQ(session.linkReport(),
              (std::vector<std::string>{"Link MIDI 1, Channel 2 => (0,0,2)",
                                        "Link MIDI 0, Channel 1, CC 21 => (0,0,1)"}));
    session.start();
    ASSERT_TRUE(sendUntilLogged(*keys, {0xB0, 21, 127}, "00:00:01:100.0;")) << packetLog();
    surface->send({0xB0, 21, 0});  // what port 1 meant when the setting was saved
    ASSERT_TRUE(sendUntilLogged(*surface, {0xB1, 7, 127}, "00:00:02:100.0;")) << packetLog();
    keys->send({0xB1, 7, 0});  // port 0 has no whole-channel link on channel 2
    keys->send({0xB0, 21, 64});
    EXPECT_TRUE(logged("00:00:01:0.8;")) << packetLog();
    session.stop();
    const std::string log = packetLog();
    EXPECT_EQ(log.find("00:00:01:-100.0;"), std::string::npos) << log;
    EXPECT_EQ(log.find("00:00:02:-100.0;"), std::string::npos) << log;
}

// Learning a control of the surface (port 1) appends its row; saved, the link names the port, and
// opened again it drives its part as before.
TEST_F(MidiPortsTest, AControlLearnedFromAnotherPortIsSavedWithItsPortAndComesBack) {
    Session session({nothingKind(), midiKind()});
    session.prepareSetting();
    const int item = 0;
    ControllablePart part;
    part.joint = 3;
    part.label = "Jaw";
    part.item = &item;
    session.parts().insert(part);
    session.parts().setDisplayOrder({&item});

    ControlLearner learner(session.kinds());
    session.inputManager().setEventWatch(&learner);
    session.inputManager().startListening(InputManager::ListenFor::learning);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!learner.learned() && std::chrono::steady_clock::now() < deadline) {
        surface->send({0xB0, 30, 100});
        std::this_thread::sleep_for(50ms);
    }
    session.inputManager().setEventWatch(nullptr);
    session.inputManager().stop();
    ASSERT_TRUE(learner.learned());
    const InputKey cc30(kMidiDevice, 1, 1, MidiControl{MidiControl::Kind::cc, 30}.code());
    EXPECT_EQ(*learner.learned(), cc30);
    const int row = session.controllers().rowFor(*learner.learned());
    EXPECT_EQ(session.controllers().rowText(row), "MIDI 1, Channel 1, CC 30");
    ASSERT_EQ(session.links().apply(LinkCommand::link(&item, row)), LinkOutcome::linked);

    const std::string saved = save(session);
    EXPECT_NE(saved.find("<map type=\"0\" num=\"1\" channel=\"1\" action=\"0\" object=\"0\" "
                         "joint=\"3\" control=\"cc30\" port=\"surface:out\"/>"),
              std::string::npos)
        << saved;

    Session again({nothingKind(), midiKind()});
    open(again, folder.path() + "/saved.gxs");
    EXPECT_EQ(again.linkReport(),
              std::vector<std::string>{"Link MIDI 1, Channel 1, CC 30 => (0,0,3)"});
    again.start();
    EXPECT_TRUE(sendUntilLogged(*surface, {0xB0, 30, 127}, "00:00:03:100.0;")) << packetLog();
    again.stop();
}

}  // namespace
}  // namespace gantrix
