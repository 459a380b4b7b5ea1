// The preview's stage: the demo scene loaded with its puppets' models and joints, the placement
// convention, and the software picture.
#include "preview/scene/scene.h"
#include "preview/scene/render.h"

#include <gtest/gtest.h>

#include "tools/testing/temp_folder.h"

namespace gantrix::preview {
namespace {

const std::string kDemo = GANTRIX_DEMO_FOLDER;

// Two turns are needed here: with a single one, both orders would give the same matrix.
TEST(PreviewSceneTest, PlacementScalesThenTurnsAboutXThenYThenZThenMoves) {
    const Mat4 placement = placementOf({10, 0, 0}, {2, 2, 2}, {90, 90, 0});
    // (0,1,0) scaled to (0,2,0), about X to (0,0,2), about Y to (2,0,0), moved to (12,0,0); the
    // turns in the other order would give (10,0,2).
    const Vec3 placed = transformPoint(placement, {0, 1, 0});
    EXPECT_NEAR(placed.x, 12.0f, 1e-4f);
    EXPECT_NEAR(placed.y, 0.0f, 1e-4f);
    EXPECT_NEAR(placed.z, 0.0f, 1e-4f);
}

TEST(PreviewSceneTest, LoadsTheDemoSceneWithEachPuppetsModelJointsAndTheMainCamera) {
    PreviewScene scene;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadScene(kDemo + "/stage.ssf", scene, problems));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(scene.puppets.size(), 2u);
    EXPECT_EQ(scene.puppets[0].name, "Toblin");
    EXPECT_EQ(scene.puppets[0].joints.size(), 6u);
    EXPECT_EQ(scene.puppets[1].name, "Tilly");
    EXPECT_EQ(scene.puppets[1].joints.size(), 3u);
    EXPECT_FALSE(scene.puppets[1].model.vertices.empty());
    // Scale and turns leave the origin where it is, so this reads the x of the puppet's position
    // straight from the matrix.
    EXPECT_NEAR(transformPoint(scene.puppets[0].placement, {}).x, -40.0f, 1e-4f);
    EXPECT_NEAR(scene.camera.position.z, -300.0f, 1e-4f);
    EXPECT_NEAR(scene.camera.orientation.x, 10.0f, 1e-4f);
}

TEST(PreviewSceneTest, AMissingMappingOrModelIsSaidAndThePuppetKeptEmpty) {
    test_services::TempFolder folder("preview-scene");
    folder.write("models/broken.lta", "(hierarchy (children ((transform \"a\" ))))");
    // The mapping names the .ltb while the file on disk is the .lta, so the message checked below
    // also shows that the text form was opened.
    folder.write("a.rgm",
                 R"(<rgm name="A" type="model" model="models\\broken.ltb" texture="" icon=""/>)");
    // Both puppets name a mapping under "..\rez", yet a.rgm was written beside the scene. It is
    // found because loadScene keeps only the file name.
    const std::string ssf = folder.write(
        "s.ssf",
        R"(<scene world="w" maincamera="0" nickname="n" server="127.0.0.1" port="6000">)"
        R"(<puppet id="0" rgm="..\\rez\\a.rgm" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>)"
        R"(<puppet id="1" rgm="..\\rez\\none.rgm" position="0,0,0" scale="1,1,1" orientation="0,0,0"/>)"
        R"(</scene>)");
    PreviewScene scene;
    std::vector<std::string> problems;
    // Bad puppets do not make the load fail; only the unreadable scene file at the end of this
    // test does.
    ASSERT_TRUE(loadScene(ssf, scene, problems));
    ASSERT_EQ(scene.puppets.size(), 2u);
    // The two problems come in puppet order, and the indexing below needs both to exist, hence an
    // assertion that stops the test.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("broken.lta:1: expected (matrix ...) in (transform ...)"),
              std::string::npos)
        << problems[0];
    EXPECT_NE(problems[1].find("none.rgm: not a readable puppet mapping"), std::string::npos)
        << problems[1];
    EXPECT_TRUE(scene.puppets[0].model.vertices.empty());

    EXPECT_FALSE(loadScene(folder.file("missing.ssf"), scene, problems));
}

// Counts the pixels that differ from the background, with x1 and y1 left out of the range. Nothing
// is clipped, so the rectangle must lie inside the picture.
std::size_t drawnPixels(const Picture& picture, int x0, int x1, int y0, int y1) {
    std::size_t drawn = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            drawn += picture.pixels[static_cast<std::size_t>(y * picture.width + x)] != kBackground;
        }
    }
    return drawn;
}

TEST(PreviewSceneTest, DrawsBothDemoPuppetsAndToblinsHeadTurnChangesOnlyToblin) {
    PreviewScene scene;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadScene(kDemo + "/stage.ssf", scene, problems));
    const Picture still = renderScene(scene, 320, 240);
    // Stops the test on a wrong size, since the loops below index a full 320 by 240 picture.
    ASSERT_EQ(still.pixels.size(), 320u * 240u);
    // Toblin stands left of the middle, Tilly right of it; nothing at the picture's top corners.
    EXPECT_GT(drawnPixels(still, 0, 160, 0, 240), 100u);
    EXPECT_GT(drawnPixels(still, 160, 320, 0, 240), 100u);
    EXPECT_EQ(drawnPixels(still, 0, 40, 0, 40), 0u);

    scene.puppets[0].values[0] = 100.0f;  // Toblin's "Head turn" to its max
    // No reload is needed: each rendering poses the puppets afresh from their current values.
    const Picture turned = renderScene(scene, 320, 240);
    // Changes are counted on each side of x = 160. A zero on the right shows that one puppet's
    // joint leaves the other's pixels alone.
    std::size_t changedLeft = 0;
    std::size_t changedRight = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto at = static_cast<std::size_t>(y * 320 + x);
            if (still.pixels[at] != turned.pixels[at]) {
                (x < 160 ? changedLeft : changedRight) += 1;
            }
        }
    }
    EXPECT_GT(changedLeft, 20u);
    EXPECT_EQ(changedRight, 0u);
}

// A square facing the camera at distance `z` on the camera's axis.
PuppetView square(float z, float half) {
    // About the least that viewScene will draw: one node, four vertices bound to it with full
    // weight, and two triangles sharing a diagonal. Without the node the puppet would be skipped.
    // Placement and camera stay at their defaults, so `z` is also the depth from the camera.
    PuppetView puppet;
    puppet.model.nodes.push_back({"root", -1, Mat4{}});
    puppet.model.vertices = {
        {-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
    puppet.model.triangles = {{0, 1, 2}, {0, 2, 3}};
    puppet.model.influences.assign(4, {{0, 1.0f}});
    return puppet;
}

TEST(PreviewSceneTest, TheNearerSurfaceHidesTheFartherWhicheverIsDrawnLast) {
    PreviewScene nearOnly;
    nearOnly.puppets.push_back(square(10, 1));
    PreviewScene both = nearOnly;
    both.puppets.push_back(square(20, 10));  // drawn after, in another colour, behind
    // At 64 by 64 the focal length is 32 / 0.577, about 55.4 pixels. The near square then reaches
    // 55.4 * 1 / 10, about 5.5 pixels from the middle, and the far one 55.4 * 10 / 20, about 27.7.
    const Picture alone = renderScene(nearOnly, 64, 64);
    const Picture hidden = renderScene(both, 64, 64);
    const std::size_t centre = 32 * 64 + 32;
    EXPECT_NE(alone.pixels[centre], kBackground);
    // Without the depth test the second puppet would paint its own palette colour over this pixel.
    EXPECT_EQ(hidden.pixels[centre], alone.pixels[centre]);
    // Row 10 has its pixel centres 21.5 above the middle: outside the near square, inside the far
    // one.
    EXPECT_NE(hidden.pixels[10 * 64 + 32], alone.pixels[10 * 64 + 32]);  // the far one shows around
}

}  // namespace
}  // namespace gantrix::preview
