/*
 * Runs the XML base class, directly or through the scene, mapping and settings readers built on
 * it, against ordinary, malformed and hostile input. A test writes its input to a temporary folder
 * or passes it in memory, then checks the read's result along with what remains: a held document,
 * decoded attributes, cameras or printed messages. Several tables mix input that must be refused
 * with input that must be read, so a parser that refused everything would fail as well. The
 * library clean-up test needs every other document in the process to be released first.
 */
#include "controller/files/xml_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "controller/files/files_test_support.h"
#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "controller/files/settings_info.h"

namespace gantrix {
namespace {

using testing::stdoutOf;
using testing::TempFolder;

const char kOneCamera[] =
    R"(<scene world="w"><camera id="1" name="c" position="0,0,0" orientation="0,0,0"/></scene>)";

// Calls parse() on the base class itself, so only readability and well-formedness count: the root
// element's name is not checked and no message is expected.
TEST(XmlFile, ParseFailsForFilesThatAreNotReadableXml) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("folder.ssf"));
    const std::string unreadable = folder.write("locked.ssf", kOneCamera);
    ::chmod(unreadable.c_str(), 0);
    const bool runsAsRoot = ::geteuid() == 0;  // root reads the locked file all the same
    struct Case {
        std::string path;
        bool parses;
    };
    // Each failing text breaks a different rule of a well-formed document: an element left open, a
    // second root element, no root element at all. The locked file holds valid text, so its
    // permissions alone decide.
    const Case cases[] = {
        {folder.write("ok.ssf", kOneCamera), true},
        {folder.file("absent.ssf"), false},
        {folder.file("folder.ssf"), false},
        {folder.write("unclosed.ssf", "<scene world='w'>"), false},
        {folder.write("two-roots.ssf", "<scene/><scene/>"), false},
        {folder.write("text.ssf", "just text"), false},
        {unreadable, runsAsRoot},
        {"", false},
    };
    for (const Case& c : cases) {
        XmlFile file(c.path);
        EXPECT_EQ(file.parse(), c.parses) << c.path;
        EXPECT_EQ(file.hasDocument(), c.parses) << c.path;
    }
}

// A pipe with no writer would block an ordinary open or read for ever.
TEST(XmlFile, PipeIsRefusedWithoutWaiting) {
    TempFolder folder;
    const std::string pipe = folder.file("pipe.gxs");
    // Mode 0600 lets the owner read and write, so a refusal comes from the file being a pipe and
    // not from its permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    SettingsInfo settings(pipe, {});
    bool read = true;
    EXPECT_EQ(stdoutOf([&] { read = settings.Read(); }), "Could no create parser instance!\n");
    EXPECT_FALSE(read);
}

// The whole path is used: a path cut to a fixed width would name another file or none.
TEST(XmlFile, PathLongerThan255CharactersIsUsedWhole) {
    TempFolder folder;
    std::filesystem::path deep = folder.path();
    // Six names of 50 characters, each with a separator, add 306 characters, which passes 255
    // wherever the temporary folder lies. Each name alone stays within the 255-byte limit Linux
    // sets for one path component.
    for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string path = (deep / "scene.ssf").string();
    ASSERT_GT(path.size(), 255u);
    { std::ofstream(path) << kOneCamera; }
    SceneInfo scene(path);
    EXPECT_EQ(scene.path(), path);
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.NumCameras(), 1u);
}

// Covers named, decimal and hexadecimal references. The expected text is UTF-8: decimal 233
// becomes the bytes C3 A9, hexadecimal 20AC becomes E2 82 AC, and decimal 49 is the digit 1.
TEST(XmlFile, CharacterReferencesInAttributesAreDecoded) {
    TempFolder folder;
    SceneInfo scene(folder.write(
        "refs.ssf", "<scene world=\"a &amp; b &lt;&#233;&#x20AC;&quot;\" maincamera=\"&#49;\"/>"));
    ASSERT_TRUE(scene.Read());
    SceneHeader header;
    scene.GetHeader(header);
    EXPECT_STREQ(header.world, "a & b <\xC3\xA9\xE2\x82\xAC\"");
    EXPECT_STREQ(header.maincamera, "1");
}

// Only an attribute without a namespace is the one asked for, wherever it stands.
TEST(XmlFile, AttributesInANamespaceAreNotTheOnesAskedFor) {
    TempFolder folder;
    // The prefixed attribute stands before the plain one, then after it, then alone. The last row
    // expects an empty world, because x:world must not fill in for the missing attribute.
    const struct {
        const char* text;
        const char* world;
        const char* camera;
    } cases[] = {
        {"<scene xmlns:x='urn:x' x:world='ns' world='plain' maincamera=''/>", "plain", ""},
        {"<scene world='plain' xmlns:x='urn:x' x:world='ns' maincamera='c'/>", "plain", "c"},
        {"<scene xmlns:x='urn:x' x:world='ns' maincamera='c'/>", "", ""},
    };
    for (const auto& c : cases) {
        SceneInfo scene(folder.write("ns.ssf", c.text));
        ASSERT_TRUE(scene.Read()) << c.text;
        SceneHeader header;
        scene.GetHeader(header);
        EXPECT_STREQ(header.world, c.world) << c.text;
        EXPECT_STREQ(header.maincamera, c.camera) << c.text;
    }
}

// Byte E9 is a whole character in ISO-8859-1 but not valid UTF-8 here, so the expected C3 A9
// appears only if the declared encoding was obeyed and the text converted.
TEST(XmlFile, FileInAnotherEncodingIsReadAsUtf8) {
    TempFolder folder;
    SceneInfo scene(folder.write(
        "latin1.ssf", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><scene world=\"caf\xE9\"/>"));
    ASSERT_TRUE(scene.Read());
    SceneHeader header;
    scene.GetHeader(header);
    EXPECT_STREQ(header.world, "caf\xC3\xA9");
}

// Hostile files: nothing outside the file is read, nothing expands without bound, nothing crashes.
// None of the formats has a document type declaration, so any file with one is refused whole.
TEST(XmlFile, HostileFilesNeverReachOutsideTheFile) {
    TempFolder folder;
    // A file that an external entity or an external DTD would pull in.
    const std::string outside = folder.write(
        "outside.xml", R"(<camera id="66" name="outside" position="0,0,0" orientation="0,0,0"/>)");
    const std::string dtd = folder.write(
        "defaults.dtd", R"(<!ATTLIST camera name CDATA "from-dtd"><!ENTITY ext "outside">)");
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    };
    // Every case but the last has a document type declaration and must fail, even when its
    // internal subset is empty. The XInclude case must read: libxml2 includes files only in a
    // separate pass run on request, so without one the include element is an ordinary element and
    // its target stays unopened.
    const Case cases[] = {
        {"external entity in content",
         "<!DOCTYPE scene [<!ENTITY e SYSTEM \"" + outside + "\">]><scene world=\"w\">&e;" +
             R"(<camera id="1" name="c" position="0,0,0" orientation="0,0,0"/></scene>)",
         false},
        {"external entity in an attribute",
         "<!DOCTYPE scene [<!ENTITY e SYSTEM \"" + outside + "\">]><scene world=\"&e;\"/>", false},
        {"external DTD with attribute defaults",
         "<!DOCTYPE scene SYSTEM \"" + dtd + "\"><scene world=\"w\">" +
             R"(<camera id="1" position="0,0,0" orientation="0,0,0"/></scene>)",
         false},
        {"parameter entity pulling a DTD",
         "<!DOCTYPE scene [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><scene world=\"w\"/>", false},
        {"network DTD", R"(<!DOCTYPE scene SYSTEM "http://127.0.0.1:9/x.dtd"><scene world="w"/>)",
         false},
        {"internal attribute default",
         R"(<!DOCTYPE scene [<!ATTLIST camera name CDATA "from-dtd">]><scene world="w">)"
         R"(<camera id="1" position="0,0,0" orientation="0,0,0"/></scene>)",
         false},
        {"empty internal subset", R"(<!DOCTYPE scene []><scene world="w"/>)", false},
        {"XInclude",
         R"(<scene world="w" xmlns:xi="http://www.w3.org/2001/XInclude"><xi:include href=")" +
             outside + R"("/></scene>)",
         true},
    };
    for (const Case& c : cases) {
        SceneInfo scene(folder.write("hostile.ssf", c.text));
        EXPECT_EQ(scene.Read(), c.reads) << c.name;
        CameraInfo camera;
        // These checks also run after a refused read, which must not leave outside content behind
        // either. Id 66 occurs only in the outside file; the cameras written in the cases have id
        // 1.
        for (size_t i = 0; scene.GetCamera(camera, i); ++i) {
            EXPECT_NE(camera.id, 66) << c.name;
        }
        SceneHeader header;
        scene.GetHeader(header);
        EXPECT_STRNE(header.world, "outside") << c.name;
    }
}

TEST(XmlFile, EntityExpansionBombIsRefused) {
    std::string text = "<!DOCTYPE rgm [<!ENTITY a0 \"lollollollollollollollollollol\">";
    // Each level refers ten times to the one below, so a9 would expand to 10 to the power of 9, a
    // billion, copies of a0 from a text under a kilobyte.
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&a" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    TempFolder folder;
    for (const std::string& body :
         {std::string("<rgm name=\"&a9;\"/>"), std::string("<rgm name=\"n\">&a9;</rgm>")}) {
        MappingInfo mapping(folder.write("bomb.rgm", text + "]>" + body));
        EXPECT_FALSE(mapping.Read()) << body;
    }
}

// One 100 KB entity referenced 20 000 times in attribute values: expanded, 2 GB. The declaration
// refuses the file before any of it is read, so the read ends at once.
TEST(XmlFile, RepeatedInternalEntityInAttributesIsRefused) {
    std::string text = "<!DOCTYPE gxs [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><gxs>";
    for (int i = 0; i < 20000; ++i) text += "<scene file=\"&big;\"/>";
    text += "</gxs>";
    TempFolder folder;
    SettingsInfo settings(folder.write("big.gxs", text), {});
    EXPECT_FALSE(settings.Read());
    EXPECT_TRUE(settings.GetSceneFile().empty());
}

// The fuzz targets' way in reads exactly as the file does.
TEST(XmlFile, TextInMemoryReadsAsTheFileDoes) {
    TempFolder folder;
    // One text reads, one breaks off inside a tag and one is refused for its declaration, so
    // success and both failures are compared. useText() keeps only a view; the looped list keeps
    // the bytes alive.
    for (const std::string& text : {std::string(kOneCamera), std::string("<scene"),
                                    "<!DOCTYPE scene []>" + std::string(kOneCamera)}) {
        SceneInfo fromFile(folder.write("one.ssf", text));
        SceneInfo fromText("unused.ssf");
        fromText.useText(text);
        EXPECT_EQ(fromFile.Read(), fromText.Read()) << text;
        EXPECT_EQ(fromFile.NumCameras(), fromText.NumCameras()) << text;
    }
}

// No element is closed, so the text is malformed in any case; what matters is that 100,000 open
// levels end in a false return and not in an exhausted stack.
TEST(XmlFile, DeepNestingIsRefusedWithoutCrashing) {
    std::string text = "<scene world=\"w\">";
    for (int i = 0; i < 100000; ++i) text += "<a>";
    TempFolder folder;
    SceneInfo scene(folder.write("deep.ssf", text));
    EXPECT_FALSE(scene.Read());
}

// A wrong root releases the document once; the object can then be destroyed safely (the
// sanitizer build catches a second release).
TEST(XmlFile, DocumentReleasedByTheRootCheckIsNotReleasedAgain) {
    TempFolder folder;
    const std::string path = folder.write("upper.gxs", "<GXS/>");
    auto settings = std::make_unique<SettingsInfo>(path, std::vector<ControllerKind>{});
    EXPECT_EQ(stdoutOf([&] { EXPECT_FALSE(settings->Read()); }), "Document is invalid!\n");
    EXPECT_FALSE(settings->hasDocument());
    settings.reset();
}

TEST(XmlFile, LibraryCleanUpWaitsUntilNoDocumentIsHeld) {
    TempFolder folder;
    const std::string path = folder.write("empty.gxs", "<gxs/>");
    {
        SettingsInfo settings(path, {});
        ASSERT_TRUE(settings.Read());
        // Refused while settings holds its tree; leaving this scope destroys the reader and
        // releases the document, which lets the next call succeed.
        EXPECT_FALSE(XmlFile::cleanupLibrary());
    }
    EXPECT_TRUE(XmlFile::cleanupLibrary());
    // A later file sets the library up again.
    SettingsInfo again(path, {});
    EXPECT_TRUE(again.Read());
}

}  // namespace
}  // namespace gantrix
