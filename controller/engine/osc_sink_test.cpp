// The OSC destination against a real OSC receiver (liblo's server thread) on this machine: the
// exact addresses, types and values of a batch, named addresses, bundles that stay below the size
// receivers take, and a destination that cannot be reached.
#include "controller/engine/osc_sink.h"
#include "controller/diag/stream_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controller/engine/destination_kinds.h"
#include "controller/engine/target_names.h"
#include "controller/engine/testing/frame_of.h"
#include "controller/engine/testing/osc_receiver.h"

namespace gantrix {
namespace {

using testing::frameOf;
using testing::OscBundle;
using testing::OscReceiver;

constexpr uint64_t kImmediately = 1;

TEST(OscAddressTest, LabelsBecomeAddressPartsWithoutTheCharactersOscForbids) {
    const struct {
        const char* label;
        const char* part;
    } cases[] = {
        {"Head turn", "Head_turn"},
        {"Rotate up/down", "Rotate_up_down"},
        {"a#b*c,d?e[f]g{h}i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there", "tab_here"},
        {"Kopf dr\xC3\xBC"
         "cken",
         "Kopf_dr_cken"},  // one "_" for the two bytes of ü
        {"", "_"},
        {"left_arm-2.x", "left_arm-2.x"},
    };
    for (const auto& c : cases) EXPECT_EQ(oscAddressPart(c.label), c.part) << c.label;
    EXPECT_EQ(numberedOscAddress(0, 1, 12), "/gantrix/0/1/12");
    EXPECT_EQ(numberedOscAddress(7, -1, 300), "/gantrix/7/-1/300");
}

// Two puppets of one model, or two joints with one description, must not share an address: the
// show software could not tell them apart.
TEST(OscAddressTest, EveryTargetGetsItsOwnNamedAddress) {
    TargetNames names;
    EXPECT_EQ(names.add(0, 0, 1, "Toblin", "Head nod"), "/Toblin/Head_nod");
    EXPECT_EQ(names.add(0, 1, 1, "Toblin", "Head nod"), "/Toblin/Head_nod_2");
    EXPECT_EQ(names.add(0, 2, 1, "Toblin", "Head/nod"), "/Toblin/Head_nod_3");
    EXPECT_EQ(names.add(0, 0, 1, "Other", "Name"), "/Toblin/Head_nod");  // first name stays
    ASSERT_NE(names.find(0, 1, 1), nullptr);
    EXPECT_EQ(*names.find(0, 1, 1), "/Toblin/Head_nod_2");
    EXPECT_EQ(names.find(0, 3, 1), nullptr);
    EXPECT_EQ(names.size(), 3u);

    // A label that looks like a numbered address takes that address first; the numbering of its
    // own base name then passes over it, whatever the order of the parts.
    const std::pair<const char*, const char*> mixed[] = {
        {"Arm_3", "/P/Arm_3"}, {"Arm", "/P/Arm"},       {"Arm", "/P/Arm_2"},
        {"Arm", "/P/Arm_4"},   {"Arm_2", "/P/Arm_2_2"}, {"Arm_4", "/P/Arm_4_2"},
        {"Arm", "/P/Arm_5"},   {"Arm_5", "/P/Arm_5_2"}, {"Arm", "/P/Arm_6"},
    };
    TargetNames numbered;
    int joint = 0;
    for (const auto& [label, address] : mixed)
        EXPECT_EQ(numbered.add(0, 0, joint++, "P", label), address) << "part " << joint;
}

class OscSinkTest : public ::testing::Test {
protected:
    OscReceiver receiver;
};

TEST_F(OscSinkTest, EachBatchIsOneImmediateBundleOfOneFloatMessagePerRecord) {
    const std::unique_ptr<OutputSink> sink = makeDestination("osc", "127.0.0.1", receiver.port());
    ASSERT_NE(sink, nullptr);
    ASSERT_TRUE(sink->open());
    ASSERT_TRUE(sink->send(frameOf({{0, 0, 3, 12.5}, {2, 1, 2, 1.0}, {7, 0, 300, -30.25}})));
    ASSERT_TRUE(sink->send(frameOf({{5, 1, 0, 0.0}})));
    const std::vector<OscBundle> bundles = receiver.waitFor(2);
    EXPECT_TRUE(sink->close());

    ASSERT_EQ(bundles.size(), 2u);
    for (const OscBundle& bundle : bundles) {
        EXPECT_TRUE(bundle.isBundle);
        EXPECT_EQ(bundle.timeTag, kImmediately);
    }
    const auto& first = bundles[0].messages;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].address, "/gantrix/0/0/3");
    EXPECT_EQ(first[1].address, "/gantrix/2/1/2");
    EXPECT_EQ(first[2].address, "/gantrix/7/0/300");
    const float values[] = {12.5f, 1.0f, -30.25f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].types, "f");
        ASSERT_EQ(first[i].floats.size(), 1u);
        EXPECT_EQ(first[i].floats[0], values[i]);
    }
    ASSERT_EQ(bundles[1].messages.size(), 1u);
    EXPECT_EQ(bundles[1].messages[0].address, "/gantrix/5/1/0");
}

// Named addresses come from the names given before the session opens; a target the scene does
// not name keeps its number, and names given during a session wait for the next one.
TEST_F(OscSinkTest, NamedAddressesFollowTheNamesOfTheSessionsScene) {
    const std::unique_ptr<OutputSink> sink =
        makeDestination("osc_named", "localhost", receiver.port());
    ASSERT_NE(sink, nullptr);
    auto names = std::make_shared<TargetNames>();
    names->add(0, 0, 1, "Toblin", "Head nod");
    sink->useTargetNames(names);
    ASSERT_TRUE(sink->open());

    auto later = std::make_shared<TargetNames>();
    later->add(0, 0, 1, "Tilly", "Head nod");
    sink->useTargetNames(later);
    ASSERT_TRUE(sink->send(frameOf({{0, 0, 1, 4.0}, {0, 0, 2, 5.0}})));
    ASSERT_EQ(receiver.waitFor(1).size(), 1u);
    sink->close();

    ASSERT_TRUE(sink->open());
    ASSERT_TRUE(sink->send(frameOf({{0, 0, 1, 6.0}})));
    const std::vector<OscBundle> bundles = receiver.waitFor(2);
    sink->close();

    ASSERT_EQ(bundles.size(), 2u);
    ASSERT_EQ(bundles[0].messages.size(), 2u);
    EXPECT_EQ(bundles[0].messages[0].address, "/Toblin/Head_nod");
    EXPECT_EQ(bundles[0].messages[0].floats, std::vector<float>{4.0f});
    EXPECT_EQ(bundles[0].messages[1].address, "/gantrix/0/0/2");
    ASSERT_EQ(bundles[1].messages.size(), 1u);
    EXPECT_EQ(bundles[1].messages[0].address, "/Tilly/Head_nod");
}

// A batch too big for one bundle goes out as several, split between messages, none lost.
TEST_F(OscSinkTest, ABatchTooBigForOneBundleIsSplitBetweenMessages) {
    auto names = std::make_shared<TargetNames>();
    Batch batch;
    for (int i = 0; i < 400; ++i) {
        names->add(0, 0, i, std::string(90, 'p'), std::string(90, 'j') + std::to_string(i));
        batch.push_back({0, 0, i, double(i)});
    }
    OscSink sink("127.0.0.1", receiver.port(), OscSink::Addresses::named);
    sink.useTargetNames(names);
    ASSERT_TRUE(sink.open());
    ASSERT_TRUE(sink.send(frameOf(batch)));
    // About 200 bytes a message: some 80 fit one bundle, so 400 make five.
    const std::vector<OscBundle> bundles = receiver.waitFor(5);
    sink.close();

    ASSERT_EQ(bundles.size(), 5u);
    size_t next = 0;
    for (const OscBundle& bundle : bundles) {
        size_t bytes = 16;  // "#bundle" and the time tag
        for (const auto& message : bundle.messages)
            bytes += 4 + (message.address.size() + 4) / 4 * 4 + 4 + 4;
        EXPECT_LE(bytes, OscSink::kMaxBundleBytes);
        for (const auto& message : bundle.messages) {
            ASSERT_EQ(message.floats.size(), 1u);
            EXPECT_EQ(message.floats[0], float(next)) << message.address;
            ++next;
        }
    }
    EXPECT_EQ(next, batch.size());
}

TEST_F(OscSinkTest, AHostThatDoesNotResolveFailsToOpenAndSendsNothing) {
    OscSink sink("no-such-host.invalid", receiver.port(), OscSink::Addresses::numbered);
    sink.waitForAddress();
    EXPECT_FALSE(sink.open());
    EXPECT_FALSE(sink.send(frameOf({{0, 0, 1, 1.0}})));
    EXPECT_TRUE(sink.close());
    EXPECT_TRUE(receiver.waitFor(1, std::chrono::milliseconds(200)).empty());
}

// A destination whose sends fail says so once, not a hundred times a second, and the sink stays
// usable: the next session opens it afresh.
TEST(OscSinkFailureTest, AFailingSendIsReportedOnce) {
    OscSink sink("127.0.0.1", 0, OscSink::Addresses::numbered);  // port 0 takes no datagram
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(sink.open());
    EXPECT_FALSE(sink.send(frameOf({{0, 0, 1, 1.0}})));
    EXPECT_FALSE(sink.send(frameOf({{0, 0, 1, 2.0}})));
    EXPECT_FALSE(sink.send(frameOf({{0, 0, 1, 3.0}})));
    sink.close();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string said = "OSC send to 127.0.0.1:0 failed";
    const size_t first = errors.find(said);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, first + 1), std::string::npos) << errors;
}

}  // namespace
}  // namespace gantrix
