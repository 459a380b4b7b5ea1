/*
 * Drives the settings document through real files in a temporary folder and compares the bytes
 * written and the records read back. Most round trips run the same way: links go into a
 * MappingTable, AddLinks files them into a document read from a template, save writes it, and a
 * second settings object reads the result and restores a fresh table. The other tests hand-write
 * the XML to pin down what Read keeps, drops or reports. Each test makes its own folder and
 * settings, so no state passes between them and their order does not matter.
 */
#include "controller/files/settings_info.h"
#include "controller/files/settings_test_support.h"
#include "controller/input/midi_control.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/files/files_test_support.h"

namespace gantrix {
namespace {

using testing::readFile;
using testing::stdoutOf;
using testing::TempFolder;

// Collects a bucket by asking for positions 0, 1, 2 and so on until GetMap refuses one. A bucket
// that does not exist gives an empty list just as an empty one does, so tests that must tell the
// two apart ask NumMaps, which answers -1 or 0.
std::vector<MapRecord> mapsOf(const SettingsInfo& settings, int bucket) {
    std::vector<MapRecord> maps;
    MapRecord map;
    for (int i = 0; settings.GetMap(bucket, i, map); ++i) maps.push_back(map);
    return maps;
}

// Gives the ids by position, which is file order after a reading. GetPuppetId failing on the first
// position past the end is what stops the loop.
std::vector<uint16_t> puppetIdsOf(const SettingsInfo& settings) {
    std::vector<uint16_t> ids;
    uint16_t id = 0;
    for (int i = 0; settings.GetPuppetId(i, id); ++i) ids.push_back(id);
    return ids;
}

// Builds a file from the template as the Save command does: the scene name, then the links.
std::string saveFromTemplate(const TempFolder& folder, const std::string& templateText,
                             const MappingTable& links, const std::string& target = "out.gxs") {
    // The template is itself written into the folder as "empty.gxs", next to the target. The
    // checks here are EXPECT rather than ASSERT because GoogleTest's fatal assertions need a
    // function that returns void, so after a failed step the later ones still run and the
    // comparison of the text fails too.
    testing::ProgramSettings settings(folder.write("empty.gxs", templateText));
    EXPECT_TRUE(settings.Read());
    // The scene is set before the links are added because a missing scene element is created at
    // the end of the root. In this order it comes before the puppet elements, which is where the
    // expected texts have it.
    EXPECT_TRUE(settings.SetSceneFile("show.ssf"));
    EXPECT_TRUE(settings.AddLinks(links));
    EXPECT_TRUE(settings.save(folder.file(target)));
    return readFile(folder.file(target));
}

// The smallest complete round trip: one link, checked as exact text, then as records, then as a
// table entry.
TEST(SettingsInfo, WritesTheExampleFileAndReadsItBack) {
    TempFolder folder;
    MappingTable links;
    links.insert(InputKey(1, 0, 0), TargetKey(0, 0, 3));  // joystick 0, X axis -> joint 3
    EXPECT_EQ(saveFromTemplate(folder, "<gxs/>", links),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"show.ssf\"/><puppet id=\"0\"><map type=\"1\" num=\"0\" "
              "channel=\"0\" action=\"0\" object=\"0\" joint=\"3\"/></puppet></gxs>\n");

    testing::ProgramSettings settings(folder.file("out.gxs"));
    // Reading a well-formed file must print nothing, since Read reports trouble on standard
    // output.
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(settings.Read()); }), "");
    EXPECT_EQ(settings.GetSceneFile(), "show.ssf");
    EXPECT_EQ(puppetIdsOf(settings), std::vector<uint16_t>{0});
    // The braces fill type, num, channel, action, object and joint in that order. Control,
    // shaping, port and arm stay at their defaults and are compared too, so this also shows that
    // reading adds nothing the file does not say.
    EXPECT_EQ(mapsOf(settings, 0), (std::vector<MapRecord>{{1, 0, 0, 0, 0, 3}}));
    MappingTable restored;
    EXPECT_EQ(settings.RestoreLinks(restored), 1u);
    // A fatal check, because the next line dereferences the iterator that find returns.
    ASSERT_NE(restored.find(InputKey(1, 0, 0)), restored.end());
    EXPECT_EQ(restored.find(InputKey(1, 0, 0))->second, TargetKey(0, 0, 3));
}

// Open then Save of the shipped demo, which names no control and shapes nothing: the same bytes.
TEST(SettingsInfo, TheDemoSettingIsSavedByteForByteAsRead) {
    const std::string demo = std::string(GANTRIX_DEMO_FOLDER) + "/demo.gxs";
    testing::ProgramSettings read(demo);
    ASSERT_TRUE(read.Read());
    // The links travel through the table, not from document to document. Equal bytes therefore
    // also need the demo to list its maps in the order AddLinks files them, ascending by key
    // within each bucket, with no controller linked twice, since a second link would be lost on
    // the way.
    MappingTable links;
    // Without this the test could go on with an empty table, and the byte comparison would then
    // say little about how links are kept.
    ASSERT_GT(read.RestoreLinks(links), 0u);
    TempFolder folder;
    testing::ProgramSettings saved(
        folder.write("empty.gxs", readFile(std::string(GANTRIX_DEMO_FOLDER) + "/empty.gxs")));
    ASSERT_TRUE(saved.Read());
    ASSERT_TRUE(saved.SetSceneFile(read.GetSceneFile()));
    // The unplugged choice is not part of the mapping table, and neither is the scene name, so
    // both have to be carried over by hand for the files to match.
    ASSERT_TRUE(saved.SetUnpluggedCentre(read.UnpluggedCentre()));
    ASSERT_TRUE(saved.AddLinks(links));
    ASSERT_TRUE(saved.save(folder.file("demo.gxs")));
    EXPECT_EQ(readFile(folder.file("demo.gxs")), readFile(demo));
}

// What an unplugged joystick's parts do is a root attribute written only for "centre"; reading
// any other text keeps the default, and a template's own choice gives way to the setting's.
TEST(SettingsInfo, UnpluggedChoiceIsARootAttributeWrittenOnlyForCentre) {
    struct Case {
        const char* file;       // the root as read
        bool centre;            // what it says
        const char* templated;  // the template the setting is saved from
        const char* saved;      // the root written
    };
    // The match is exact, so "Centre" with a capital reads as the default just as "hold" does. The
    // last row is the one where writing the default has to remove something: the template says
    // "centre", the setting does not, and the saved root must have no attribute left.
    const Case cases[] = {
        {"<gxs/>", false, "<gxs/>", "<gxs><scene file=\"show.ssf\"/></gxs>"},
        {"<gxs unplugged=\"centre\"/>", true, "<gxs/>",
         "<gxs unplugged=\"centre\"><scene file=\"show.ssf\"/></gxs>"},
        {"<gxs unplugged=\"hold\"/>", false, "<gxs/>", "<gxs><scene file=\"show.ssf\"/></gxs>"},
        {"<gxs unplugged=\"Centre\"/>", false, "<gxs/>", "<gxs><scene file=\"show.ssf\"/></gxs>"},
        {"<gxs/>", false, "<gxs unplugged=\"centre\"/>", "<gxs><scene file=\"show.ssf\"/></gxs>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + c.templated);
        TempFolder folder;
        testing::ProgramSettings read(folder.write("in.gxs", c.file));
        ASSERT_TRUE(read.Read());
        EXPECT_EQ(read.UnpluggedCentre(), c.centre);
        testing::ProgramSettings saved(folder.write("empty.gxs", c.templated));
        ASSERT_TRUE(saved.Read());
        ASSERT_TRUE(saved.SetSceneFile("show.ssf"));
        // Called even when the choice is the default. Skipping it for false would leave a
        // template's own "centre" in place and break the last row.
        ASSERT_TRUE(saved.SetUnpluggedCentre(read.UnpluggedCentre()));
        ASSERT_TRUE(saved.save(folder.file("out.gxs")));
        EXPECT_EQ(readFile(folder.file("out.gxs")),
                  std::string("<?xml version=\"1.0\"?>\n") + c.saved + "\n");
    }
}

// A MIDI link to one control and shaped links write only the attributes that differ from the
// defaults, after the six, and read back to the same table.
TEST(SettingsInfo, NamedControlsAndShapingRoundTrip) {
    TempFolder folder;
    MappingTable links;
    // The code is what InputKey and MapRecord carry for a control. Zero stands for the whole
    // channel, so the two links on channel 1 below have different keys and can lead to different
    // joints.
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    links.insert(InputKey(0, 0, 1), TargetKey(0, 0, 1));  // the whole channel, as before
    links.insert(InputKey(0, 0, 1, cc21), TargetKey(0, 0, 2));
    links.insert(InputKey(1, 0, 0), TargetKey(0, 0, 3));
    Shaping shaped;
    shaped.invert = true;
    // 0.08 has no exact float value, yet the file must say "0.08" and not a longer expansion. The
    // comparison of shapings at the end needs that short text to read back as the very same float.
    shaped.deadzone = 0.08f;
    shaped.min = -50.0f;
    shaped.max = 50.0f;
    shaped.curve = 2.0f;
    links.setShaping(InputKey(1, 0, 0), shaped);
    Shaping clipped;
    // Only max leaves its default here, so max="12.5" must be the single shaping attribute in that
    // link's map.
    clipped.max = 12.5f;
    links.setShaping(InputKey(0, 0, 1, cc21), clipped);
    // The maps come in key order, not in the order of insertion. The link with a control stands
    // last, after the joystick's, although its type is 0 and the joystick's is 1: in the key's
    // order the control outweighs the type.
    EXPECT_EQ(saveFromTemplate(folder, "<gxs/>", links),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"1\"/>"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"3\" "
              "invert=\"1\" deadzone=\"0.08\" min=\"-50\" max=\"50\" curve=\"2\"/>"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"2\" "
              "control=\"cc21\" max=\"12.5\"/></puppet></gxs>\n");

    testing::ProgramSettings settings(folder.file("out.gxs"));
    ASSERT_TRUE(settings.Read());
    MappingTable restored;
    EXPECT_EQ(settings.RestoreLinks(restored), 3u);
    // Three links restored, and each original key found with its target and shaping, together mean
    // that the restored table holds the same links and no others.
    for (const auto& [key, target] : links) {
        ASSERT_NE(restored.find(key), restored.end()) << key.key;
        EXPECT_EQ(restored.find(key)->second, target);
        EXPECT_EQ(restored.shaping(key), links.shaping(key)) << key.key;
    }
}

// A target armed for overdubs keeps its mode in its maps' optional "arm" attribute; a target
// that is not armed writes none, so a setting without arms is saved as before.
TEST(SettingsInfo, ArmsAreKeptInTheirMapsAndReadBack) {
    TempFolder folder;
    MappingTable links;
    links.insert(InputKey(0, 0, 1), TargetKey(0, 0, 1));
    links.insert(InputKey(0, 0, 2), TargetKey(0, 0, 2));
    links.insert(InputKey(1, 0, 0), TargetKey(0, 0, 3));
    testing::ProgramSettings settings(folder.write("empty.gxs", "<gxs/>"));
    ASSERT_TRUE(settings.Read());
    // The empty braces pass no naming, so no port is written. The arming function is asked by
    // target, not by controller: it answers "touch" for joint 1, "replace" for joint 3 and an
    // empty text for joint 2, whose map must then carry no arm attribute.
    ASSERT_TRUE(settings.AddLinks(links, {}, [](const TargetKey& target) {
        return target.c == 1 ? "touch" : target.c == 3 ? "replace" : "";
    }));
    ASSERT_TRUE(settings.save(folder.file("out.gxs")));
    EXPECT_EQ(readFile(folder.file("out.gxs")),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"1\" "
              "arm=\"touch\"/>"
              "<map type=\"0\" num=\"0\" channel=\"2\" action=\"0\" object=\"0\" joint=\"2\"/>"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"0\" object=\"0\" joint=\"3\" "
              "arm=\"replace\"/></puppet></gxs>\n");

    testing::ProgramSettings read(folder.file("out.gxs"));
    ASSERT_TRUE(read.Read());
    const std::vector<MapRecord> armed = read.ArmedMaps();
    // Joint 2's map is left out because its arm is empty. The other two come in file order, so
    // joint 1 precedes joint 3.
    ASSERT_EQ(armed.size(), 2u);
    EXPECT_EQ(armed[0].joint, 1);
    EXPECT_EQ(armed[0].arm, "touch");
    EXPECT_EQ(armed[1].joint, 3);
    EXPECT_EQ(armed[1].arm, "replace");
    MappingTable restored;
    // Arms do not decide what is restored. All three maps give a link, the unarmed one included.
    EXPECT_EQ(read.RestoreLinks(restored), 3u);
}

// A MIDI link's port name is written only where the naming gives one (never for another
// controller), and on reading gives the map the number its port has now; without a numbering, or
// for a map without a name, the stored number counts as it always did.
TEST(SettingsInfo, PortNamesAreWrittenWhereGivenAndRenumberTheirMapsOnReading) {
    TempFolder folder;
    MappingTable links;
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    links.insert(InputKey(0, 0, 1), TargetKey(0, 0, 1));        // port 0, not tied to a name
    links.insert(InputKey(0, 1, 2, cc21), TargetKey(0, 0, 2));  // port 1: "keys & pads"
    links.insert(InputKey(1, 1, 0), TargetKey(0, 0, 3));        // joystick 1: never named
    testing::ProgramSettings saved(folder.write("empty.gxs", "<gxs/>"));
    ASSERT_TRUE(saved.Read());
    // The naming answers for every key numbered 1, joystick 1 among them. That the joystick's map
    // still has no port in the expected text shows that the kind of controller decides whether a
    // name is stored, not the naming function alone.
    ASSERT_TRUE(saved.AddLinks(links, [](const InputKey& key) {
        return key.id() == 1 ? std::string("keys & pads:out") : std::string();
    }));
    ASSERT_TRUE(saved.save(folder.file("out.gxs")));
    EXPECT_EQ(readFile(folder.file("out.gxs")),
              "<?xml version=\"1.0\"?>\n"
              "<gxs><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"1\"/>"
              "<map type=\"1\" num=\"1\" channel=\"0\" action=\"0\" object=\"0\" joint=\"3\"/>"
              "<map type=\"0\" num=\"1\" channel=\"2\" action=\"0\" object=\"0\" joint=\"2\" "
              "control=\"cc21\" port=\"keys &amp; pads:out\"/></puppet></gxs>\n");

    testing::ProgramSettings settings(folder.file("out.gxs"));
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(mapsOf(settings, 0).at(2).port, "keys & pads:out");
    MappingTable asStored;
    // With no numbering given, the stored name has no effect and the link comes back under its
    // saved number, 1.
    EXPECT_EQ(settings.RestoreLinks(asStored), 3u);
    EXPECT_NE(asStored.find(InputKey(0, 1, 2, cc21)), asStored.end());
    // The keys are port 0 now.
    MappingTable renumbered;
    std::vector<std::string> asked;
    // The numbering plays the part of a system where the named port has moved from 1 to 0. It must
    // be asked about the one named map and about neither of the others, so a map without a name
    // keeps its stored number whatever the function would say.
    EXPECT_EQ(settings.RestoreLinks(renumbered,
                                    [&](const MapRecord& map) {
                                        asked.push_back(map.port);
                                        return map.port == "keys & pads:out" ? uint16_t{0}
                                                                             : map.num;
                                    }),
              3u);
    EXPECT_EQ(asked, std::vector<std::string>{"keys & pads:out"}) << "only named maps are asked";
    EXPECT_EQ(renumbered.find(InputKey(0, 0, 2, cc21))->second, TargetKey(0, 0, 2));
    EXPECT_EQ(renumbered.find(InputKey(0, 0, 1))->second, TargetKey(0, 0, 1));

    // A name on another controller is not read; a long one is cut at a character boundary.
    const std::string longName = std::string(254, 'x') + "\xC3\xA9";
    // The long name is 254 bytes plus a two-byte character, 256 in all, one more than
    // kPortNameWidth allows. A plain cut at 255 would keep half of that character, so the whole of
    // it goes and 254 bytes remain.
    testing::ProgramSettings other(folder.write(
        "in.gxs", R"(<gxs><puppet id="0"><map type="1" num="0" channel="0" action="0" )"
                  R"(object="0" joint="1" port="pad"/><map type="0" num="0" channel="1" )"
                  R"(action="0" object="0" joint="2" port=")" +
                      longName + R"("/></puppet></gxs>)"));
    ASSERT_TRUE(other.Read());
    EXPECT_EQ(mapsOf(other, 0).at(0).port, "");
    EXPECT_EQ(mapsOf(other, 0).at(1).port, std::string(254, 'x'));
}

// An optional attribute that cannot be used is left at its default and the link is kept, as a
// reader that does not know the attribute keeps it; a control names a MIDI control only. It is
// noted with its map, so the user can be told.
TEST(SettingsInfo, UnusableOptionalAttributesAreLeftAtTheirDefaults) {
    // The six required attributes, valid as they stand, so whatever a row reports comes from its
    // extra attribute alone. Type 0 is the MIDI kind, which may carry a control.
    const std::string six = R"(type="0" num="0" channel="3" action="0" object="0" joint="1")";
    struct Case {
        const char* extra;
        uint16_t control;
        Shaping shaping;
        const char* noted;  // the shaping problem noted; empty for none
    };
    Shaping inverted;
    inverted.invert = true;
    // The rows with invert="1" show that a refused attribute does not take its neighbours with it.
    // "note" is refused because it lacks its number, while "pressure" and "bend" stand alone and
    // give a code with number 0. invert="yes" is simply not an inversion and is not noted. The
    // limits are exclusive at 1 for a dead zone and at 0 for a curve, and a curve may not exceed
    // 10.
    const Case cases[] = {
        {R"( control="cc128")", 0, {}, R"(control="cc128" is not a MIDI control)"},
        {R"( control="CC21")", 0, {}, R"(control="CC21" is not a MIDI control)"},
        {R"( control="note")", 0, {}, R"(control="note" is not a MIDI control)"},
        {R"( control="pressure")", MidiControl{MidiControl::Kind::pressure, 0}.code(), {}, ""},
        {R"( control="bend" invert="yes")", MidiControl{MidiControl::Kind::bend, 0}.code(), {}, ""},
        // the whole range cannot be dead
        {R"( invert="1" deadzone="1")", 0, inverted,
         R"(deadzone="1" is not between 0 and 1 (1 excluded))"},
        {R"( deadzone="-0.1")", 0, {}, R"(deadzone="-0.1" is not between 0 and 1 (1 excluded))"},
        {R"( invert="1" curve="0")", 0, inverted, R"(curve="0" is not a positive number)"},
        {R"( curve="-2")", 0, {}, R"(curve="-2" is not a positive number)"},
        {R"( curve="nan")", 0, {}, R"(curve="nan" is not a positive number)"},
        {R"( curve="inf")", 0, {}, R"(curve="inf" is not a positive number)"},
        {R"( curve="11")", 0, {}, R"(curve="11" is above 10)"},
        {R"( invert="1" min="nan")", 0, inverted, R"(min="nan" is not a finite number)"},
        {R"( max="-inf")", 0, {}, R"(max="-inf" is not a finite number)"},
        {R"( invert="1" max="12x")", 0, inverted, R"(max="12x" is not a number)"},
        {R"( invert="1" min="-40000")", 0, inverted, R"(min="-40000" is outside -32768 to 32767)"},
        {R"( curve="2" min="-50")", 0,
         [] {
             Shaping s;
             s.curve = 2.0f;
             s.min = -50.0f;
             return s;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TempFolder folder;
        testing::ProgramSettings settings(folder.write(
            "in.gxs", "<gxs><puppet id=\"0\"><map " + six + c.extra + "/></puppet></gxs>"));
        ASSERT_TRUE(settings.Read());
        const auto maps = mapsOf(settings, 0);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(maps[0].control, c.control);
        EXPECT_EQ(maps[0].shaping, c.shaping);
        // Every noted problem is joined into one text, so a row fails if a second problem turns up
        // as well as if the expected one is absent or worded differently.
        std::string noted;
        for (const ShapingProblem& problem : settings.ShapingProblems())
            noted += problem.attribute + "=\"" + problem.text + "\" " + problem.why;
        EXPECT_EQ(noted, c.noted);
    }
    // Problems name their map by its place in the file, loose maps included, and a second
    // reading does not say them twice.
    TempFolder several;
    // The file holds three maps: a plain one, one with curve="0", and one directly under the root
    // with two bad attributes. A bad attribute does not stop the reading of the rest, so map 3 is
    // noted twice.
    testing::ProgramSettings numbered(
        several.write("in.gxs", "<gxs><puppet id=\"0\"><map " + six + "/><map " + six +
                                    R"( curve="0"/></puppet><map )" + six +
                                    R"( deadzone="2" max="nan"/></gxs>)"));
    ASSERT_TRUE(numbered.Read());
    // Each reading has to start its map count and its list of problems afresh. If the count ran
    // on, the second reading would call these maps 4 to 6 and report places 5 and 6, and if the
    // list were kept, each problem would come twice.
    ASSERT_TRUE(numbered.Read());
    std::vector<std::pair<int, std::string>> places;
    for (const ShapingProblem& problem : numbered.ShapingProblems())
        places.emplace_back(problem.map, problem.attribute);
    EXPECT_EQ(places, (std::vector<std::pair<int, std::string>>{
                          {2, "curve"}, {3, "deadzone"}, {3, "max"}}));
    TempFolder folder;
    testing::ProgramSettings joystick(folder.write(
        "in.gxs", R"(<gxs><puppet id="0"><map type="1" num="0" channel="0" action="0" )"
                  R"(object="0" joint="1" control="cc1"/></puppet></gxs>)"));
    ASSERT_TRUE(joystick.Read());
    EXPECT_EQ(mapsOf(joystick, 0).at(0).control, 0u) << "a joystick axis has no MIDI control";
}

// Filing in ascending key order meets channel 9 of type 0 first. Its object is 1, so buckets 0 and
// 1 are added. The joystick's axis 2 then joins bucket 1, and axis 5 with object 3 brings buckets
// 2 and 3. Buckets 0 and 2 exist merely to keep position and id equal.
TEST(SettingsInfo, SavedBucketsRunFromZeroToTheLargestObjectInKeyOrder) {
    TempFolder folder;
    MappingTable links;
    links.insert(InputKey(1, 0, 5), TargetKey(6, 3, 0));  // camera view 3
    links.insert(InputKey(1, 0, 2), TargetKey(0, 1, 4));
    links.insert(InputKey(0, 0, 9), TargetKey(1, 1, 2));  // same object: same bucket, key order
    const std::string text = saveFromTemplate(folder, "<gxs></gxs>", links);
    EXPECT_NE(
        text.find("<puppet id=\"0\"/><puppet id=\"1\"><map type=\"0\" num=\"0\" channel=\"9\""),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<puppet id=\"2\"/><puppet id=\"3\"><map type=\"1\""), std::string::npos)
        << text;

    testing::ProgramSettings settings(folder.file("out.gxs"));
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(puppetIdsOf(settings), (std::vector<uint16_t>{0, 1, 2, 3}));
    // Zero, not -1: the empty bucket was written to the file and is read back as a bucket.
    EXPECT_EQ(settings.NumMaps(0), 0);
    EXPECT_EQ(mapsOf(settings, 1),
              (std::vector<MapRecord>{{0, 0, 9, 1, 1, 2}, {1, 0, 2, 0, 1, 4}}));
    EXPECT_EQ(settings.NumMaps(2), 0);
    EXPECT_EQ(mapsOf(settings, 3), (std::vector<MapRecord>{{1, 0, 5, 6, 3, 0}}));
}

// Negative numbers pass through unsigned text. The type is kept in one byte, so -1 is written as
// 255, while a target number has 16 bits, so -1 is written as 65535. Both must come back as the
// same key and target.
TEST(SettingsInfo, NothingLinkIsWrittenAsType255AndRestoredToTheSameKey) {
    TempFolder folder;
    const InputKey nothing(-1, 0, 0);
    MappingTable links;
    links.insert(nothing, TargetKey(5, 0, 0));
    links.insert(InputKey(2, 0, 57), TargetKey(2, 0, -1));  // a target number of -1
    const std::string text = saveFromTemplate(folder, "<gxs/>", links);
    EXPECT_NE(text.find(R"(<map type="255" num="0" channel="0" action="5" object="0" joint="0"/>)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(joint="65535")"), std::string::npos) << text;

    testing::ProgramSettings settings(folder.file("out.gxs"));
    ASSERT_TRUE(settings.Read());
    MappingTable restored;
    EXPECT_EQ(settings.RestoreLinks(restored), 2u);
    ASSERT_NE(restored.find(nothing), restored.end());
    // The type fills the third byte of the key, and the zero number and channel leave the lower
    // two bytes empty: 255 shifted up by 16 bits is 0xFF0000.
    EXPECT_EQ(nothing.key, 0xFF0000u);
    EXPECT_EQ(restored.find(nothing)->second, TargetKey(5, 0, 0));
    EXPECT_EQ(restored.find(InputKey(2, 0, 57))->second, TargetKey(2, 0, -1));
}

// As unsigned 16-bit numbers, -1 is 65535 and -2 is 65534. Filling buckets by position up to those
// would write tens of thousands of empty elements, so such links wait until the others are filed.
// Links with different actions share a bucket when their object is the same, as the sound and the
// camera here do.
TEST(SettingsInfo, LinksToANegativeObjectGetOneBucketOfTheirOwnAfterTheOthers) {
    TempFolder folder;
    MappingTable links;
    links.insert(InputKey(1, 0, 0), TargetKey(5, -1, 0));  // a sound whose id is -1
    links.insert(InputKey(1, 0, 1), TargetKey(0, 1, 2));
    links.insert(InputKey(1, 0, 2), TargetKey(6, -1, 0));  // a camera whose id is 65535
    links.insert(InputKey(1, 0, 3), TargetKey(5, -2, 0));
    const std::string text = saveFromTemplate(folder, "<gxs/>", links);
    // Not 65536 buckets: 0 and 1 as ever, then one bucket per negative object, ascending.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\n"
              "<gxs><scene file=\"show.ssf\"/><puppet id=\"0\"/><puppet id=\"1\">"
              "<map type=\"1\" num=\"0\" channel=\"1\" action=\"0\" object=\"1\" joint=\"2\"/>"
              "</puppet><puppet id=\"65534\">"
              "<map type=\"1\" num=\"0\" channel=\"3\" action=\"5\" object=\"65534\" "
              "joint=\"0\"/></puppet><puppet id=\"65535\">"
              "<map type=\"1\" num=\"0\" channel=\"0\" action=\"5\" object=\"65535\" "
              "joint=\"0\"/>"
              "<map type=\"1\" num=\"0\" channel=\"2\" action=\"6\" object=\"65535\" "
              "joint=\"0\"/></puppet></gxs>\n");

    testing::ProgramSettings settings(folder.file("out.gxs"));
    ASSERT_TRUE(settings.Read());
    // For the last two buckets the id no longer equals the position, as 65534 is found at position
    // 2.
    EXPECT_EQ(puppetIdsOf(settings), (std::vector<uint16_t>{0, 1, 65534, 65535}));
    MappingTable restored;
    EXPECT_EQ(settings.RestoreLinks(restored), 4u);
    // With four iterators std::equal also compares the lengths, so an extra or lost link fails
    // too. Restoring in bucket order rather than key order makes no difference, because the table
    // sorts by key.
    EXPECT_TRUE(std::equal(restored.begin(), restored.end(), links.begin(), links.end()));
}

// A bucket's position comes from its place in the file and its id is only a label, so id 7 is at
// position 0 and id 2 at position 1. Reading neither sorts them nor fills the gaps.
TEST(SettingsInfo, ReadsBucketsInFileOrderWhateverTheirIds) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("ids.gxs", R"(<gxs>
        <scene file="show.ssf"/>
        <puppet id="7"><map type="1" num="0" channel="1" action="0" object="7" joint="0"/></puppet>
        <puppet id="2"><map type="1" num="0" channel="2" action="0" object="2" joint="1"/></puppet>
    </gxs>)"));
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(puppetIdsOf(settings), (std::vector<uint16_t>{7, 2}));
    MappingTable restored;
    EXPECT_EQ(settings.RestoreLinks(restored), 2u);
    EXPECT_EQ(restored.find(InputKey(1, 0, 1))->second, TargetKey(0, 7, 0));
    EXPECT_EQ(restored.find(InputKey(1, 0, 2))->second, TargetKey(0, 2, 1));
}

// Leaves out one of the six required attributes in turn and sets the others to 1. No default is
// put in for the absent one: the map is dropped without a message, while the bucket around it
// stays, which is why NumMaps is 0 and not -1.
TEST(SettingsInfo, MapWithoutAnAttributeRestoresNothingAndSaysNothing) {
    for (const char* missing : {"type", "num", "channel", "action", "object", "joint"}) {
        TempFolder folder;
        std::string map = "<map";
        for (const char* name : {"type", "num", "channel", "action", "object", "joint"}) {
            if (std::string(name) != missing)
                map += std::string(" ") + name + "=\"1\"";
        }
        testing::ProgramSettings settings(
            folder.write("m.gxs", "<gxs><puppet id=\"0\">" + map + "/></puppet></gxs>"));
        EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(settings.Read()); }), "") << missing;
        EXPECT_EQ(settings.NumMaps(0), 0) << missing;
        MappingTable restored;
        EXPECT_EQ(settings.RestoreLinks(restored), 0u) << missing;
        EXPECT_TRUE(restored.empty()) << missing;
    }
}

// A number that does not fit its field would wrap into another controller or target: the map is
// skipped and named; every number in range reads as before.
TEST(SettingsInfo, MapWithANumberOutOfRangeIsSkippedAndNamed) {
    struct Case {
        const char* attributes;
        const char* said;  // empty: the map reads
        MapRecord read;
    };
    // Type, number and channel go up to 255, and the target's numbers from -32768 to 65535, the
    // upper half reading as negative: action 65535 becomes -1. Beyond that a value could turn into
    // a valid one, as 4294967297 is 1 in 32 bits and type 256 is 0 in a byte. The last rows show
    // what is accepted: type -1, held as 65535, a leading space or plus sign, and a text that is
    // no number, which reads as 0.
    const Case cases[] = {
        {R"(type="99999999999" num="0" channel="0" action="0" object="0" joint="1")",
         R"(type="99999999999")",
         {}},
        {R"(type="256" num="0" channel="0" action="0" object="0" joint="1")", R"(type="256")", {}},
        {R"(type="1" num="-2" channel="0" action="0" object="0" joint="1")", R"(num="-2")", {}},
        {R"(type="1" num="0" channel="300" action="0" object="0" joint="1")",
         R"(channel="300")",
         {}},
        {R"(type="1" num="0" channel="0" action="65536" object="0" joint="1")",
         R"(action="65536")",
         {}},
        {R"(type="1" num="0" channel="0" action="0" object="-32769" joint="1")",
         R"(object="-32769")",
         {}},
        {R"(type="1" num="0" channel="0" action="0" object="0" joint="4294967297")",
         R"(joint="4294967297")",
         {}},
        {R"(type="255" num="255" channel="255" action="65535" object="-32768" joint="0")",
         "",
         {255, 255, 255, -1, -32768, 0}},
        {R"(type="-1" num="0" channel="0" action="0" object="2" joint="3")",
         "",
         {65535, 0, 0, 0, 2, 3}},
        {R"(type="0" num="0" channel="1" action="x" object=" 7" joint="+3")",
         "",
         {0, 0, 1, 0, 7, 3}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // The line break before the map puts it on the file's second line, so the message can be
        // checked for the right place as well as for the attribute.
        testing::ProgramSettings settings(folder.write(
            "m.gxs",
            std::string("<gxs><puppet id=\"0\">\n<map ") + c.attributes + "/></puppet></gxs>"));
        const std::string said = stdoutOf([&] { EXPECT_TRUE(settings.Read()); });
        if (*c.said == '\0') {
            EXPECT_EQ(said, "") << c.attributes;
            EXPECT_EQ(mapsOf(settings, 0), std::vector<MapRecord>{c.read}) << c.attributes;
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_NE(said.find("line 2"), std::string::npos) << said;
            EXPECT_EQ(settings.NumMaps(0), 0) << c.attributes;
        }
    }
}

// The table holds one target for each controller, and the map that comes first in the file wins,
// joint 3 over joint 4. RestoreLinks counts insertions, so it returns 1 for two maps.
TEST(SettingsInfo, SameControllerTwiceRestoresTheFirstAndSavesOnlyIt) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("twice.gxs", R"(<gxs><puppet id="0">
        <map type="1" num="0" channel="0" action="0" object="0" joint="3"/>
        <map type="1" num="0" channel="0" action="0" object="0" joint="4"/>
    </puppet></gxs>)"));
    ASSERT_TRUE(settings.Read());
    MappingTable links;
    EXPECT_EQ(settings.RestoreLinks(links), 1u);
    EXPECT_EQ(links.find(InputKey(1, 0, 0))->second, TargetKey(0, 0, 3));

    // Saving starts from the table and a new template, not from the document that was read, so the
    // second map has no way into the new file.
    const std::string text = saveFromTemplate(folder, "<gxs/>", links);
    EXPECT_NE(text.find(R"(joint="3")"), std::string::npos);
    EXPECT_EQ(text.find(R"(joint="4")"), std::string::npos);
}

// The channels number the maps so that each can be traced. 1 comes before any bucket and is
// dropped, 2 and 3 land in the bucket with id 4, 4 is loose, 5 goes to the bucket with id 5, and 6
// sits one level too deep to be seen. An element without an id opens no bucket.
TEST(SettingsInfo, MapsFollowThePuppetElementBeforeThemWhenIdIsMissing) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("noid.gxs", R"(<gxs>
        <puppet><map type="1" num="0" channel="1" action="0" object="0" joint="0"/></puppet>
        <puppet id="4"><map type="1" num="0" channel="2" action="0" object="0" joint="0"/></puppet>
        <puppet><map type="1" num="0" channel="3" action="0" object="0" joint="0"/></puppet>
        <map type="1" num="0" channel="4" action="0" object="0" joint="0"/>
        <puppet id="5"><other/><map type="1" num="0" channel="5" action="0" object="0" joint="0"/>
          <group><map type="1" num="0" channel="6" action="0" object="0" joint="0"/></group>
        </puppet>
    </gxs>)"));
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(puppetIdsOf(settings), (std::vector<uint16_t>{4, 5}));
    // Bucket 4 holds its own map and the one of the id-less element after it; the map before any
    // bucket is dropped, the nested one is not seen.
    ASSERT_EQ(settings.NumMaps(0), 2);
    EXPECT_EQ(mapsOf(settings, 0)[1].channel, 3);
    EXPECT_EQ(mapsOf(settings, 1), (std::vector<MapRecord>{{1, 0, 5, 0, 0, 0}}));
    // A map directly under the root is kept apart and never restored.
    ASSERT_EQ(settings.LooseMaps().size(), 1u);
    EXPECT_EQ(settings.LooseMaps()[0].channel, 4);
    MappingTable restored;
    // Channels 2, 3 and 5 are the three restored.
    EXPECT_EQ(settings.RestoreLinks(restored), 3u);
    EXPECT_EQ(restored.find(InputKey(1, 0, 4)), restored.end());
}

// XML names are case-sensitive, so GXS is not the gxs root. A failed reading leaves no scene name,
// no buckets and no document, even though the file parses and has a scene element.
TEST(SettingsInfo, RejectsARootOtherThanGxs) {
    TempFolder folder;
    testing::ProgramSettings settings(
        folder.write("upper.gxs", R"(<GXS><scene file="show.ssf"/></GXS>)"));
    // Starts as true so that the later check can pass only if Read itself returned false.
    bool read = true;
    EXPECT_EQ(stdoutOf([&] { read = settings.Read(); }), "Document is invalid!\n");
    EXPECT_FALSE(read);
    EXPECT_EQ(settings.GetSceneFile(), "");
    EXPECT_EQ(settings.NumPuppets(), 0);
    // With no document nothing can be changed or saved.
    EXPECT_FALSE(settings.SetSceneFile("show.ssf"));
    EXPECT_FALSE(settings.save(folder.file("never.gxs")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("never.gxs")));
}

// Setting the name changes one attribute in place. The second scene element, the mode attribute
// beside the name and the unrelated note must all come through the save untouched.
TEST(SettingsInfo, SceneFileGoesIntoTheFirstSceneElementOfTheTemplate) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write(
        "empty.gxs",
        R"(<gxs><note keep="yes"/><scene file="old.ssf" mode="x"/><scene file="b"/></gxs>)"));
    ASSERT_TRUE(settings.Read());
    EXPECT_EQ(settings.GetSceneFile(), "old.ssf");  // the first scene element counts
    ASSERT_TRUE(settings.SetSceneFile("a & <b>.ssf"));
    ASSERT_TRUE(settings.save(folder.file("out.gxs")));
    // Everything of the template stays; the name is escaped in the file.
    EXPECT_EQ(
        readFile(folder.file("out.gxs")),
        "<?xml version=\"1.0\"?>\n<gxs><note keep=\"yes\"/><scene file=\"a &amp; &lt;b&gt;.ssf\" "
        "mode=\"x\"/><scene file=\"b\"/></gxs>\n");
    // Reading the file again undoes the escaping, so a name with markup characters comes back
    // exactly as it was set.
    testing::ProgramSettings again(folder.file("out.gxs"));
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(again.GetSceneFile(), "a & <b>.ssf");
}

// The name has 254 plain bytes, a two-byte character and a four-byte ending, 260 in all. Byte 255
// is the first half of that character, so the cut moves back to 254 and the ending is lost with
// the rest.
TEST(SettingsInfo, SceneFileNameIsCutTo255BytesAtACharacterBoundary) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("empty.gxs", "<gxs/>"));
    ASSERT_TRUE(settings.Read());
    const std::string name = std::string(254, 'n') + "\xC3\xA9.ssf";
    ASSERT_TRUE(settings.SetSceneFile(name));
    EXPECT_EQ(settings.GetSceneFile(), std::string(254, 'n'));
}

// There is one bucket with one map, so 0 is the only valid position, and -1 and 1 are the nearest
// wrong ones on either side.
TEST(SettingsInfo, OutOfRangePositionsFailAndLeaveTheOutputAlone) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("r.gxs", R"(<gxs><puppet id="3">
        <map type="1" num="2" channel="1" action="0" object="3" joint="0"/></puppet></gxs>)"));
    ASSERT_TRUE(settings.Read());
    // The 77 and the nines are values the file does not contain, so any write to the outputs by a
    // failing call would show.
    uint16_t id = 77;
    MapRecord map{9, 9, 9, 9, 9, 9};
    for (int position : {-1, 1}) {
        EXPECT_FALSE(settings.GetPuppetId(position, id)) << position;
        EXPECT_EQ(settings.NumMaps(position), -1) << position;
        EXPECT_FALSE(settings.GetMap(position, 0, map)) << position;
        EXPECT_FALSE(settings.GetMap(0, position, map)) << position;
    }
    EXPECT_EQ(id, 77);
    EXPECT_EQ(map, (MapRecord{9, 9, 9, 9, 9, 9}));
    // Bucket 1 is one past the end. AddMap must refuse it rather than create it, and the count
    // after it shows that the record did not slip into bucket 0.
    EXPECT_FALSE(settings.AddMap(MapRecord{}, 1));
    EXPECT_EQ(settings.NumMaps(0), 1);
}

// Here the two numberings disagree. Reading gives position 0 to id 1 and position 1 to id 0, and
// AddMap looks for the element whose id reads as the position. The first record therefore joins
// the bucket at position 0 in memory but is written into the element with id 0, which stands last
// in the file.
TEST(SettingsInfo, AddMapWritesIntoThePuppetElementWhoseIdIsTheBucketPosition) {
    TempFolder folder;
    // The template's puppet elements are buckets too: their ids, not their places, pick the
    // element a map is written into.
    testing::ProgramSettings settings(
        folder.write("empty.gxs", R"(<gxs><puppet/><puppet id="1"/><puppet id="0"/></gxs>)"));
    ASSERT_TRUE(settings.Read());
    ASSERT_EQ(settings.NumPuppets(), 2);  // the id-less element is no bucket
    ASSERT_TRUE(settings.AddMap(MapRecord{1, 0, 1, 0, 0, 0}, 0));
    ASSERT_TRUE(settings.AddMap(MapRecord{1, 0, 2, 0, 1, 0}, 1));
    ASSERT_TRUE(settings.save(folder.file("out.gxs")));
    EXPECT_EQ(readFile(folder.file("out.gxs")),
              "<?xml version=\"1.0\"?>\n<gxs><puppet/><puppet id=\"1\"><map type=\"1\" num=\"0\" "
              "channel=\"2\" action=\"0\" object=\"1\" joint=\"0\"/></puppet><puppet id=\"0\">"
              "<map type=\"1\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" joint=\"0\"/>"
              "</puppet></gxs>\n");
}

// The target exists beforehand with contents and a mode of its own, so the save has to replace it
// rather than create it. The old contents must go completely while the 0640 permissions carry over
// to the new file.
TEST(SettingsInfo, SaveReplacesTheFileWholeAndKeepsItsPermissions) {
    TempFolder folder;
    const std::string target = folder.write("show.gxs", "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    MappingTable links;
    links.insert(InputKey(1, 0, 0), TargetKey(0, 0, 1));
    const std::string text = saveFromTemplate(folder, "<gxs/>", links, "show.gxs");
    // A search from the back limited to position 0 tests whether the text starts with the XML
    // declaration, so nothing of the old contents stands before it.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);

    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name: no half-written old one
    // Nothing is left behind in the folder but the template and the target.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.gxs", "show.gxs"}));
}

// Tries four targets that cannot become a file: one in a folder that does not exist, an existing
// folder, the same folder with a trailing slash, and an empty path. Each must return false, and
// the folder must still be there afterwards with nothing left inside it.
TEST(SettingsInfo, SaveThatCannotWriteFailsAndLeavesNoFile) {
    TempFolder folder;
    testing::ProgramSettings settings(folder.write("empty.gxs", "<gxs/>"));
    ASSERT_TRUE(settings.Read());
    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_FALSE(settings.save(folder.file("missing/out.gxs")));
    EXPECT_FALSE(settings.save(folder.file("taken")));  // a folder is never replaced
    EXPECT_FALSE(settings.save(folder.file("taken/")));
    EXPECT_FALSE(settings.save(""));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("taken")));
}

}  // namespace
}  // namespace gantrix
