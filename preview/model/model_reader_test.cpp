// The model text reader on small fixtures (the forms the exporters write, the broken forms) and on
// the show's own model files.
#include "preview/model/model_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "tools/testing/temp_folder.h"

namespace gantrix::preview {
namespace {

// Two nodes in model space, one shape of four vertices: vertex 0 on the root, vertex 1 shared,
// vertex 2 unweighted, vertex 3 on the arm; one animation; one closing bracket too many.
const char* const kTwoNodes = R"((lt-model-0
	(on-load-cmds (
		(add-deformer
			(skel-deformer
				(target "body" )
				(influences ("root" "arm" ))
				(weightsets (
					(0 1.0 )
					(0 0.3 1 0.3 )
					( )
					(1 1.0 )))))))
	(hierarchy
		(children (
			(transform "root"
				(matrix ((1 0 0 0) (0 1 0 0) (0 0 1 0) (0 0 0 1)))
				(children (
					(transform "arm"
						(matrix ((0 -1 0 5) (1 0 0 10) (0 0 1 0) (0 0 0 1))) )))))))
	(shape "body"
		(geometry
			(mesh "body"
				(vertex ((0 0 0) (1 0 0) (0 1 0) (5 12 0)))
				(tri-fs (0 1 2 1 3 2 ))))))
(animset "wave"
	(keyframe (keyframe (times (0 100 ))))
	(anims (
		(anim (parent "arm" )
			(frames (posquat (((5 10 0) (0 0 0.707107 0.707107)) ((5 10 0) (0 0 0 1)))))))))
)
)";

// The bracket too many at the fixture's end has to be let through, since the read must succeed;
// the next test shows a second one being refused.
TEST(ModelReaderTest, ReadsNodesMeshWeightsAndKeysOfAModelSpaceFile) {
    Model model;
    LtaError error;
    // ASSERT ends the test here and at the size checks, because the lines after them index into
    // the vectors.
    ASSERT_TRUE(readModelText(kTwoNodes, "two.lta", model, error)) << error.message();

    ASSERT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(model.nodes[0].name, "root");
    // -1 marks a node without a parent; the arm's 0 below is an index into nodes.
    EXPECT_EQ(model.nodes[0].parent, -1);
    EXPECT_EQ(model.nodes[1].name, "arm");
    EXPECT_EQ(model.nodes[1].parent, 0);
    // Row-major, translation in the fourth column.
    EXPECT_FLOAT_EQ(model.nodes[1].bind.at(0, 1), -1.0f);
    // Taken from the rows (0 -1 0 5) and (1 0 0 10). Were rows read as columns, the bottom row (0
    // 0 0 1) would become the translation and both checks would see 0.
    EXPECT_FLOAT_EQ(model.nodes[1].bind.translation().x, 5.0f);
    EXPECT_FLOAT_EQ(model.nodes[1].bind.translation().y, 10.0f);

    ASSERT_EQ(model.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(model.vertices[3].y, 12.0f);
    ASSERT_EQ(model.triangles.size(), 2u);
    EXPECT_EQ(model.triangles[1], (std::array<uint32_t, 3>{1, 3, 2}));

    ASSERT_EQ(model.influences.size(), 4u);
    ASSERT_EQ(model.influences[1].size(), 2u);  // rounded weights are made to sum to 1
    // 0.3 / (0.3 + 0.3) = 0.5. Left at 0.3 each, the weights would make skinning pull the vertex
    // towards the model's origin.
    EXPECT_FLOAT_EQ(model.influences[1][0].weight, 0.5f);
    EXPECT_EQ(model.influences[1][1].node, 1);
    ASSERT_EQ(model.influences[2].size(), 1u);  // unweighted: stays with the root
    EXPECT_EQ(model.influences[2][0].node, 0);
    EXPECT_FLOAT_EQ(model.influences[2][0].weight, 1.0f);
    // The 1 in a weight set counts within the influences list ("root" "arm"), which here has the
    // same order as the nodes.
    EXPECT_EQ(model.influences[3][0].node, 1);

    ASSERT_EQ(model.animations.size(), 1u);
    const Animation& wave = model.animations[0];
    EXPECT_EQ(wave.name, "wave");
    ASSERT_EQ(wave.times.size(), 2u);
    EXPECT_FLOAT_EQ(wave.times[1], 100.0f);
    ASSERT_EQ(wave.tracks.size(), 1u);
    EXPECT_EQ(wave.tracks[0].node, 1);
    // A key is a position, then a quaternion; z and w of 0.707107 make a quarter turn about z, the
    // same turn as in the arm's matrix.
    EXPECT_FLOAT_EQ(wave.tracks[0].keys[0].rotation.z, 0.707107f);  // stored x y z w
    EXPECT_FLOAT_EQ(wave.tracks[0].keys[1].rotation.w, 1.0f);
}

TEST(ModelReaderTest, SaysTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* expected;
    };
    const std::string good = kTwoNodes;
    // Edits a copy at the first match, so `from` must be long enough to hit the intended place. If
    // it is not in the fixture, find() gives npos and replace() throws out_of_range, so a stale
    // pattern can't go unnoticed.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"a list left open", "(hierarchy\n (children (\n", 3,
         "')' to close the list opened at line 2"},
        {"two closing brackets too many", good + ")\n", 30, "more lists closed than opened"},
        {"a name left open", "(hierarchy\n(children ((transform \"root\n", 2, "'\"' to close"},
        {"no hierarchy", "(lt-model-0\n (shape \"x\"))", 1, "a (hierarchy ...) section"},
        {"an empty hierarchy", "(hierarchy (children ()))", 1, "a (transform \"name\" ...)"},
        {"a word in a matrix", replaced("(0 1 0 0)", "(0 one 0 0)"), 15, "a number, not 'one'"},
        {"a short matrix row",
         replaced("(0 0 1 0) (0 0 0 1)))\n\t\t\t\t(children",
                  "(0 0 1) (0 0 0 1)))\n\t\t\t\t(children"),
         15, "a list of 4 numbers"},
        {"a transform without a matrix", "(hierarchy (children ((transform \"a\" ))))", 1,
         "(matrix ...) in (transform ...)"},
        {"a node named twice", replaced("\"arm\"\n", "\"root\"\n"), 17, "not used before"},
        {"a triangle beyond the vertices", replaced("1 3 2 ))", "1 4 2 ))"), 23,
         "an index below 4, not '4'"},
        {"a weight naming no influence", replaced("(1 1.0 )))", "(2 1.0 )))"), 11,
         "an index below 2, not '2'"},
        {"an influence that is no node", replaced("\"arm\" ))", "\"leg\" ))"), 6,
         "a node of the hierarchy, not \"leg\""},
        {"more weight sets than vertices", replaced("(1 1.0 )))", "(1 1.0 ) (0 1.0 )))"), 7,
         "at most one weight set per vertex of \"body\" (4), not 5"},
        {"a key track of another length", replaced("((5 10 0) (0 0 0 1))", ""), 28,
         "one key per time of \"wave\" (2), not 1"},
        {"lists nested beyond any exporter", std::string(100000, '(') + std::string(100000, ')'), 1,
         "at most 1000 lists inside one another"},
        {"an animation of a node not in the model", replaced("(parent \"arm\"", "(parent \"leg\""),
         27, "a node of the hierarchy, not \"leg\""},
    };
    for (const Case& c : cases) {
        Model model;
        LtaError error;
        EXPECT_FALSE(readModelText(c.text, "bad.lta", model, error)) << c.what;
        EXPECT_EQ(error.file, "bad.lta") << c.what;
        EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message();
        EXPECT_NE(error.message().find(c.expected), std::string::npos)
            << c.what << ": " << error.message();
        EXPECT_TRUE(model.nodes.empty()) << c.what;
    }
}

TEST(ModelReaderTest, AFileThatCannotBeReadIsSaidWithItsPath) {
    test_services::TempFolder folder("preview-model");
    Model model;
    LtaError error;
    EXPECT_FALSE(readModel(folder.file("missing.lta"), model, error));
    EXPECT_EQ(error.file, folder.file("missing.lta"));
    EXPECT_NE(error.message().find("a readable model file"), std::string::npos);

    const std::string path = folder.write("two.lta", kTwoNodes);
    // Reuses the model and error of the failed read, so a failure must not spoil the read that
    // follows it.
    ASSERT_TRUE(readModel(path, model, error)) << error.message();
    EXPECT_EQ(model.nodes.size(), 2u);
}

// What the show's nine model files hold, as measured on them.
struct RealModel {
    const char* file;
    std::size_t nodes;
    std::size_t animations;
    std::size_t mostInfluences;  // per vertex
};

TEST(ModelReaderTest, ReadsTheShowsModelFiles) {
    const std::filesystem::path folder = GANTRIX_SHARED_MODELS;
    // Without the models the test counts as skipped, not failed; GTEST_SKIP leaves it at once.
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "model files not present at " << folder;
    }
    const RealModel models[] = {
        {"anteyes.lta", 1, 2, 1},       {"antheadnoeyes.lta", 1, 1, 1},
        {"box.lta", 1, 1, 1},           {"cylinder.lta", 1, 1, 1},
        {"highpolyshere.lta", 1, 1, 1}, {"lowpolyshere.lta", 1, 1, 1},
        {"skinnedthing.lta", 3, 1, 3},  {"teapot.lta", 1, 1, 1},
        {"wall.lta", 1, 1, 1},
    };
    for (const RealModel& expected : models) {
        Model model;
        LtaError error;
        // One unreadable file ends the loop, while a wrong count below still lets the other files
        // be checked.
        ASSERT_TRUE(readModel((folder / expected.file).string(), model, error)) << error.message();
        EXPECT_EQ(model.nodes.size(), expected.nodes) << expected.file;
        EXPECT_EQ(model.animations.size(), expected.animations) << expected.file;
        EXPECT_GT(model.vertices.size(), 8u) << expected.file;
        EXPECT_GT(model.triangles.size(), 8u) << expected.file;
        std::size_t most = 0;
        for (const auto& influences : model.influences) {
            most = std::max(most, influences.size());
            float total = 0.0f;
            for (const Influence& influence : influences) {
                total += influence.weight;
            }
            // A vertex with an empty list totals 0 and fails here, so this also demands at least
            // one influence per vertex. The tolerance covers float rounding.
            EXPECT_NEAR(total, 1.0f, 1e-5f) << expected.file;
        }
        EXPECT_EQ(most, expected.mostInfluences) << expected.file;
    }
}

}  // namespace
}  // namespace gantrix::preview
