// The story as a player sees it on the board: the picture drawn at the start and at the
// end of each of the 56 steps, with the camera on the step's framing. Each step changes a
// visible share of the picture (what it builds, grows or carries, and the monk's walk), the
// monk stands in the picture at least 40 pixels tall, and no screen text covers him; in the
// complete story the merit text stands clear of him too.
//
// With TUMBLE_STORY_SHEET_OUT naming a PNG file, the end pictures of the 56 steps are also
// written there as one contact sheet, four to a row at half size (docs/story.md shows it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "Treasure_Box/Story_Framing_Ctrl.h"
#include "engine/component_types.h"
#include "engine/picture/png_io.h"
#include "engine/scene_file.h"
#include "engine/touch_script.h"
#include "game.h"
#include "offscreen_gl.h"
#include "recorded_round.h"
#include "round_framing.h"

namespace tumble {
namespace {

using namespace framing;

struct Picture {
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
};

// The share of pixels that differ by more than a tenth of full scale in some channel.
double changed_share(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 25) {
                ++changed;
                break;
            }
        }
    }
    return static_cast<double>(changed) / static_cast<double>(a.rgba.size() / 4);
}

// The box of the meshes under `node` in the picture's own coordinates, 0 to 1 across and
// up, through the story camera.
Rect picture_box(Node node, const Camera& camera, float aspect) {
    const Matrix vp = camera_view(camera, aspect).view_projection;
    Rect box;
    auto visit = [&](auto& self, Node n) -> void {
        Obj o = n.object();
        if (!o.active_in_hierarchy()) return;
        if (auto* r = o.get<Mesh_Renderer>(); r && r->visible) {
            const Matrix m = n.world_matrix();
            const Vector half = r->mesh.size * 0.5f;
            for (int i = 0; i < 8; ++i) {
                const Vector corner((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                    (i & 4) ? half.z : -half.z);
                const glm::vec4 clip = vp * m * glm::vec4(corner, 1);
                box.add({(clip.x / clip.w + 1) / 2, (clip.y / clip.w + 1) / 2});
            }
        }
        for (int i = 0; i < n.child_count(); ++i) self(self, n.child(i));
    };
    visit(visit, node);
    return box;
}

// A box of the picture's coordinates on the screen, where the picture shows.
Rect on_screen(const Rect& in_picture, const Rect& picture) {
    Rect r;
    const float w = picture.x1 - picture.x0, h = picture.y1 - picture.y0;
    r.add({picture.x0 + in_picture.x0 * w, picture.y0 + in_picture.y0 * h});
    r.add({picture.x0 + in_picture.x1 * w, picture.y0 + in_picture.y1 * h});
    return r;
}

struct Story_Frames : ::testing::Test {
    Offscreen_Gl gl{TUMBLE_ASSET_DIR};
    World world{7};
    Treasure_Manager* story = nullptr;
    Story_Framing_Ctrl* framing = nullptr;
    Camera* camera = nullptr;
    Node picture_node;

    void SetUp() override {
        register_game_components();
        ASSERT_TRUE(gl.ok()) << gl.error;
        // The notes' round with its story opened: the board and its picture as the player
        // has them while the story plays.
        register_scene_folders(world, TUMBLE_ASSET_DIR);
        world.load_scene_now("0");
        Touch_Script_Player touches(recorded_round("story-opened.txt"));
        for (std::int64_t f = 1; f <= 2130; ++f) {
            touches.feed(world.input(), f);
            world.run_frame(1.0f / 60);
        }
        story = world.find_single<Treasure_Manager>().get();
        framing = world.find_single<Story_Framing_Ctrl>().get();
        ASSERT_NE(story, nullptr);
        ASSERT_NE(framing, nullptr);
        ASSERT_TRUE(story->is_treasure_box_action) << "the story did not open";
        camera = story->treasure_cam_trans.object().get<Camera>();
        ASSERT_NE(camera, nullptr);
        picture_node = world.find_object("Settlement/Board/Story_Img").node();
        ASSERT_TRUE(picture_node.valid());
    }

    // Step g at its start (progress 0) or end (1), the camera settled on its framing, the
    // title and the progress as the playback writes them.
    void pose(int g, float progress) {
        int offset = 0;
        for (int c = 0; c < story->clip_count; ++c) {
            const int transitions = story->clip_step_count_list[c] - 1;
            if (g < offset + transitions) {
                story->now_clip_index = c;
                story->now_clip_step_index = g - offset;
                break;
            }
            offset += transitions;
        }
        story->now_index_in_all_clip = g;
        story->old_clip_total_step_length = story->all_clip_step_tatal_score_list[g];
        story->now_clip_length = story->all_clip_step_Need_score_list[g];
        story->now_clip_step_count = static_cast<int>(progress * story->now_clip_length);
        story->progress = progress;
        story->Special_Obj_For_Clip();
        story->Refresh_Anim_Data();
        story->Init_Anim();
        story->story_title_text->text = story->step_title();
        story->progress_text->text = story->progress_label();
        settle();
    }
    void settle() {
        framing->Place_Pivot();
        story->cam_trans_ref.set_local_rotation(identity_rotation);
        story->treasure_cam_trans.set_position(story->cam_trans_ref.position());
        story->treasure_cam_trans.set_rotation(story->cam_trans_ref.rotation());
    }
    Picture draw() {
        gl.draw(world, 540, 960);
        Picture p;
        p.rgba = gl.renderer->read_picture(*camera, p.width, p.height);
        return p;
    }
    // The monk's box on the screen, and the picture's.
    Rect monk_on_screen(const Picture& p) {
        return on_screen(picture_box(story->animed_trans[0], *camera,
                                     static_cast<float>(p.width) / static_cast<float>(p.height)),
                         screen_box(world, picture_node));
    }
};

TEST_F(Story_Frames, EveryStepChangesThePictureAndNoTextCoversTheMonk) {
    const char* sheet_out = std::getenv("TUMBLE_STORY_SHEET_OUT");
    std::vector<Picture> ends;
    for (int g = 0; g < 56; ++g) {
        SCOPED_TRACE("step " + std::to_string(g) + " " + story->stroy_title_names[g + 1]);
        pose(g, 0);
        const Picture start = draw();
        pose(g, 1);
        const Picture end = draw();
        ASSERT_GT(end.width, 0);
        EXPECT_GE(changed_share(start, end), 0.02);

        const Rect picture = screen_box(world, picture_node);
        const Rect monk = monk_on_screen(end);
        EXPECT_TRUE(monk.inside(picture)) << "the monk is not wholly in the picture";
        EXPECT_GE(monk.y1 - monk.y0, 40) << "the monk is too small to see";
        for (const Screen_Thing& t : screen_things(world, *gl.font)) {
            EXPECT_FALSE(t.rect.overlaps(monk)) << t.name << " covers the monk";
        }
        if (sheet_out) ends.push_back(end);
    }

    // Complete: the monk on his throne, the box open, the merit text beside him.
    story->is_finish_all_anim = true;
    story->now_score = story->all_clip_step_tatal_score_list[56] + 1234;
    story->max_story_score = story->all_clip_step_tatal_score_list[56];
    story->gongde_txt->text = "功德量\n1234";
    story->gongde_txt->node().set_local_scale(Vector(0.2f));
    story->box.set_active(false);
    settle();
    const Picture done = draw();
    const float aspect = static_cast<float>(done.width) / static_cast<float>(done.height);
    const Rect monk = picture_box(story->animed_trans[0], *camera, aspect);
    Text_Mesh& merit = *story->gongde_txt;
    const Text_Layout layout = layout_text(*gl.font, merit.text);
    const Vector2 half = layout.size * merit.size * 0.5f;
    const Matrix vp = camera_view(*camera, aspect).view_projection;
    Rect text;
    for (Vector2 corner : {Vector2(-1, -1), Vector2(1, -1), Vector2(-1, 1), Vector2(1, 1)}) {
        const glm::vec4 clip = vp * merit.node().world_matrix() * glm::vec4(corner * half, 0, 1);
        text.add({(clip.x / clip.w + 1) / 2, (clip.y / clip.w + 1) / 2});
    }
    EXPECT_FALSE(text.overlaps(monk)) << "the merit text covers the finished monk";
    EXPECT_TRUE(text.inside(Rect{0, 0, 1, 1})) << "the merit text leaves the picture";

    if (sheet_out) {
        // Four to a row, each half the picture's width and height.
        constexpr int shrink = 2;
        const int w = ends[0].width / shrink, h = ends[0].height / shrink, columns = 4;
        const int rows = (static_cast<int>(ends.size()) + columns - 1) / columns;
        std::vector<unsigned char> sheet(static_cast<std::size_t>(w * columns) * h * rows * 4, 255);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const int ox = static_cast<int>(k) % columns * w,
                      oy = static_cast<int>(k) / columns * h;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;  // the mean of the pixels it stands for
                        for (int dy = 0; dy < shrink; ++dy)
                            for (int dx = 0; dx < shrink; ++dx)
                                sum += ends[k].rgba[((static_cast<std::size_t>(y * shrink + dy) *
                                                          ends[k].width +
                                                      x * shrink + dx) *
                                                     4) +
                                                    c];
                        sheet[((static_cast<std::size_t>(oy + y) * w * columns) + ox + x) * 4 + c] =
                            static_cast<unsigned char>(sum / (shrink * shrink));
                    }
                }
            }
        }
        EXPECT_TRUE(write_png(sheet_out, w * columns, h * rows, sheet)) << sheet_out;
    }
}

}  // namespace
}  // namespace tumble
