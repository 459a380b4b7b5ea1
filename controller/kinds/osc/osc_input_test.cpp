// OSC input: the table of controls and their ranges, the receiver's reading of datagrams, the
// kind's settings attributes and rows, and whole sessions fed by liblo's own sender.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "controller/engine/destinations.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/engine/output_sink.h"
#include "controller/files/settings_info.h"
#include "controller/kinds/default_kinds.h"
#include "controller/kinds/osc/osc_addresses.h"
#include "controller/kinds/osc/osc_device.h"
#include "controller/kinds/osc/osc_endpoint.h"
#include "controller/kinds/osc/osc_receiver.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;

// A message or bundle as liblo serialises it.
std::vector<char> serialised(lo_message message, const char* path) {
    // With a null destination liblo allocates the buffer itself and reports its length in size.
    // The bytes are copied into a vector so that a test can cut or patch them, and the buffer has
    // to be freed here.
    size_t size = 0;
    void* data = lo_message_serialise(message, path, nullptr, &size);
    std::vector<char> bytes(static_cast<char*>(data), static_cast<char*>(data) + size);
    free(data);
    return bytes;
}

// Takes in the nested bundles and messages too. The bundle still belongs to the caller, who frees
// it afterwards.
std::vector<char> serialised(lo_bundle bundle) {
    size_t size = 0;
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    std::vector<char> bytes(static_cast<char*>(data), static_cast<char*>(data) + size);
    free(data);
    return bytes;
}

// The caller owns the message: it is freed directly, or along with a bundle it was added to by
// lo_bundle_free_recursive.
lo_message floats(std::initializer_list<float> values) {
    lo_message message = lo_message_new();
    for (float value : values) lo_message_add_float(message, value);
    return message;
}

// The range maps linearly to -100 ... 100: 90 in -180 ... 180 is three quarters of the way, so
// -100 + 0.75 * 200 = 50. A reversed range is allowed, so 1 in 1 ... 0 sits at the start and reads
// -100. A range of no width must not divide by zero; a value on it reads 100.
TEST(OscValues, ReadingsMapFromTheControlsRangeAndClamp) {
    struct Case {
        float value, inMin, inMax, expected;
    } cases[] = {{0.75f, 0, 1, 50},   {0, 0, 1, -100},  {1, 0, 1, 100},
                 {2, 0, 1, 100},      {-3, 0, 1, -100}, {-0.5f, -1, 1, -50},
                 {90, -180, 180, 50}, {1, 1, 0, -100},  {0.5f, 0.5f, 0.5f, 100}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(oscScaled(c.value, c.inMin, c.inMax), c.expected)
            << c.value << " in " << c.inMin << ".." << c.inMax;
}

// A port alone means loopback, and "localhost" is turned into its number. Other host names are
// refused, as are ports outside 1 ... 65535 and an address with either side of the colon empty.
TEST(OscValues, EndpointsReadPortOrHostAndPort) {
    EXPECT_EQ(OscEndpoint::parse("9000"), (OscEndpoint{"127.0.0.1", 9000}));
    EXPECT_EQ(OscEndpoint::parse("0.0.0.0:9000"), (OscEndpoint{"0.0.0.0", 9000}));
    EXPECT_EQ(OscEndpoint::parse("localhost:8000"), (OscEndpoint{"127.0.0.1", 8000}));
    for (const char* wrong : {"", "0", "70000", "x", "host.example:9000", ":9000", "1.2.3.4:"})
        EXPECT_FALSE(OscEndpoint::parse(wrong)) << wrong;
    EXPECT_FALSE(OscEndpoint{}.openToNetwork());
    EXPECT_FALSE((OscEndpoint{"127.0.0.2", 1}).openToNetwork());
    EXPECT_TRUE((OscEndpoint{"0.0.0.0", 1}).openToNetwork());
    EXPECT_TRUE((OscEndpoint{"192.168.1.5", 1}).openToNetwork());
}

// Feeds the receiver without a socket or a thread: receive() runs on the test's own thread, so its
// values can be taken as soon as it returns. The table is declared before the receiver, which
// keeps a reference to it.
class OscReceiverTest : public ::testing::Test {
protected:
    // Taking empties the receiver, so each call returns the values of its own datagram and nothing
    // left from an earlier one.
    std::vector<OscValue> feed(const std::vector<char>& datagram) {
        receiver.receive(datagram.data(), datagram.size());
        std::vector<OscValue> taken;
        receiver.take(taken);
        return taken;
    }
    // Numbers belong to one table and depend on the order in which controls are met, so
    // expectations look them up by address and argument and never write them out.
    uint16_t number(const char* address, int arg = 0) { return table.numberOf(address, arg); }

    OscAddresses table;
    OscReceiver receiver{table};
};

// The string at position 1 gives no value but still counts, so the int after it is argument 2.
// Numbers go through the default range 0 ... 1: 0.75 reads 50 and 0.25 reads -50. True and
// infinitum read 100 and false reads 0, not -100, because they bypass the range.
TEST_F(OscReceiverTest, EachNumericArgumentIsAControlAndOthersKeepTheirPlace) {
    lo_message message = lo_message_new();
    lo_message_add_float(message, 0.75f);
    lo_message_add_string(message, "label");
    lo_message_add_int32(message, 1);
    lo_message_add_true(message);
    lo_message_add_false(message);
    lo_message_add_infinitum(message);
    lo_message_add_double(message, 0.25);
    const auto taken = feed(serialised(message, "/mix"));
    lo_message_free(message);
    EXPECT_EQ(taken, (std::vector<OscValue>{{number("/mix", 0), 50.0f},
                                            {number("/mix", 2), 100.0f},
                                            {number("/mix", 3), 100.0f},
                                            {number("/mix", 4), 0.0f},
                                            {number("/mix", 5), 100.0f},
                                            {number("/mix", 6), -50.0f}}));
    EXPECT_EQ(table.control(number("/mix", 2))->address, "/mix");
}

// Six datagrams arrive before anything is taken. Each control keeps one entry, overwritten in
// place: -100, then 100, then 0 for the last 0.5. The jaw stays first because it was the first to
// receive.
TEST_F(OscReceiverTest, ManyMessagesToOneControlHandOverTheLatestInFirstOrder) {
    for (float value : {0.0f, 1.0f, 0.5f}) {
        for (const char* address : {"/face/jaw", "/face/brow"}) {
            lo_message message = floats({value});
            const auto bytes = serialised(message, address);
            receiver.receive(bytes.data(), bytes.size());
            lo_message_free(message);
        }
    }
    std::vector<OscValue> taken;
    receiver.take(taken);
    EXPECT_EQ(taken,
              (std::vector<OscValue>{{number("/face/jaw"), 0.0f}, {number("/face/brow"), 0.0f}}));
    // The first take also reset each control's slot, so there is nothing to hand over until
    // another datagram comes.
    receiver.take(taken);
    EXPECT_TRUE(taken.empty()) << "taken once";
}

TEST_F(OscReceiverTest, NestedBundlesOfAnyTimeTagPlayAtOnce) {
    // Set before the datagram is fed, since values are scaled as they are received. The range
    // belongs to argument 1 alone: its 0.5 reads 50 in -1 ... 1, while arguments 0 and 2 keep 0
    // ... 1 and read -80 and 80.
    table.setRange(number("/phone/accel", 1), -1.0f, 1.0f);
    lo_timetag later{};
    lo_timetag_now(&later);
    later.sec += 3600;  // an hour from now: still played at once
    lo_bundle inner = lo_bundle_new(later);
    lo_message accel = floats({0.1f, 0.5f, 0.9f});
    lo_bundle_add_message(inner, "/phone/accel", accel);
    lo_bundle outer = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message jaw = floats({1.0f});
    lo_bundle_add_message(outer, "/face/jaw", jaw);
    lo_bundle_add_bundle(outer, inner);
    const auto taken = feed(serialised(outer));
    // Frees the inner bundle and both messages as well, so none of them may be freed separately.
    lo_bundle_free_recursive(outer);
    EXPECT_EQ(taken, (std::vector<OscValue>{{number("/face/jaw"), 100.0f},
                                            {number("/phone/accel", 0), -80.0f},
                                            {number("/phone/accel", 1), 50.0f},
                                            {number("/phone/accel", 2), 80.0f}}));
    EXPECT_EQ(receiver.malformed(), 0u);
}

// A datagram with a value wakes the polling thread once; a malformed one neither gives values nor
// wakes it.
TEST_F(OscReceiverTest, MalformedDatagramsAreCountedAndGiveNothing) {
    // Counts the calls, so that the test can tell a datagram that stored values from one that was
    // refused.
    struct : InputWakeup {
        void wake() override { ++wakes; }
        std::atomic<int> wakes{0};
    } wakeup;
    receiver.wakeOnValues(&wakeup);
    lo_message jaw = floats({1.0f});
    const std::vector<char> good = serialised(jaw, "/face/jaw");
    lo_message_free(jaw);
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message inside = floats({1.0f});
    lo_bundle_add_message(bundle, "/face/jaw", inside);
    const std::vector<char> wholeBundle = serialised(bundle);
    lo_bundle_free_recursive(bundle);

    // The good message is 20 bytes: the address padded to 12, the type tags padded to 4 and the
    // float. Without the last 4 the tags promise an argument that is not there.
    std::vector<char> cut = good;
    cut.resize(cut.size() - 4);  // the float is missing
    // After the 16 bytes of bundle head comes the element's big-endian size in bytes 16 to 19.
    // Changing the lowest byte turns 20 into 127, with only 20 bytes left.
    std::vector<char> badLength = wholeBundle;
    badLength[19] = 0x7f;  // the element's size runs past the datagram
    std::vector<char> goodThenJunk = wholeBundle;
    // A second element of the right size, 4, whose content does not start with '/'. The jaw
    // message before it is valid and already read, yet its value must not come out: a datagram
    // counts whole or not at all.
    goodThenJunk.insert(goodThenJunk.end(), {0, 0, 0, 4, 'x', 'y', 'z', 0});
    // The last one is a bundle cut inside its time tag: it has the 8-byte tag but not the full
    // 16-byte head.
    const std::vector<std::vector<char>> wrong = {
        {},           {'h', 'e', 'l', 'l', 'o'},
        cut,          badLength,
        goodThenJunk, std::vector<char>(wholeBundle.begin(), wholeBundle.begin() + 12)};
    for (const auto& datagram : wrong) EXPECT_TRUE(feed(datagram).empty());
    EXPECT_EQ(receiver.malformed(), wrong.size());
    EXPECT_EQ(wakeup.wakes, 0);
    EXPECT_EQ(feed(good).size(), 1u) << "reading goes on";
    EXPECT_EQ(wakeup.wakes, 1);
    // The wakeup is local to this test and the receiver is a member of the fixture, which outlives
    // it, so the pointer is withdrawn first.
    receiver.wakeOnValues(nullptr);
}

// The kind's settings attributes: what a link to an OSC control writes, and reading it back
// names the same control with the same range.
TEST(OscKind, LinksStoreAddressArgumentAndRangeAndRowsNameThem) {
    const std::vector<ControllerKind> kinds = defaultControllerKinds();
    const ControllerKind* osc = kindOfType(kinds, kOscDevice);
    ASSERT_NE(osc, nullptr);
    // The table the kind itself works on, shared by the tests that use it. Each of them has
    // addresses of its own, so a range set in one does not show up in another.
    OscAddresses& table = oscAddresses();
    const uint16_t jaw = table.numberOf("/kind/jaw", 0);
    const uint16_t accel = table.numberOf("/kind/accel", 1);
    table.setRange(accel, -1.0f, 1.0f);

    // Runs each attribute's writer in the kind's order; an empty text after the "=" stands for a
    // value left at its default.
    const auto written = [&](uint16_t control) {
        std::vector<std::string> texts;
        for (const LinkAttribute& attribute : osc->linkAttributes)
            texts.push_back(attribute.name + "=" + attribute.write({control, ""}));
        return texts;
    };
    EXPECT_EQ(written(jaw),
              (std::vector<std::string>{"control=/kind/jaw", "arg=", "inmin=", "inmax="}));
    // A range other than 0 ... 1 is written with both ends, even when one of them, as the 1 here,
    // equals its default.
    EXPECT_EQ(written(accel),
              (std::vector<std::string>{"control=/kind/accel", "arg=1", "inmin=-1", "inmax=1"}));

    StoredControl read;
    // The order matters: "control" finds the address, "arg" moves the link to that address's
    // argument 2, and the two ends then set the range of whichever control the link names by that
    // time. With "arg" last, the range would have gone to argument 0.
    const std::pair<const char*, const char*> stored[] = {
        {"control", "/kind/angle"}, {"arg", "2"}, {"inmin", "-180"}, {"inmax", "180"}};
    for (const auto& [name, text] : stored) {
        for (const LinkAttribute& attribute : osc->linkAttributes)
            if (attribute.name == name)
                attribute.read(text, read);
    }
    EXPECT_EQ(table.control(read.control), (OscControl{"/kind/angle", 2, -180.0f, 180.0f}));

    // The argument's number is shown only when it is not the first. Number 0 stands for no control
    // and gets no row.
    EXPECT_EQ(osc->rowFor(0, 0, jaw)->text, "OSC /kind/jaw");
    EXPECT_EQ(osc->rowFor(0, 0, accel)->text, "OSC /kind/accel [1]");
    EXPECT_EQ(osc->rowFor(0, 0, accel)->control, accel);
    EXPECT_FALSE(osc->rowFor(0, 0, 0));

    // Only controlValue is compared with the resting value, and the step is 50 either way: 20 from
    // 0 is too little and 60 is enough, but 60 from 20 is a change of just 40. From -100 it is
    // 160.
    InputEvent event{kOscDevice, 0, 0, 20.0f, jaw, 20.0f};
    EXPECT_FALSE(osc->moved(event, 0.0f)) << "a fifth of the range";
    event.controlValue = 60.0f;
    EXPECT_TRUE(osc->moved(event, 0.0f)) << "more than a quarter";
    EXPECT_FALSE(osc->moved(event, 20.0f));
    EXPECT_TRUE(osc->moved(event, -100.0f));
}

// A setting with OSC links reads them as the controls they name, with their ranges, and saves
// them as they were read; the other kinds' maps keep their attributes.
TEST(OscKind, ASettingFileKeepsItsOscLinksByteForByte) {
    // The puppet part is written exactly as saving lays it out, attribute order included, because
    // it is later searched for as one piece of text.
    const std::string text =
        "<gxs><scene file=\"s.ssf\"/><puppet id=\"0\">"
        "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"0\"/>"
        "<map type=\"3\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"1\" "
        "control=\"/file/jaw\"/>"
        "<map type=\"3\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"2\" "
        "control=\"/file/accel\" arg=\"1\" inmin=\"-1\" inmax=\"1\"/>"
        "</puppet></gxs>";
    test_services::TempFolder folder{"osc-setting"};
    const std::string path = folder.write("osc.gxs", text);
    const std::vector<ControllerKind> kinds = defaultControllerKinds();
    SettingsInfo read(path, kinds);
    ASSERT_TRUE(read.Read());
    MappingTable links;
    EXPECT_EQ(read.RestoreLinks(links), 3u);
    // Looked up after the links are restored, these give the numbers that reading the file
    // assigned, so the keys below match those in the table of links.
    const uint16_t jaw = oscAddresses().numberOf("/file/jaw", 0);
    const uint16_t accel = oscAddresses().numberOf("/file/accel", 1);
    EXPECT_EQ(links.find(InputKey(kOscDevice, 0, 0, jaw))->second, TargetKey(0, 0, 1));
    EXPECT_EQ(links.find(InputKey(kOscDevice, 0, 0, accel))->second, TargetKey(0, 0, 2));
    EXPECT_EQ(oscAddresses().control(accel), (OscControl{"/file/accel", 1, -1.0f, 1.0f}));

    SettingsInfo saved(folder.path() + "/saved.gxs", kinds);
    ASSERT_TRUE(saved.StartEmpty());
    ASSERT_TRUE(saved.SetSceneFile("s.ssf"));
    ASSERT_TRUE(saved.AddLinks(links));
    const std::string written = *saved.documentText();
    // Compared from the puppet on; what stands before it in the saved document is left out of the
    // comparison.
    EXPECT_NE(written.find(text.substr(text.find("<puppet"))), std::string::npos) << written;
}

// An OSC attribute that cannot be used is noted with its map, so the user hears which one was
// ignored, and the rest of the link is kept.
TEST(OscKind, UnusableOscAttributesAreNotedAndTheRestKept) {
    struct Case {
        const char* extra;
        OscControl control;  // what the link reads; empty address: no control
        const char* noted;
    };
    // Each bad attribute leaves its own part at the default: a refused argument stays 0, and a
    // refused lower end stays 0 while the upper one still becomes 2. "nan" parses as a float and
    // is turned away for not being finite. The addresses differ because ranges stay in the shared
    // table from one case to the next.
    const Case cases[] = {
        {R"(control="face/jaw")", {}, R"(control="face/jaw" is not an OSC address)"},
        {R"(control="/bad/arg" arg="-1")",
         {"/bad/arg", 0, 0.0f, 1.0f},
         R"(arg="-1" is not an argument's number (0 for the first))"},
        {R"(control="/bad/range" inmin="low" inmax="2")",
         {"/bad/range", 0, 0.0f, 2.0f},
         R"(inmin="low" is not a number)"},
        {R"(control="/bad/nan" inmin="-1" inmax="nan")",
         {"/bad/nan", 0, -1.0f, 1.0f},
         R"(inmax="nan" is not a number)"},
        {R"(control="/good/one" arg="2" inmin="-180" inmax="180")",
         {"/good/one", 2, -180, 180},
         ""},
    };
    const std::vector<ControllerKind> kinds = defaultControllerKinds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        test_services::TempFolder folder{"osc-unusable"};
        SettingsInfo read(
            folder.write("osc.gxs", std::string("<gxs><puppet id=\"0\"><map type=\"3\" num=\"0\" "
                                                "channel=\"0\" action=\"0\" object=\"0\" "
                                                "joint=\"1\" ") +
                                        c.extra + "/></puppet></gxs>"),
            kinds);
        ASSERT_TRUE(read.Read());
        MappingTable links;
        // The link itself is restored in each case, even when its address is refused and it names
        // no control.
        EXPECT_EQ(read.RestoreLinks(links), 1u);
        // The file has one map, so the first link is the one. A link without a control finds
        // nothing in the table and compares as an empty OscControl.
        const auto control = oscAddresses().control(links.begin()->first.control());
        EXPECT_EQ(control.value_or(OscControl{}), c.control);
        // All problems are joined into one text, so an extra one fails the comparison and a usable
        // map must leave it empty.
        std::string noted;
        for (const ShapingProblem& problem : read.ShapingProblems())
            noted += problem.attribute + "=\"" + problem.text + "\" " + problem.why;
        EXPECT_EQ(noted, c.noted);
    }
}

// Every frame a session sends, copied.
class FrameCatcher : public OutputSink {
public:
    bool open() override { return true; }
    bool close() override { return true; }
    // Copies the records under the lock, since the sender and the waiting test are on different
    // threads, then wakes whoever waits for a count.
    bool send(const Frame& frame) override {
        std::lock_guard lock(lock_);
        frames_.push_back(frame.records);
        arrived_.notify_all();
        return true;
    }
    // Waits until `count` frames arrived; all of them.
    std::vector<Batch> waitFor(size_t count, std::chrono::milliseconds patience = 5s) {
        // Returns a copy of all frames since the last clear(), which may be more than `count`, or
        // fewer when patience runs out. With 0ms it is a plain look at what has come.
        std::unique_lock lock(lock_);
        arrived_.wait_for(lock, patience, [&] { return frames_.size() >= count; });
        return frames_;
    }
    void clear() {
        std::lock_guard lock(lock_);
        frames_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Batch> frames_;
};

uint16_t freePort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one and getsockname() reads back which.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    // Closed before the number is returned, as the device could not bind the port while the probe
    // holds it.
    close(probe);
    return ntohs(address.sin_port);
}

// A session over one OSC device listening on a free loopback port, fed by liblo's lo_send.
class OscSessionTest : public ::testing::Test {
protected:
    // The endpoint is set before the manager starts, so the device finds it when it begins to
    // listen. "/sync" is linked to a part of its own to give a frame the tests can wait for.
    void SetUp() override {
        place.set({"127.0.0.1", freePort()});
        sender = lo_address_new("127.0.0.1", std::to_string(place.get().port).c_str());
        links.insert(InputKey(kOscDevice, 0, 0, table.numberOf("/face/jaw", 0)),
                     TargetKey(1, 2, 3));
        links.insert(InputKey(kOscDevice, 0, 0, table.numberOf("/phone/accel", 1)),
                     TargetKey(4, 5, 6));
        links.insert(InputKey(kOscDevice, 0, 0, table.numberOf("/sync", 0)), TargetKey(9, 9, 9));
        manager.addDevice(device);
        destinations.add(catcher);
        manager.start();
        // The device binds its port on the polling thread: until then messages are lost.
        for (int tries = 0; tries < 250 && catcher.waitFor(1, 20ms).empty(); ++tries)
            lo_send(sender, "/sync", "f", 1.0f);
        ASSERT_FALSE(catcher.waitFor(1, 0ms).empty()) << "the device never listened";
        // Several syncs may have been sent before the first frame was seen. Their frames have to
        // be in before the clear, or a test would take one for its own.
        std::this_thread::sleep_for(30ms);  // a late sync's frame
        catcher.clear();
    }
    void TearDown() override {
        // Stopped while all members still exist: they are destroyed in reverse order, so the
        // catcher would go before the manager that sends to it.
        manager.stop();
        lo_address_free(sender);
    }

    // The device refers to the place and the table, and the manager to the links and destinations,
    // so these are declared first.
    OscAddresses table;
    OscInputPlace place;
    OscDevice device{0, place, table};
    MappingTable links;
    Destinations destinations;
    InputManager manager{links, destinations};
    FrameCatcher catcher;
    lo_address sender = nullptr;
};

TEST_F(OscSessionTest, ALinkedAddressAndAnArgumentDriveTheirParts) {
    ASSERT_GT(lo_send(sender, "/face/jaw", "f", 0.75f), 0);
    EXPECT_EQ(catcher.waitFor(1), (std::vector<Batch>{{{1, 2, 3, 50.0}}}));
    // Without this the next wait would return at once with the jaw's frame.
    catcher.clear();
    // Only argument 1 is linked: its 0.25 reads -50, and the values on either side of it reach no
    // part.
    lo_send(sender, "/phone/accel", "fff", 0.1f, 0.25f, 0.9f);
    EXPECT_EQ(catcher.waitFor(1), (std::vector<Batch>{{{4, 5, 6, -50.0}}}));
}

TEST_F(OscSessionTest, UnlinkedAddressesAndMalformedDatagramsChangeNothing) {
    lo_send(sender, "/nobody/linked", "f", 0.75f);
    // A plain socket, because lo_send only builds complete messages.
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(place.get().port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char junk[] = "/face/jaw\0\0\0,f";  // the float is missing
    // The size comes from the array, as the zeros inside would end a string early: 14 bytes are
    // sent, without the literal's own closing zero.
    sendto(raw, junk, sizeof junk - 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(raw);
    // Datagrams are read in order: once the sync is sent, the others were read.
    lo_send(sender, "/sync", "f", 0.0f);
    // Setup left the sync at 1, so 0 is a change and gives a frame. It must be the first one: had
    // an earlier datagram moved anything, its record would show here.
    EXPECT_EQ(catcher.waitFor(1), (std::vector<Batch>{{{9, 9, 9, -100.0}}}));
    // Leaves time for a stray second frame before the count is checked again.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(catcher.waitFor(1).size(), 1u);
    // The message nobody linked is valid OSC and does not count as malformed; only the cut one
    // does.
    EXPECT_EQ(device.receiver().malformed(), 1u);
}

// Both values are stored under one lock and followed by one wake, so they are expected in a single
// frame. The accel's linked argument is the second, whose 0.5 reads 0; the first is not linked.
TEST_F(OscSessionTest, ABundleOfTwoMessagesDrivesTwoPartsInOnePacket) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message jaw = floats({1.0f});
    lo_message accel = floats({0.0f, 0.5f});
    lo_bundle_add_message(bundle, "/face/jaw", jaw);
    lo_bundle_add_message(bundle, "/phone/accel", accel);
    ASSERT_GT(lo_send_bundle(sender, bundle), 0);
    lo_bundle_free_recursive(bundle);
    EXPECT_EQ(catcher.waitFor(1), (std::vector<Batch>{{{1, 2, 3, 100.0}, {4, 5, 6, 0.0}}}));
}

}  // namespace
}  // namespace gantrix
