/*
 * Records and finishes takes on a session that is never started, then reads each file back and
 * compares its header. Both cases share one session and one link, so they differ only in whether a
 * take is played first.
 */
#include "controller/session/take_transport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "controller/kinds/default_kinds.h"
#include "controller/session/session.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

// A new take's header names the setting and scene with their hashes, the linked parts with the
// tree's names and, in an overdub, the played take's parts and the played take as its parent.
TEST(TakeTransportTest, ARecordedTakeNamesWhatItWasMadeWith) {
    test_services::TempFolder temp("transport");
    const std::string setting = temp.path() + "/show.gxs";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // record() hashes it.
    std::ofstream(setting) << "<gxs/>";
    Session session(defaultControllerKinds());
    session.prepareSetting();
    auto names = std::make_shared<TargetNames>();
    names->add(0, 0, 1, "Dog", "Turn");
    session.setTargetNames(names);
    // This one link is what puts target 0, 0, 1 first in both expected part lists.
    MappingTable stored;
    stored.insert(InputKey(0, 0, 1), TargetKey(0, 0, 1));
    session.links().apply(LinkCommand::restore(stored));

    struct Case {
        const char* what;
        bool overdub;
        std::vector<TakePart> parts;
        std::string parent;
    };
    const Case cases[] = {
        {"a recording", false, {{0, 0, 1, "Dog/Turn"}}, ""},
        {"an overdub", true, {{0, 0, 1, "Dog/Turn"}, {0, 0, 0, "Dog/Nod"}}, "001 Nod.gxt"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeTransport takes(session);
        if (c.overdub) {
            Take base;
            // Target 0, 0, 1 is already listed through the link, so "Old name" is dropped and only
            // 0, 0, 0 is appended after it.
            base.header.parts = {{0, 0, 0, "Dog/Nod"}, {0, 0, 1, "Old name"}};
            takes.play(std::move(base), "001 Nod.gxt");
        }
        // A new number for each case, because record() does not replace a file.
        const std::string path = temp.path() + "/" + std::to_string(++number) + ".gxt";
        std::string error;
        ASSERT_TRUE(takes.record(path, setting, temp.path() + "/none.ssf", &error)) << error;
        ASSERT_TRUE(takes.finish(&error)) << error;
        const auto take = readTakeFile(path, &error);
        ASSERT_TRUE(take) << error;
        // Even without a single frame, finish() leaves a complete take with its end line.
        EXPECT_FALSE(take->cutShort);
        EXPECT_EQ(take->header.setting, (TakeSourceFile{takeFileHash(setting), setting}));
        EXPECT_EQ(take->header.setting.hash.size(), 16u);
        // The scene file is never created: its hash is empty, its path is kept and recording still
        // succeeds.
        EXPECT_EQ(take->header.scene, (TakeSourceFile{"", temp.path() + "/none.ssf"}));
        EXPECT_EQ(take->header.parts, c.parts);
        EXPECT_EQ(take->header.parent, c.parent);
    }
}

}  // namespace
}  // namespace gantrix
