// The controller's readers on files written by the file manager's own documents (clsRGM, clsSSF):
// what the editor writes is read with numbers converted, and where the two programs' rules differ,
// the controller's rules hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controller/files/files_test_support.h"
#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "filemanager/common/paths.h"
#include "filemanager/rgm/rgm_document.h"
#include "filemanager/ssf/ssf_document.h"

namespace gantrix {
namespace {

using testing::readFile;
using testing::stdoutOf;
using testing::TempFolder;

// The searched text has to occur, so a variant is never tested unedited without notice. ASSERT_NE
// returns from this helper only: the calling test is marked failed but runs on with the text
// unchanged. Only the first match is replaced, so an opening and a closing tag need one call each.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// A joint as the RGM editor creates it: default limits, the first and third axis selected.
toblins::clsJoint editorJoint(const std::string& node, const std::string& desc) {
    // Id stays unset here; joints added this way are read back as 0, 1, 2 in the order of adding.
    toblins::clsJoint joint;
    joint.Node = node;
    joint.Min = "-90.0";
    joint.Max = "90.0";
    // The three components are kept as separate texts and are saved as one comma-separated vector,
    // here 1.0,0.0,1.0.
    joint.VectorX = "1.0";
    joint.VectorY = "0.0";
    joint.VectorZ = "1.0";
    joint.Action = "rotate";
    joint.Description = desc;
    return joint;
}

// The file manager's base folder is shared state outside any document, so the fixture clears it
// before and after each test; otherwise one test's folder would decide how paths are stored in the
// next.
class WrittenByFileManager : public ::testing::Test {
protected:
    void SetUp() override {
        toblins::ClearBaseFolder();
        // This has to come before a test fills a document, as paths are stored relative to this
        // file's folder: models/dog.ltb is stored as a path starting with ..\models, while
        // puppets/icons/dog.bmp keeps only icons\dog.bmp. A failure here skips the test body.
        ASSERT_TRUE(toblins::SetBaseFolderFrom(folder.file("puppets/dog.rgm")));
    }
    void TearDown() override { toblins::ClearBaseFolder(); }

    // The dog of the show: three joints and two animations, one joint changed after adding in
    // the ways the editor allows (free text in limits, ids as read).
    std::string saveDog() {
        toblins::clsRGM dog;
        dog.SetName("Dog");
        dog.SetModel(folder.file("models/dog.ltb"));
        dog.SetIcon(folder.file("puppets/icons/dog.bmp"));
        dog.AddJoint(editorJoint("Head", "Nod"));
        toblins::clsJoint tail = editorJoint("Tail", "No Name");
        tail.Action = "translate";
        dog.AddJoint(tail);
        dog.AddJoint(editorJoint("Ear", "Flap"));
        toblins::clsAnimation sit;
        // The ids 4 and 7 differ from the positions 0 and 1, so a reader that numbered animations
        // itself would be noticed.
        sit.Id = "4";
        sit.Name = "Sit";
        dog.AddAnimation(sit);
        toblins::clsAnimation jump;
        jump.Id = "7";
        jump.Name = "Jump";
        dog.AddAnimation(jump);
        // The folder is made before the save writes into it; create_directories accepts one that
        // already exists.
        std::filesystem::create_directories(std::filesystem::path(folder.path()) / "puppets");
        const std::string path = folder.file("puppets/dog.rgm");
        // An ASSERT cannot be used in a function that returns a value. After a failed save the
        // path is still returned, and the caller goes on with it.
        EXPECT_TRUE(dog.Save(path));
        return path;
    }

    // A scene with three puppets, a sound, a dialog and two cameras, as the SSF editor fills it.
    toblins::clsSSF stage() {
        toblins::clsSSF scene;
        scene.SetWorld("..\\rez\\worlds\\castle");
        scene.SetMainCamera("1");
        scene.SetNickname("Stage & A");
        scene.SetServer("thespar.local");
        scene.SetPort("6000");
        for (const char* rgm : {"..\\rez\\dog.rgm", "..\\rez\\cat.rgm", "..\\rez\\owl.rgm"}) {
            toblins::clsPuppet puppet;
            puppet.RGM = rgm;
            scene.AddPuppet(puppet);
        }
        // The puppets are edited in place after adding; every component not set here keeps its
        // default, which the scene test checks with a scale of 1.0.
        scene.Puppets(0).PositionX = "1.5";
        scene.Puppets(2).OrientationY = "-90";
        toblins::clsSound bark;
        bark.File = "..\\rez\\sounds\\bark.wav";
        bark.Name = "Bark";
        scene.AddSound(bark);
        toblins::clsSound line;
        line.File = "..\\rez\\sounds\\line12.wav";
        line.Name = "Line";
        // The type changes how the file name is stored as well as the kind: line12.wav is read
        // back as line, without number and extension, while bark.wav stays whole.
        line.TypeSound = "dialog";
        scene.AddSound(line);
        toblins::clsCamera wide;
        wide.Name = "Wide";
        wide.PositionZ = "-100";
        scene.AddCamera(wide);
        toblins::clsCamera close;
        close.Name = "Close";
        scene.AddCamera(close);
        return scene;
    }

    // GoogleTest builds a new fixture object for each test, so each has its own folder, and as a
    // member it exists before SetUp uses it.
    TempFolder folder;
};

TEST_F(WrittenByFileManager, MappingGivesOneRecordPerElementWithNumbersConverted) {
    MappingInfo mapping(saveDog());
    // Empty output matters as well as the result, because the reader reports a rejected document
    // on stdout. EXPECT is used inside the lambda since ASSERT would leave only the lambda, not
    // the test.
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(mapping.Read()); }), "");

    MappingHeader header;
    mapping.GetHeader(header);
    EXPECT_STREQ(header.name, "Dog");
    // saveDog never sets a type; the file manager writes this one itself.
    EXPECT_STREQ(header.type, "model");
    // Paths come out as stored: relative, lower case, backslashes doubled.
    EXPECT_STREQ(header.model, "..\\\\models\\\\dog.ltb");
    EXPECT_STREQ(header.texture, "");
    EXPECT_STREQ(header.icon, "icons\\\\dog.bmp");

    ASSERT_EQ(mapping.NumJoints(), 3u);
    const char* nodes[] = {"Head", "Tail", "Ear"};
    for (size_t i = 0; i < 3; ++i) {
        JointInfo joint;
        ASSERT_TRUE(mapping.GetJoint(joint, i));
        EXPECT_EQ(joint.id, static_cast<int16_t>(i));
        EXPECT_STREQ(joint.node, nodes[i]);
        EXPECT_FLOAT_EQ(joint.min, -90.0f);
        EXPECT_FLOAT_EQ(joint.max, 90.0f);
        EXPECT_FLOAT_EQ(joint.vector.x, 1.0f);
        EXPECT_FLOAT_EQ(joint.vector.y, 0.0f);
        EXPECT_FLOAT_EQ(joint.vector.z, 1.0f);
        EXPECT_STREQ(joint.action, i == 1 ? "translate" : "rotate");
    }
    ASSERT_EQ(mapping.NumAnimations(), 2u);
    AnimationInfo animation;
    ASSERT_TRUE(mapping.GetAnimation(animation, 1));
    EXPECT_EQ(animation.id, 7);
    EXPECT_STREQ(animation.name, "Jump");

    JointInfo untouched;
    // 99 is no id in the file, so finding it afterwards shows that a refused index leaves the
    // caller's record as it was.
    untouched.id = 99;
    // With three joints the valid indexes are 0 to 2, so the count itself is the first one
    // refused.
    EXPECT_FALSE(mapping.GetJoint(untouched, mapping.NumJoints()));
    EXPECT_EQ(untouched.id, 99);
}

TEST_F(WrittenByFileManager, MappingTextsTheEditorAcceptsAreConvertedByTheControllersRules) {
    toblins::clsRGM dog;
    dog.SetName("Dog");
    dog.SetModel(folder.file("models/dog.ltb"));
    for (const char* node : {"A", "B", "C", "D"}) dog.AddJoint(editorJoint(node, node));
    dog.Joints(0).Id = "70000";
    dog.Joints(1).VectorY = "";  // written as 1.0,,1.0: the file manager takes it, we do not
    dog.Joints(2).Id = "12abc";
    dog.Joints(2).Min = "low";
    dog.Joints(3).Max = "6000x";
    std::filesystem::create_directories(std::filesystem::path(folder.path()) / "puppets");
    const std::string path = folder.file("puppets/dog.rgm");
    ASSERT_TRUE(dog.Save(path));

    // Loading with the file manager first shows that all four joints are in the file and
    // acceptable to it, so the one missing below is dropped by the controller's rule.
    toblins::clsRGM loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.NumJoints(), 4);

    MappingInfo mapping(path);
    ASSERT_TRUE(mapping.Read());
    ASSERT_EQ(mapping.NumJoints(), 3u);  // joint B is dropped, C and D move up
    JointInfo joint;
    mapping.GetJoint(joint, 0);
    // A joint id keeps 16 bits: 70000 - 65536 = 4464. A scene's port of the same text is refused
    // instead.
    EXPECT_EQ(joint.id, 4464);
    mapping.GetJoint(joint, 1);
    EXPECT_STREQ(joint.node, "C");
    // Conversion takes the leading digits and ignores what follows, so 12abc gives 12.
    EXPECT_EQ(joint.id, 12);
    // A limit without any leading number becomes 0 and the joint stays, unlike a vector with a
    // missing component.
    EXPECT_FLOAT_EQ(joint.min, 0.0f);
    mapping.GetJoint(joint, 2);
    EXPECT_STREQ(joint.node, "D");
    EXPECT_FLOAT_EQ(joint.max, 6000.0f);
}

TEST_F(WrittenByFileManager, MappingWhereTheTwoReadersDiffer) {
    std::string text = readFile(saveDog());
    // A comment between the joints fails the file manager's load; the controller skips it.
    std::string commented = text;
    replaceFirst(commented, "<joint id=\"1\"", "<!-- tail --><joint id=\"1\"");
    const std::string commentedPath = folder.write("commented.rgm", commented);
    toblins::clsRGM loaded;
    EXPECT_FALSE(loaded.Load(commentedPath));
    MappingInfo withComment(commentedPath);
    ASSERT_TRUE(withComment.Read());
    EXPECT_EQ(withComment.NumJoints(), 3u);

    // Another root name: the file manager does not check it; the controller does.
    std::string renamed = text;
    replaceFirst(renamed, "<rgm ", "<puppet ");
    // Both tags must change together. With only one renamed the file would no longer be
    // well-formed XML and would fail in the parser, before the check of the root name.
    replaceFirst(renamed, "</rgm>", "</puppet>");
    const std::string renamedPath = folder.write("renamed.rgm", renamed);
    toblins::clsRGM other;
    EXPECT_TRUE(other.Load(renamedPath));
    MappingInfo wrongRoot(renamedPath);
    // Starting from true makes sure that the false checked below was returned by Read.
    bool read = true;
    // This line is printed for a document that parsed but has the wrong root; a parse failure
    // prints a different one.
    EXPECT_EQ(stdoutOf([&] { read = wrongRoot.Read(); }), "Document is invalid!\n");
    EXPECT_FALSE(read);
    EXPECT_EQ(wrongRoot.NumJoints(), 0u);

    // Without "type" (the file manager ignores it) the controller's header stops there.
    std::string untyped = text;
    replaceFirst(untyped, " type=\"model\"", "");
    const std::string untypedPath = folder.write("untyped.rgm", untyped);
    toblins::clsRGM noType;
    EXPECT_TRUE(noType.Load(untypedPath));
    // The model is still in the file, so the empty one in the controller's header comes from
    // stopping early.
    EXPECT_FALSE(noType.Model().empty());
    MappingInfo stopped(untypedPath);
    ASSERT_TRUE(stopped.Read());
    MappingHeader header;
    stopped.GetHeader(header);
    EXPECT_STREQ(header.name, "Dog");
    EXPECT_STREQ(header.model, "");
    EXPECT_STREQ(header.icon, "");
    // The stop concerns the header only; the joints are read all the same.
    EXPECT_EQ(stopped.NumJoints(), 3u);
}

TEST_F(WrittenByFileManager, SceneGivesOneRecordPerElementWithNumbersConverted) {
    const std::string path = folder.file("castle.ssf");
    ASSERT_TRUE(stage().Save(path));
    SceneInfo scene(path);
    EXPECT_EQ(stdoutOf([&] { EXPECT_TRUE(scene.Read()); }), "");

    SceneHeader header;
    scene.GetHeader(header);
    // The world keeps its single backslashes, whereas the puppet and sound paths below come out
    // with each one doubled.
    EXPECT_STREQ(header.world, "..\\rez\\worlds\\castle");
    EXPECT_STREQ(header.maincamera, "1");
    // The ampersand has to be escaped on writing and restored on reading, as a bare one is not
    // valid XML.
    EXPECT_STREQ(header.nickname, "Stage & A");
    EXPECT_STREQ(header.server, "thespar.local");
    EXPECT_EQ(header.port, 6000);

    ASSERT_EQ(scene.NumPuppets(), 3u);
    PuppetInfo puppet;
    ASSERT_TRUE(scene.GetPuppet(puppet, 0));
    EXPECT_EQ(puppet.id, 0);
    EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\dog.rgm");
    EXPECT_FLOAT_EQ(puppet.position.x, 1.5f);
    EXPECT_FLOAT_EQ(puppet.scale.z, 1.0f);
    ASSERT_TRUE(scene.GetPuppet(puppet, 2));
    EXPECT_EQ(puppet.id, 2);
    EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\owl.rgm");
    EXPECT_FLOAT_EQ(puppet.orientation.y, -90.0f);

    ASSERT_EQ(scene.NumSounds(), 2u);
    SoundInfo sound;
    ASSERT_TRUE(scene.GetSound(sound, 0));
    EXPECT_EQ(sound.kind, SoundInfo::kSound);
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\bark.wav");
    ASSERT_TRUE(scene.GetSound(sound, 1));
    // Sounds and dialogs share one list and one numbering, so the dialog after the bark has id 1.
    EXPECT_EQ(sound.id, 1);
    EXPECT_EQ(sound.kind, SoundInfo::kDialog);
    EXPECT_STREQ(sound.name, "Line");
    EXPECT_STREQ(sound.file, "..\\\\rez\\\\sounds\\\\line");  // the stored dialog form

    ASSERT_EQ(scene.NumCameras(), 2u);
    CameraInfo camera;
    ASSERT_TRUE(scene.GetCamera(camera, 0));
    EXPECT_STREQ(camera.name, "Wide");
    EXPECT_FLOAT_EQ(camera.position.z, -100.0f);
    ASSERT_TRUE(scene.GetCamera(camera, 1));
    EXPECT_EQ(camera.id, 1);

    camera.id = 99;
    EXPECT_FALSE(scene.GetCamera(camera, scene.NumCameras()));
    EXPECT_EQ(camera.id, 99);
}

TEST_F(WrittenByFileManager, ScenePortTextsAsTypedAreReadAsNumbers) {
    struct Case {
        const char* port;
        uint16_t expected;
    };
    // "70000" does not fit a port: refused, not cut to 4464.
    for (const Case& c :
         {Case{"6000x", 6000}, Case{"70000", 0}, Case{"12abc", 12}, Case{"", 0}, Case{"port", 0}}) {
        // Each round fills a new scene and overwrites the same file, so no port text carries over
        // to the next case.
        toblins::clsSSF written = stage();
        written.SetPort(c.port);
        const std::string path = folder.file("port.ssf");
        ASSERT_TRUE(written.Save(path));
        SceneInfo scene(path);
        // A port that cannot be converted does not fail the document; it only shows as 0 in the
        // header.
        ASSERT_TRUE(scene.Read());
        SceneHeader header;
        scene.GetHeader(header);
        EXPECT_EQ(header.port, c.expected) << "port \"" << c.port << "\"";
    }
}

TEST_F(WrittenByFileManager, ScenePuppetWithABadVectorIsDroppedAndLaterPuppetsMoveUp) {
    toblins::clsSSF written = stage();
    written.Puppets(1).ScaleY = "";  // typed empty: the file manager writes 1.0,,1.0
    // A word in a vector drops the whole camera, where the same kind of text in a joint's limit is
    // read as 0.
    written.Cameras(0).PositionX = "left";
    const std::string path = folder.file("typed.ssf");
    ASSERT_TRUE(written.Save(path));

    toblins::clsSSF loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.NumPuppets(), 3);

    SceneInfo scene(path);
    ASSERT_TRUE(scene.Read());
    ASSERT_EQ(scene.NumPuppets(), 2u);
    PuppetInfo puppet;
    scene.GetPuppet(puppet, 1);  // the owl, numbered one lower now
    EXPECT_STREQ(puppet.rgm, "..\\\\rez\\\\owl.rgm");
    // The id is the one written in the file, so it stays 2 although the owl is now at index 1.
    // Index and id must not be used for each other once an element is dropped.
    EXPECT_EQ(puppet.id, 2);
    ASSERT_EQ(scene.NumCameras(), 1u);
    CameraInfo camera;
    scene.GetCamera(camera, 0);
    // The wide camera held the bad position, so the close one is now at index 0.
    EXPECT_STREQ(camera.name, "Close");
}

TEST_F(WrittenByFileManager, SceneWhereTheTwoReadersDiffer) {
    const std::string path = folder.file("castle.ssf");
    ASSERT_TRUE(stage().Save(path));
    const std::string text = readFile(path);

    std::string commented = text;
    replaceFirst(commented, "<sound ", "<!-- sounds --><sound ");
    const std::string commentedPath = folder.write("commented.ssf", commented);
    toblins::clsSSF failed;
    EXPECT_FALSE(failed.Load(commentedPath));
    SceneInfo withComment(commentedPath);
    ASSERT_TRUE(withComment.Read());
    // The comment node is neither counted as a sound nor ends the list.
    EXPECT_EQ(withComment.NumSounds(), 2u);

    std::string renamed = text;
    replaceFirst(renamed, "<scene ", "<stage ");
    replaceFirst(renamed, "</scene>", "</stage>");
    const std::string renamedPath = folder.write("renamed.ssf", renamed);
    toblins::clsSSF accepted;
    EXPECT_TRUE(accepted.Load(renamedPath));
    SceneInfo rejected(renamedPath);
    bool read = true;
    EXPECT_EQ(stdoutOf([&] { read = rejected.Read(); }), "Document is invalid!\n");
    EXPECT_FALSE(read);

    // Without maincamera (which the file manager accepts) nickname, server and port stay unread.
    std::string noMainCamera = text;
    replaceFirst(noMainCamera, " maincamera=\"1\"", "");
    const std::string noMainCameraPath = folder.write("nomain.ssf", noMainCamera);
    toblins::clsSSF lenient;
    ASSERT_TRUE(lenient.Load(noMainCameraPath));
    // The file manager keeps the port as text and still finds it, which shows that the attribute
    // is present in the file.
    EXPECT_EQ(lenient.Port(), "6000");
    SceneInfo stopped(noMainCameraPath);
    ASSERT_TRUE(stopped.Read());
    SceneHeader header;
    stopped.GetHeader(header);
    // The world is read before maincamera, so it is filled in before the header stops.
    EXPECT_STREQ(header.world, "..\\rez\\worlds\\castle");
    EXPECT_STREQ(header.nickname, "");
    EXPECT_STREQ(header.server, "");
    EXPECT_EQ(header.port, 0);
    EXPECT_EQ(stopped.NumPuppets(), 3u);
}

}  // namespace
}  // namespace gantrix
