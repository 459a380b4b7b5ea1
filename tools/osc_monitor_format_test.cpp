// The monitor's OSC lines, for bytes made by liblo (the encoder show software uses) and for
// datagrams a receiver would drop.
#include "tools/osc_monitor_format.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <string>

namespace gantrix {
namespace {

std::string serialised(lo_bundle bundle) {
    size_t size = 0;
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    std::string text(static_cast<const char*>(bytes), size);
    free(bytes);
    return text;
}

TEST(OscMonitor, DecodesABundleMessageByMessage) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message first = lo_message_new();
    lo_message_add_float(first, 12.5f);
    lo_bundle_add_message(bundle, "/gantrix/0/0/3", first);
    lo_message second = lo_message_new();
    lo_message_add_float(second, -0.25f);
    lo_bundle_add_message(bundle, "/Toblin/Head_turn", second);
    const std::string bytes = serialised(bundle);
    lo_bundle_free_recursive(bundle);

    EXPECT_EQ(describeOscDatagram("t", "s", bytes),
              "t  s  OSC bundle, immediately, 2 messages\n"
              "    /gantrix/0/0/3 ,f 12.5\n"
              "    /Toblin/Head_turn ,f -0.25\n");
}

TEST(OscMonitor, DecodesAMessageOnItsOwnWithEveryCommonType) {
    lo_message message = lo_message_new();
    lo_message_add_int32(message, -7);
    lo_message_add_string(message, "hello");
    lo_message_add_double(message, 2.5);
    lo_message_add_true(message);
    lo_message_add_int64(message, 1ll << 40);
    lo_message_add_nil(message);
    size_t size = 0;
    void* raw = lo_message_serialise(message, "/cue/go", nullptr, &size);
    const std::string bytes(static_cast<const char*>(raw), size);
    free(raw);
    lo_message_free(message);

    EXPECT_EQ(describeOscDatagram("t", "s", bytes),
              "t  s  OSC message\n"
              "    /cue/go ,isdThN -7 \"hello\" 2.5 true 1099511627776 nil\n");
}

TEST(OscMonitor, FlagsDatagramsThatAreNotOsc) {
    const std::string cases[] = {
        "{01:02:03:1.0;}",                                       // a packet on the OSC port
        std::string("/a\0\0,f\0\0\0\0", 10),                     // not a multiple of four bytes
        std::string("/a\0\0,f\0\0", 8),                          // the float is missing
        std::string("/a\0\0,q\0\0\0\0\0\0", 12),                 // unknown type tag
        std::string("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x40", 20),  // element larger than the rest
        std::string("a\0\0\0,f\0\0\0\0\0\0", 12),                // address without its "/"
    };
    for (const std::string& bytes : cases) {
        const std::string text = describeOscDatagram("t", "s", bytes);
        EXPECT_EQ(text.rfind("t  s  NOT OSC (" + std::to_string(bytes.size()) + " bytes): ", 0), 0u)
            << text;
    }
}

}  // namespace
}  // namespace gantrix
