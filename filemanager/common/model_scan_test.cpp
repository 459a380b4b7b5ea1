#include "filemanager/common/model_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "filemanager/common/model_scan_internal.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/unblocking_pipe.h"

namespace toblins {
namespace {

using testing::TempFolder;
using Names = std::vector<std::string>;

// Searches `text` for `keyword` with `bound`; gives the found flag and the rest of the file after
// the search (what a following read would see).
std::pair<bool, std::string> findIn(const std::string& text, const std::string& keyword,
                                    int bound) {
    TempFolder temp;
    temp.write("model.lta", text);
    clsModelFile file;
    EXPECT_TRUE(file.Open(temp.file("model.lta")));
    const bool found = FindKeyword(file, keyword, bound);
    std::string rest;
    while (!file.AtEnd()) {
        rest += file.ReadChar();
    }
    return {found, rest};
}

struct FindCase {
    const char* text;
    const char* keyword;
    int bound;
    bool found;
    const char* rest;
};

TEST(FindKeywordTest, FollowsTheMatchAndBracketRules) {
    const FindCase cases[] = {
        {"xx(name \"a\")", "(name", 0, true, " \"a\")"},
        // A keyword right after another opening bracket is not found at that place...
        {"((name \"a\"))", "(name", 0, false, ""},
        // ...but later in the file it is.
        {"((name x) (name \"b\"))", "(name", 0, true, " \"b\"))"},
        {"(Name \"a\")", "(name", 0, false, ""},  // case-sensitive
        // A keyword ending at the file's last character counts as not found.
        {"abc(name", "(name", 0, false, ""},
        {"abc(name)", "(name", 0, true, ")"},
        // Bound 0 stops at the first closing bracket beyond the start level.
        {"a) (name \"b\")", "(name", 0, false, " (name \"b\")"},
        // Bound -2 allows two more closing than opening brackets and stops at the third.
        {"a)) (name \"b\")", "(name", -2, true, " \"b\")"},
        {"a))) (name \"b\")", "(name", -2, false, " (name \"b\")"},
        // Brackets inside the search are counted both ways.
        {"(x (y)) ) (name z", "(name", 0, false, " (name z"},
        {"\"", "\"", 0, false, ""},
        {"ab\"cd", "\"", 0, true, "cd"},
        {"", "(name", 0, false, ""},
        // A long run without brackets or the keyword's first character (the skipping path).
        {"0123456789abcdefghij0123456789abcdefghij(x (name!", "(name", 0, true, "!"},
        // The bracket that breaks a partial match is not taken as a new start either.
        {"(n(name!", "(name", 0, false, ""},
        {"(\"joint1\" 0 )", "(\"", -2, true, "joint1\" 0 )"},
        // A positive bound stops at the first character that leaves the level below it.
        {"a(name x", "(name", 1, false, "(name x"},
    };
    for (const auto& c : cases) {
        const auto [found, rest] = findIn(c.text, c.keyword, c.bound);
        EXPECT_EQ(found, c.found) << c.text << " / " << c.keyword;
        EXPECT_EQ(rest, c.rest) << c.text << " / " << c.keyword;
    }
}

TEST(ReadUntilTest, CollectsUpToTheDelimiterOrTheEnd) {
    TempFolder temp;
    const std::string longName(200000, 'n');  // longer than one read buffer
    temp.write("model.lta", "base_anim\" rest\"" + longName + "\"tail");
    clsModelFile file;
    ASSERT_TRUE(file.Open(temp.file("model.lta")));
    EXPECT_EQ(ReadUntil(file, '"'), "base_anim");
    EXPECT_EQ(ReadUntil(file, '"'), " rest");
    EXPECT_EQ(ReadUntil(file, '"'), longName);
    EXPECT_EQ(ReadUntil(file, '"'), "tail");
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(ReadUntil(file, '"'), "");
}

// A model text in the shape the engine's tools write: a model section holding the command list
// with the anim-bindings and set-node-flags sections, then later sections.
std::string animBindings(const Names& names) {
    std::string text = "\t\t(anim-bindings (\n";
    for (const auto& name : names) {
        text += "\t\t\t(anim-binding\n\t\t\t\t(name \"" + name +
                "\" )\n\t\t\t\t(dims\n\t\t\t\t\t(1.000000 2.000000 3.000000 ))\n"
                "\t\t\t\t(interp-time 200 )\n\t\t\t )\n";
    }
    return text + "\t\t))\n";
}

std::string nodeFlags(const Names& names) {
    std::string text = "\t\t(set-node-flags (\n";
    for (const auto& name : names) {
        text += "\t\t\t(\"" + name + "\" 0 )\n";
    }
    return text + "\t\t))\n";
}

const char* const kLaterSections =
    "\t\t(add-deformer\n\t\t\t(skel-deformer\n\t\t\t\t(target \"Shape1\" )\n"
    "\t\t\t\t(influences\n\t\t\t\t\t(\"notanode\" ))))\n"
    ")\n(hierarchy \"Scene Root\"\n\t(children (\n\t\t(transform \"joint1\" ))))\n";

std::string model(const std::string& sections) {
    return "\n(lt-model-0\n\t(on-load-cmds (\n" + sections + kLaterSections;
}

TEST(ScanModelTest, FindsAnimationsAndNodesWhicheverSectionComesFirst) {
    TempFolder temp;
    temp.write("animsfirst.lta",
               model(animBindings({"idle", "walk"}) + nodeFlags({"root", "arm"})));
    temp.write("nodesfirst.lta",
               model(nodeFlags({"root", "arm"}) + animBindings({"idle", "walk"})));
    for (const char* name : {"animsfirst.lta", "nodesfirst.lta"}) {
        clsModelScan scan;
        ASSERT_TRUE(scan.ScanModel(temp.file(name))) << name;
        EXPECT_EQ(scan.ModelAnimations(), (Names{"idle", "walk"})) << name;
        EXPECT_EQ(scan.ModelNodes(), (Names{"root", "arm"})) << name;
    }
}

TEST(ScanModelTest, EachScanStartsFromEmptyLists) {
    TempFolder temp;
    temp.write("animated.lta", model(animBindings({"idle", "walk", "run"}) + nodeFlags({"a"})));
    temp.write("still.lta", model(nodeFlags({"root", "arm"})));
    temp.write("nothing.lta", "(lt-model-0 (hierarchy \"Scene Root\"))");
    temp.write("empty.lta", "");
    clsModelScan scan;
    ASSERT_TRUE(scan.ScanModel(temp.file("animated.lta")));
    EXPECT_EQ(scan.ModelAnimations().size(), 3u);
    ASSERT_TRUE(scan.ScanModel(temp.file("still.lta")));
    EXPECT_TRUE(scan.ModelAnimations().empty());
    EXPECT_EQ(scan.ModelNodes(), (Names{"root", "arm"}));
    for (const char* name : {"nothing.lta", "empty.lta"}) {
        ASSERT_TRUE(scan.ScanModel(temp.file(name))) << name;
        EXPECT_TRUE(scan.ModelAnimations().empty()) << name;
        EXPECT_TRUE(scan.ModelNodes().empty()) << name;
    }
}

TEST(ScanModelTest, KeywordsAreMatchedExactly) {
    TempFolder temp;
    // "((name" is not found at that place; the binding's next name entry is taken.
    temp.write("doublebracket.lta",
               "(lt-model-0 (on-load-cmds ( (anim-bindings ( (anim-binding ((name \"hidden\")) "
               "(name \"shown\") ) ) ) (set-node-flags ( (\"n\" 0 ) ) ) ) )");
    // Keywords in other letter case are not found at all.
    temp.write("uppercase.lta",
               "(lt-model-0 (on-load-cmds ( (anim-bindings ( (anim-binding (Name \"Hidden\") "
               "(name \"shown\") ) ) ) (Set-Node-Flags ( (\"n\" 0 ) ) ) ) )");
    clsModelScan scan;
    ASSERT_TRUE(scan.ScanModel(temp.file("doublebracket.lta")));
    EXPECT_EQ(scan.ModelAnimations(), (Names{"shown"}));
    EXPECT_EQ(scan.ModelNodes(), (Names{"n"}));
    ASSERT_TRUE(scan.ScanModel(temp.file("uppercase.lta")));
    EXPECT_EQ(scan.ModelAnimations(), (Names{"shown"}));
    EXPECT_TRUE(scan.ModelNodes().empty());
}

TEST(ScanModelTest, OpensStoredFormPathsAndFailsOnlyForUnreadableFiles) {
    TempFolder temp;
    temp.write("Rez/Models/Dog.lta", model(animBindings({"bark"}) + nodeFlags({"tail"})));
    std::filesystem::create_directories(temp.file("Rez/Puppets"));
    clsModelScan scan;
    // The form in which the RGM editor composes it: base folder + a stored lower-case path.
    ASSERT_TRUE(scan.ScanModel(temp.file("Rez/Puppets/") + "..\\models\\dog.lta"));
    EXPECT_EQ(scan.ModelAnimations(), (Names{"bark"}));
    EXPECT_EQ(scan.ModelNodes(), (Names{"tail"}));

    EXPECT_FALSE(scan.ScanModel(temp.file("missing.lta")));
    EXPECT_TRUE(scan.ModelAnimations().empty());
    EXPECT_TRUE(scan.ModelNodes().empty());
    EXPECT_FALSE(scan.ScanModel(temp.path() + "/"));  // a folder opens but cannot be read
    EXPECT_FALSE(scan.ScanModel("/dev/zero"));        // would be read for ever
}

// A named pipe in place of a model must not hang the RGM editor: it is refused at once.
TEST(ScanModelTest, NamedPipeIsRefusedWithoutWaiting) {
    TempFolder temp;
    clsModelScan scan;
    const auto result = testing::readFromIdlePipe(
        temp.file("pipe.lta"), [&] { return scan.ScanModel(temp.file("pipe.lta")); });
    EXPECT_FALSE(result.waited) << "ScanModel waited for a writer";
    EXPECT_FALSE(result.read);
}

// The fuzz target's way in: text in memory, in pieces of any size, scans as the file does.
TEST(ScanModelTest, TextInMemoryScansAsTheFileDoes) {
    TempFolder temp;
    const std::string text = model(animBindings({"bark", "sit"}) + nodeFlags({"tail", "ear"}));
    clsModelScan fromFile;
    ASSERT_TRUE(fromFile.ScanModel(temp.write("dog.lta", text)));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
        clsModelScan fromText;
        ASSERT_TRUE(fromText.ScanModelText(text, piece));
        EXPECT_EQ(fromText.ModelAnimations(), fromFile.ModelAnimations()) << piece;
        EXPECT_EQ(fromText.ModelNodes(), fromFile.ModelNodes()) << piece;
    }
    EXPECT_EQ(fromFile.ModelAnimations(), (Names{"bark", "sit"}));
}

// The scan's steps written out literally, one character at a time, as the reference that the
// faster scan must agree with.
std::pair<bool, std::size_t> referenceFind(const std::string& text, std::size_t pos,
                                           const std::string& keyword, int bound) {
    std::size_t matched = 0;
    int level = 0;
    bool stop = false;
    while (pos < text.size() && matched < keyword.size() && !stop) {
        const char c = text[pos++];
        matched = (c == keyword[matched]) ? matched + 1 : 0;
        level += (c == '(') - (c == ')');
        stop = level < bound;
    }
    return {pos < text.size() && !stop, pos};
}

std::pair<Names, Names> referenceScan(const std::string& text) {
    Names animations;
    Names nodes;
    auto readUntil = [&](std::size_t& pos) {
        const auto end = std::min(text.find('"', pos), text.size());
        std::string name = text.substr(pos, end - pos);
        pos = std::min(end + 1, text.size());
        return name;
    };
    std::size_t pos = 0;
    for (;;) {
        auto [found, after] = referenceFind(text, pos, "(anim-binding", -2);
        pos = after;
        if (!found) {
            break;
        }
        pos = referenceFind(text, pos, "(name", 0).second;
        pos = referenceFind(text, pos, "\"", 0).second;
        animations.push_back(readUntil(pos));
    }
    pos = referenceFind(text, 0, "(set-node-flags", 0).second;
    for (;;) {
        auto [found, after] = referenceFind(text, pos, "(\"", -2);
        pos = after;
        if (!found) {
            break;
        }
        nodes.push_back(readUntil(pos));
    }
    return {animations, nodes};
}

// Texts made of the characters and pieces the scan reacts to, long enough to cross the file
// reader's buffer boundaries.
// In the balanced kind, brackets mostly pair up, so that searches run far into the file.
std::string randomModelText(std::mt19937& random, std::size_t length, bool balanced) {
    static const char* const pieces[] = {"(",
                                         ")",
                                         "\"",
                                         " ",
                                         "\n",
                                         "((",
                                         "))",
                                         ")))",
                                         "(anim-binding",
                                         "(anim-bindings (",
                                         "(name",
                                         "(name \"",
                                         "(set-node-flags (",
                                         "(\"",
                                         "a",
                                         "n",
                                         "(x 1.0 2.0 )",
                                         "0.000000 1.000000 ",
                                         "(set-node-flag",
                                         "(anim-bindin",
                                         "(nam"};
    static const char* const balancedPieces[] = {"(x 1.0 2.0 )",
                                                 "0.000000 1.000000 ",
                                                 "(anim-binding (name \"w\" ) )",
                                                 "(\"n\" 0 )",
                                                 "(set-node-flags (",
                                                 "((name \"h\" ))",
                                                 "(anim-bindings (",
                                                 "\n\t",
                                                 "(q \"z\")",
                                                 "(nam",
                                                 "(set-node-flag",
                                                 "(anim-bindin",
                                                 "(",
                                                 ")"};
    const std::size_t count = balanced ? std::size(balancedPieces) : std::size(pieces);
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);
    std::uniform_int_distribution<int> runLength(0, 200);
    std::string text;
    while (text.size() < length) {
        if (runLength(random) < 3) {
            text.append(static_cast<std::size_t>(runLength(random)), 'x');  // long plain runs
        }
        text += balanced ? balancedPieces[pick(random)] : pieces[pick(random)];
    }
    return text;
}

class ScanModelAgreementTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { detail::gModelScanWithoutAvx2 = GetParam(); }
    void TearDown() override { detail::gModelScanWithoutAvx2 = false; }
};

INSTANTIATE_TEST_SUITE_P(BothBlockSkips, ScanModelAgreementTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Plain" : "Fastest"; });

TEST_P(ScanModelAgreementTest, AgreesWithTheLiteralStepsOnRandomTexts) {
    TempFolder temp;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 150000);
    for (int round = 0; round < 60; ++round) {
        const std::string text = randomModelText(
            random, round < 20 ? length(random) / 100 : length(random), round % 2 == 1);
        temp.write("random.lta", text);
        clsModelScan scan;
        ASSERT_TRUE(scan.ScanModel(temp.file("random.lta")));
        const auto [animations, nodes] = referenceScan(text);
        ASSERT_EQ(scan.ModelAnimations(), animations) << "round " << round;
        ASSERT_EQ(scan.ModelNodes(), nodes) << "round " << round;

        // FindKeyword itself, from the start, for each keyword and bound.
        for (const char* keyword : {"(anim-binding", "(name", "\"", "(\"", "(set-node-flags"}) {
            for (int bound : {0, -2, 1}) {
                clsModelFile file;
                ASSERT_TRUE(file.Open(temp.file("random.lta")));
                const bool found = FindKeyword(file, keyword, bound);
                std::size_t rest = 0;
                while (!file.AtEnd()) {
                    file.ReadChar();
                    ++rest;
                }
                const auto [expectFound, expectPos] = referenceFind(text, 0, keyword, bound);
                ASSERT_EQ(found, expectFound) << "round " << round << " " << keyword << bound;
                ASSERT_EQ(rest, text.size() - expectPos) << "round " << round << " " << keyword;
            }
        }
    }
}

// A model of the older exporter (the shape of its files): a hierarchy of transforms under a root,
// a mesh, animsets, and neither a set-node-flags nor an anim-bindings section.
std::string olderExporterModel(const std::string& after = {}) {
    return "(file-info (provenance \"LithTech Maya LTA Exporter (Dec 13 2000)\" ))\n"
           "(hierarchy \"Scene Root\"\n"
           "\t(children (\n"
           "\t\t(transform \"hip\"\n"
           "\t\t\t(matrix ((1.0 0.0 )))\n"
           "\t\t\t(children (\n"
           "\t\t\t\t(transform \"knee (left)\" (children ()))\n"
           "\t\t\t\t(transform\t\"ankle\" (children ())))))\n"
           "\t\t(transform \"neck\" (children ())))))\n"
           "(shape \"body\" (geometry (mesh \"body\" (vertex ((0.0 1.0 ))))))\n"
           "(animset \"walkVA\" (keyframe (keyframe (times (0.0 )))) (anims ()))\n"
           "(animset \"walk\" (anims ((anim (parent \"hip\" )))))\n"
           "(on-load-cmds (add-deformer (skel-deformer (target \"body\" ) (influences (\"hip\" "
           ")))))\n"
           "(animset \"run\" (anims ()))\n" +
           after;
}

// Without either section the hierarchy and the animsets give the names, in file order, the root
// and every other quoted text left out; with either section the ordinary scan's result stands,
// even when that is nothing.
TEST(ScanModelTest, OlderExporterModelsGiveTheirTransformsAndAnimsets) {
    struct Case {
        const char* name;
        std::string text;
        Names animations;
        Names nodes;
    };
    const Case cases[] = {
        {"older exporter",
         olderExporterModel(),
         {"walkVA", "walk", "run"},
         {"hip", "knee (left)", "ankle", "neck"}},
        {"transform outside the hierarchy",
         olderExporterModel("(transform \"stray\" )\n"),
         {"walkVA", "walk", "run"},
         {"hip", "knee (left)", "ankle", "neck"}},
        {"empty node flags", olderExporterModel(nodeFlags({})), {}, {}},
        {"node flags", olderExporterModel(nodeFlags({"root"})), {}, {"root"}},
        {"anim bindings", olderExporterModel(animBindings({"idle"})), {"idle"}, {}},
        {"nothing at all", "(hierarchy \"Scene Root\" (children ()))", {}, {}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
            clsModelScan scan;
            ASSERT_TRUE(scan.ScanModelText(c.text, piece)) << c.name;
            EXPECT_EQ(scan.ModelAnimations(), c.animations) << c.name << ", pieces of " << piece;
            EXPECT_EQ(scan.ModelNodes(), c.nodes) << c.name << ", pieces of " << piece;
        }
        TempFolder temp;
        temp.write("model.lta", c.text);
        clsModelScan scan;
        ASSERT_TRUE(scan.ScanModel(temp.file("model.lta"))) << c.name;
        EXPECT_EQ(scan.ModelAnimations(), c.animations) << c.name << ", file";
        EXPECT_EQ(scan.ModelNodes(), c.nodes) << c.name << ", file";
    }
}

// The model text files written by the engine's own tools.
struct RealModel {
    const char* file;
    Names animations;
    Names nodes;
};

TEST(ScanModelTest, RealModelFilesGiveTheNamesOfTheirSections) {
    const std::filesystem::path folder = TOBLINS_SHARED_MODELS;
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "model files not present at " << folder;
    }
    const RealModel models[] = {
        // The older exporter's: neither anim-bindings nor node flags.
        {"anteyes.lta", {"base_animVA", "base_anim"}, {"joint1"}},
        {"antheadnoeyes.lta", {"base_anim"}, {"joint1"}},
        {"box.lta", {"base_anim"}, {"joint1"}},
        {"cylinder.lta", {"base_anim"}, {"joint1"}},
        {"highpolyshere.lta", {"base_anim"}, {"joint1"}},
        {"lowpolyshere.lta", {"base_anim"}, {"joint1"}},
        {"skinnedthing.lta", {"base_anim"}, {"joint1", "joint2", "joint3"}},
        {"teapot.lta", {"base_anim"}, {"joint1"}},
        {"wall.lta", {"base_anim"}, {"joint1"}},
    };
    clsModelScan scan;
    for (const auto& m : models) {
        ASSERT_TRUE(scan.ScanModel((folder / m.file).string())) << m.file;
        EXPECT_EQ(scan.ModelAnimations(), m.animations) << m.file;
        EXPECT_EQ(scan.ModelNodes(), m.nodes) << m.file;
    }
}

}  // namespace
}  // namespace toblins
