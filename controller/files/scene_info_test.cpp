/*
 * Exercises SceneInfo from the outside: a test writes scene text into a TempFolder, hands the path
 * to a SceneInfo, calls Read and then compares what GetHeader and the indexed getters hand back.
 * The scene object holds the parsed lists, so Read has to come before any getter. Console output
 * is part of what is checked, which is why some reads run inside stdoutOf. The cases run from a
 * complete scene through refused documents, partial headers and dropped items to the bounds of
 * indexes and text fields.
 */
#include "controller/files/scene_info.h"

#include <gtest/gtest.h>

#include <string>

#include "controller/files/files_test_support.h"

namespace gantrix {
namespace {

using testing::stdoutOf;
using testing::TempFolder;

// A scene as the file manager writes it, with indentation, a comment and an unknown element added,
// which the controller skips.
const char kScene[] = R"(<?xml version="1.0"?>
<scene world="..\rez\worlds\castle" maincamera="1" nickname="Stage A" server="thespar.local" port="6000">
  <puppet id="0" rgm="..\\rez\\dog.rgm" position="1.0,2.0,3.0" scale="1.0,1.0,1.0" orientation="0.0,90.0,0.0"/>
  <!-- the second puppet -->
  <puppet id="1" rgm="..\\rez\\cat.rgm" position="-1.5,0,2.5e1" scale="2,2,2" orientation="0.0,0.0,0.0"/>
  <lamp id="9"/>
  <sound id="0" name="Bark" type="sound" file="..\\rez\\sounds\\bark.wav"/>
  <sound id="1" name="Hello" type="dialog" file="..\\rez\\sounds\\line"/>
  <camera id="0" name="Wide" position="0.0,10.0,-20.0" orientation="15.0,0.0,0.0"/>
  <camera id="1" name="Close" position="0,1,2" orientation="3,4,5"/>
</scene>
)";

// The checks are EXPECT, so one call reports all three components even when the first differs.
// EXPECT_FLOAT_EQ allows a few units in the last place, which absorbs rounding in the text
// conversion. A failure is reported at these lines, not at the caller's.
void expectVector(const Vector3f& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(SceneInfo, ReadsHeaderAndOneRecordPerItemInFileOrder) {
    TempFolder folder;
    SceneInfo scene(folder.write("castle.ssf", kScene));
    // ASSERT_TRUE inside the lambda leaves only the lambda; the test itself goes on to the next
    // check after a failed read.
    std::string console = stdoutOf([&] { ASSERT_TRUE(scene.Read()); });
    EXPECT_EQ(console, "");

    SceneHeader header;
    ASSERT_TRUE(scene.GetHeader(header));
    // kScene is a raw string, so its world has single backslashes and each pair in this literal
    // stands for one. The rgm and file texts have two in the scene and therefore need four in
    // their literals.
    EXPECT_STREQ(header.world, "..\\rez\\worlds\\castle");
    EXPECT_STREQ(header.maincamera, "1");
    EXPECT_STREQ(header.nickname, "Stage A");
    EXPECT_STREQ(header.server, "thespar.local");
    EXPECT_EQ(header.port, 6000);

    ASSERT_EQ(scene.NumPuppets(), 2u);
    PuppetInfo puppet;
    ASSERT_TRUE(scene.GetPuppet(puppet, 0));
    EXPECT_EQ(puppet.id, 0);
    EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\dog.rgm");  // backslashes stay doubled
    expectVector(puppet.position, 1, 2, 3);
    expectVector(puppet.orientation, 0, 90, 0);
    ASSERT_TRUE(scene.GetPuppet(puppet, 1));
    EXPECT_EQ(puppet.id, 1);
    EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\cat.rgm");
    // The three components are written "-1.5,0,2.5e1": a sign, a whole number without a point and
    // an exponent all convert, the last to 25.
    expectVector(puppet.position, -1.5f, 0, 25);
    expectVector(puppet.scale, 2, 2, 2);

    ASSERT_EQ(scene.NumSounds(), 2u);
    SoundInfo sound;
    ASSERT_TRUE(scene.GetSound(sound, 0));
    EXPECT_EQ(sound.id, 0);
    EXPECT_EQ(sound.kind, SoundInfo::kSound);
    EXPECT_STREQ(sound.name, "Bark");
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\bark.wav");
    ASSERT_TRUE(scene.GetSound(sound, 1));
    EXPECT_EQ(sound.kind, SoundInfo::kDialog);
    // The dialog's file has no extension in the scene, and none is added on reading.
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\line");

    ASSERT_EQ(scene.NumCameras(), 2u);
    CameraInfo camera;
    ASSERT_TRUE(scene.GetCamera(camera, 0));
    EXPECT_EQ(camera.id, 0);
    EXPECT_STREQ(camera.name, "Wide");
    expectVector(camera.position, 0, 10, -20);
    expectVector(camera.orientation, 15, 0, 0);
    ASSERT_TRUE(scene.GetCamera(camera, 1));
    EXPECT_STREQ(camera.name, "Close");
}

TEST(SceneInfo, RejectsAnyRootNameButSceneWithTheConsoleText) {
    // Two names differ from "scene" only in case and "scenes" only by a trailing letter, so
    // neither a comparison that ignores case nor one of the first five letters would pass.
    for (const char* root : {"Scene", "SCENE", "rgm", "scenes"}) {
        TempFolder folder;
        const std::string text = std::string("<") + root +
                                 R"( world="w"><puppet id="0" rgm="r" position="0,0,0" )"
                                 R"(scale="1,1,1" orientation="0,0,0"/></)" +
                                 root + ">";
        SceneInfo scene(folder.write("wrong.ssf", text));
        // Starts as true so that the false expected below can only come from Read.
        bool read = true;
        EXPECT_EQ(stdoutOf([&] { read = scene.Read(); }), "Document is invalid!\n") << root;
        EXPECT_FALSE(read) << root;
        // The XML is well formed and holds a complete puppet, yet a refused root leaves neither a
        // document nor records behind.
        EXPECT_FALSE(scene.hasDocument()) << root;
        EXPECT_EQ(scene.NumPuppets(), 0u) << root;
        SceneHeader header;
        scene.GetHeader(header);
        EXPECT_STREQ(header.world, "") << root;
    }
}

TEST(SceneInfo, MissingOrMalformedFileGivesTheParserText) {
    TempFolder folder;
    // The list is built before the first pass, so both files exist by then, while file() is used
    // for a path at which nothing is written.
    for (const std::string& path : {folder.file("absent.ssf"),
                                    folder.write("broken.ssf", "<scene world='w'><puppet></scene>"),
                                    folder.write("empty.ssf", "")}) {
        SceneInfo scene(path);
        bool read = true;
        EXPECT_EQ(stdoutOf([&] { read = scene.Read(); }), "Could no create parser instance!\n")
            << path;
        EXPECT_FALSE(read);
        EXPECT_FALSE(scene.hasDocument());
    }
}

TEST(SceneInfo, HeaderStopsAtItsFirstAbsentAttribute) {
    TempFolder folder;
    // No maincamera: nickname, server and port are not read although present.
    SceneInfo scene(folder.write(
        "s.ssf", R"(<scene world="w" nickname="n" server="h" port="6000"><camera id="4" )"
                 R"(name="c" position="0,0,0" orientation="0,0,0"/></scene>)"));
    ASSERT_TRUE(scene.Read());
    SceneHeader header;
    scene.GetHeader(header);
    // The world precedes the missing maincamera and is kept; a header that ends early does not
    // make Read fail.
    EXPECT_STREQ(header.world, "w");
    EXPECT_STREQ(header.maincamera, "");
    EXPECT_STREQ(header.nickname, "");
    EXPECT_STREQ(header.server, "");
    EXPECT_EQ(header.port, 0);
    EXPECT_EQ(scene.NumCameras(), 1u);  // the items are read all the same
}

// The leading decimal number is the port; one outside 1 to 65535 is refused (no port, and a
// reason naming the scene and the text) rather than cut to 16 bits, which would send the show to
// another port.
TEST(SceneInfo, PortIsTheLeadingDecimalNumberAndOneOutOfRangeIsRefused) {
    // A port of 0 alone does not show a refusal: "", "0" and "abc" end at 0 without a reason,
    // "65536" and "-1" end at 0 with one. Hence the separate flag.
    struct Case {
        const char* port;
        uint16_t expected;
        bool refused;
    };
    // Cut to 16 bits, 99999 would become 34463 and -1 would become 65535, both usable ports. The
    // last case does not even fit in 32 bits, so it also covers overflow during conversion.
    for (const Case& c :
         {Case{"6000x", 6000, false}, Case{"", 0, false}, Case{"0", 0, false},
          Case{" 8080", 8080, false}, Case{"abc", 0, false}, Case{"65535", 65535, false},
          Case{"1", 1, false}, Case{"65536", 0, true}, Case{"99999", 0, true}, Case{"-1", 0, true},
          Case{"99999999999", 0, true}}) {
        TempFolder folder;
        // The four attributes before the port are present but empty. Leaving one out would stop
        // the header there and the port would never be read.
        const std::string path = folder.write(
            "p.ssf", std::string(R"(<scene world="" maincamera="" nickname="" server="" port=")") +
                         c.port + "\"/>");
        SceneInfo scene(path);
        ASSERT_TRUE(scene.Read());
        SceneHeader header;
        scene.GetHeader(header);
        EXPECT_EQ(header.port, c.expected) << "port \"" << c.port << "\"";
        const std::string refusal = scene.portRefusal();
        if (c.refused) {
            EXPECT_EQ(refusal, "the scene " + path + " names the port \"" + c.port +
                                   "\", which is not a port (1 to 65535); its server is refused");
        } else {
            EXPECT_EQ(refusal, "") << "port \"" << c.port << "\"";
        }
    }
}

// Which puppets survive when one has the given scale text: the ids of the records, in order.
std::vector<int> puppetIdsWithMiddleScale(const std::string& scale) {
    TempFolder folder;
    // The fragment begins with the quote that closes the id and ends inside the opened scale
    // value, so an id goes in front of it and a scale text behind it.
    const std::string puppet = R"(" position="0,0,0" orientation="0,0,0" rgm="p.rgm" scale=")";
    SceneInfo scene(folder.write("v.ssf", "<scene world=\"w\"><puppet id=\"0" + puppet +
                                              "1,1,1\"/><puppet id=\"1" + puppet + scale +
                                              "\"/><puppet id=\"2" + puppet + "3,3,3\"/></scene>"));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_TRUE(scene.Read());
    std::vector<int> ids;
    PuppetInfo record;
    // GetPuppet returns false at the first index past the end, which ends the loop; after a failed
    // read the result is empty.
    for (size_t i = 0; scene.GetPuppet(record, i); ++i) ids.push_back(record.id);
    return ids;
}

// With the scale "a,b,c" the ids are 0 and 2: the puppet with id 2 is now at index 1, so an index
// must not be taken for an id.
TEST(SceneInfo, PuppetWithABadVectorIsDroppedAndLaterPuppetsMoveUp) {
    struct Case {
        const char* scale;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"2,2,2", {0, 1, 2}},   {"2, 2, 2", {0, 1, 2}},  // blank after a comma converts
        {"2,2,2,9", {0, 1, 2}},                          // a fourth component is ignored
        {"2 ,2,2", {0, 2}},                              // blank before a comma does not
        {",1.0,1.0", {0, 2}},   {"1.0,,1.0", {0, 2}},   {"a,b,c", {0, 2}},
        {"1.0,1.0", {0, 2}},    {"", {0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(puppetIdsWithMiddleScale(c.scale), c.ids) << "scale \"" << c.scale << "\"";
    }
}

TEST(SceneInfo, ItemMissingAnAttributeIsDroppedSilently) {
    TempFolder folder;
    // Each kind has three elements and only the middle or last one is complete. As an incomplete
    // one comes before it, the complete one must move up to index 0 to be found below.
    SceneInfo scene(folder.write("m.ssf", R"(<scene world="w">
        <sound id="0" name="no type" file="f"/>
        <sound id="1" type="sound" name="kept" file="f"/>
        <sound id="2" type="sound" name="no file"/>
        <camera id="0" position="0,0,0" orientation="0,0,0"/>
        <camera id="1" name="kept" position="0,0,0" orientation="0,0,0"/>
        <camera id="2" name="no orientation" position="0,0,0"/>
        <puppet rgm="no id" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>
        <puppet id="5" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>
        <puppet id="6" rgm="kept" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>
    </scene>)"));
    std::string console = stdoutOf([&] { EXPECT_TRUE(scene.Read()); });
    EXPECT_EQ(console, "");
    SoundInfo sound;
    CameraInfo camera;
    PuppetInfo puppet;
    ASSERT_EQ(scene.NumSounds(), 1u);
    scene.GetSound(sound, 0);
    EXPECT_STREQ(sound.name, "kept");
    ASSERT_EQ(scene.NumCameras(), 1u);
    scene.GetCamera(camera, 0);
    EXPECT_STREQ(camera.name, "kept");
    ASSERT_EQ(scene.NumPuppets(), 1u);
    scene.GetPuppet(puppet, 0);
    EXPECT_STREQ(puppet.rgm, "kept");
}

TEST(SceneInfo, SoundOfAnotherTypeIsKeptWithoutAKnownKind) {
    TempFolder folder;
    SceneInfo scene(folder.write(
        "t.ssf", R"(<scene world="w"><sound id="0" type="Sound" name="n" file="f"/></scene>)"));
    ASSERT_TRUE(scene.Read());
    SoundInfo sound;
    // An unknown type text differs from an absent type attribute: the first keeps the record, the
    // second drops it.
    ASSERT_TRUE(scene.GetSound(sound, 0));
    EXPECT_EQ(sound.kind, SoundInfo::kOther);  // the comparison is exact: "Sound" is not "sound"
}

TEST(SceneInfo, OnlyDirectChildrenOfTheRootAreItems) {
    TempFolder folder;
    // The nested camera comes first, so a search through all descendants would give two cameras,
    // with id 7 at index 0.
    SceneInfo scene(folder.write("n.ssf", R"(<scene world="w">
        <group><camera id="7" name="nested" position="0,0,0" orientation="0,0,0"/></group>
        <?note ignored?>
        text between items
        <camera id="8" name="direct" position="0,0,0" orientation="0,0,0"/>
    </scene>)"));
    ASSERT_TRUE(scene.Read());
    ASSERT_EQ(scene.NumCameras(), 1u);
    CameraInfo camera;
    scene.GetCamera(camera, 0);
    EXPECT_EQ(camera.id, 8);
}

TEST(SceneInfo, IndexEqualToTheCountFailsAndLeavesTheRecordUntouched) {
    TempFolder folder;
    SceneInfo scene(folder.write("castle.ssf", kScene));
    ASSERT_TRUE(scene.Read());

    PuppetInfo puppet;
    // No item in kScene has the id 99, so finding it afterwards shows that the failed call wrote
    // nothing to it.
    puppet.id = 99;
    EXPECT_FALSE(scene.GetPuppet(puppet, scene.NumPuppets()));
    EXPECT_EQ(puppet.id, 99);
    SoundInfo sound;
    sound.id = 99;
    EXPECT_FALSE(scene.GetSound(sound, scene.NumSounds()));
    EXPECT_EQ(sound.id, 99);
    CameraInfo camera;
    camera.id = 99;
    EXPECT_FALSE(scene.GetCamera(camera, scene.NumCameras()));
    // This is the largest size_t; a bounds check that added 1 to the index would wrap to 0 and let
    // it through.
    EXPECT_FALSE(scene.GetCamera(camera, static_cast<size_t>(-1)));
    EXPECT_EQ(camera.id, 99);
}

TEST(SceneInfo, TextsLongerThanTheirFieldsAreCutAtACharacterBoundary) {
    TempFolder folder;
    std::string nickname;
    for (int i = 0; i < 30; ++i) nickname += "\xC3\xA9";  // 60 bytes of é
    const std::string server(300, 's');
    SceneInfo scene(folder.write("long.ssf", "<scene world=\"w\" maincamera=\"\" nickname=\"" +
                                                 nickname + "\" server=\"" + server +
                                                 "\" port=\"1\"/>"));
    ASSERT_TRUE(scene.Read());
    SceneHeader header;
    scene.GetHeader(header);
    // The field has 50 bytes, 49 of them for text. Byte 49 would be the first half of the 25th
    // two-byte character, so the cut falls back to 48.
    EXPECT_EQ(std::string(header.nickname), nickname.substr(0, 48));  // 24 whole characters
    // One-byte characters need no stepping back: 254 of the 300 fit beside the terminator.
    EXPECT_EQ(std::string(header.server), server.substr(0, 254));
    // A cut text does not end the header; the port after it is still read.
    EXPECT_EQ(header.port, 1);
}

}  // namespace
}  // namespace gantrix
