/*
 * Builds a full-screen video out of ordinary engine objects and plays it by advancing a clock each
 * frame. Opening it creates the object tree, mutes the game and draws the first picture; after
 * that the per-frame update moves the clock, tells the advert what happened and redraws everything
 * from the elapsed time. The ended and errored flags decide which buttons work: skipping is
 * possible only before either is set, closing only after. Destroying the root object gives the
 * game its old mute state back and reports the close if the button has not done so.
 */
#include "engine/ads/sim_video_screen.h"

#include <cmath>
#include <string>

#include "engine/portable_math.h"
#include "engine/render_components.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace tumble::ads {

namespace {

// Shared by the bar's background and by the sum in draw() that keeps the fill's left edge on it.
constexpr float bar_width = 460;

// `at` is relative to the parent. Every level of nesting adds -1 in z, which sets a label apart
// from its button and the sun apart from the picture.
Obj screen_object(World& world, Node parent, const char* name, Vector2 at) {
    Obj o = world.create_object(name, parent);
    o.node().set_local_position({at.x, at.y, -1});
    return o;
}

Sprite_Renderer& add_sprite(Obj o, Vector2 size, Colour colour) {
    auto& s = o.add<Sprite_Renderer>();
    s.on_screen = true;
    s.size = size;
    s.colour = colour;
    return s;
}

Text_Mesh& add_text(Obj o, const std::string& text, float size, Colour colour) {
    auto& t = o.add<Text_Mesh>();
    t.on_screen = true;
    t.text = text;
    t.size = size;
    t.colour = colour;
    return t;
}

// A button with a label; `method` is called on `target` when it is clicked.
Obj add_button(World& world, Node parent, const char* name, Vector2 at, Vector2 size,
               const std::string& label, Obj target, const std::string& method) {
    Obj o = screen_object(world, parent, name, at);
    add_sprite(o, size, {0.5f, 0.22f, 0.03f, 1});  // dark enough for a white label
    auto& b = o.add<Button>();
    b.size = size;
    // The method is a string such as "Sim_Video_Screen.Skip", so the compiler does not check it:
    // it has to agree with the names offered in methods() and with the component's registered
    // name.
    b.on_click.push_back({target, method});
    add_text(screen_object(world, o.node(), "Label", {0, 0}), label, 30, {1, 1, 1, 1});
    o.set_active(false);
    return o;
}

}  // namespace

void Sim_Video_Screen::open(World& world, std::shared_ptr<Video_Screen_Owner> ad,
                            Playback_Plan plan, const Video_Screen_Texts& texts) {
    Obj root = world.create_object("Advert_Video");
    root.node().set_position({reference_width / 2, reference_height / 2, 0});
    // Covers the whole screen and takes every touch that misses the video's own buttons.
    add_sprite(root, {540, 960}, {0.02f, 0.02f, 0.04f, 1});
    auto& blocker = root.add<Button>();
    blocker.size = {540, 960};
    auto& screen = root.add<Sim_Video_Screen>();
    // The shared pointer keeps the advert alive for as long as this component exists, since every
    // later step reports to it.
    screen.ad_ = std::move(ad);
    screen.plan_ = plan;
    screen.texts_ = texts;
    // The video has the sound, as on a phone where the game loses focus meanwhile.
    screen.game_was_muted_ = world.services().muted();
    world.services().set_muted(true);

    Node n = root.node();
    add_text(screen_object(world, n, "Title", {0, 330}), texts.title, 34, {1, 0.87f, 0.5f, 1});
    screen.picture_ = screen_object(world, n, "Picture", {0, 110});
    add_sprite(screen.picture_, {500, 320}, {0.3f, 0.5f, 0.8f, 1});
    screen.ball_ = screen_object(world, screen.picture_.node(), "Sun", {0, 0});
    add_sprite(screen.ball_, {70, 70}, {1, 0.9f, 0.4f, 1});
    screen.cloud_ = screen_object(world, screen.picture_.node(), "Cloud", {0, 90});
    add_sprite(screen.cloud_, {140, 36}, {1, 1, 1, 0.9f});
    // Two hills in front of the sky and the sun.
    add_sprite(screen_object(world, screen.picture_.node(), "Far_Hill", {-110, -120}), {280, 80},
               {0.45f, 0.7f, 0.4f, 1});
    add_sprite(screen_object(world, screen.picture_.node(), "Near_Hill", {120, -130}), {260, 60},
               {0.3f, 0.55f, 0.3f, 1});
    // Outlined: the sky behind it drifts through light colours.
    Text_Mesh& caption = add_text(screen_object(world, screen.picture_.node(), "Caption", {0, -40}),
                                  texts.picture, 36, {1, 1, 1, 1});
    caption.outline_colour = {0.1f, 0.15f, 0.3f, 1};
    caption.outline_width = 0.1f;
    add_sprite(screen_object(world, n, "Bar", {0, -80}), {bar_width, 14}, {0.3f, 0.3f, 0.3f, 1});
    screen.bar_fill_ = screen_object(world, n, "Bar_Fill", {0, -80});
    add_sprite(screen.bar_fill_, {0, 14}, {1, 0.75f, 0.3f, 1});
    screen.countdown_ = screen_object(world, n, "Countdown", {0, -150});
    add_text(screen.countdown_, "", 32, {1, 1, 1, 1});
    screen.status_ = screen_object(world, n, "Status", {0, -220});
    add_text(screen.status_, "", 32, {1, 0.87f, 0.5f, 1});
    // The target is the root because the Sim_Video_Screen component sits there. Both buttons start
    // inactive: draw() shows Skip when its time comes, end_with() shows Close.
    screen.skip_ = add_button(world, n, "Skip", {180, 400}, {140, 64}, texts.skip, root,
                              "Sim_Video_Screen.Skip");
    screen.close_ = add_button(world, n, "Close", {0, -320}, {240, 84}, texts.close, root,
                               "Sim_Video_Screen.Close");
    screen.draw();
}

void Sim_Video_Screen::update() {
    services().set_muted(true);  // a return of the window's focus does not unmute it
    // The start is reported from the first update, once, and not from within open().
    if (!started_) {
        started_ = true;
        ad_->screen_started();
    }
    // Once the video has ended or failed the clock stands still, so the picture freezes while the
    // screen waits for Close.
    if (!ended_ && !errored_) {
        elapsed_ += time().frame_time;
        // The error is tested first, so it wins if one long frame passes both the error time and
        // the end. With error_at 3 and video_seconds 5, the first frame at or past 3 fails the
        // video and screen_finished() is not called.
        if (plan_.error_at && elapsed_ >= *plan_.error_at) {
            errored_ = true;
            ad_->screen_video_error();
            end_with(texts_.error);
        } else if (elapsed_ >= plan_.video_seconds) {
            // A frame usually overshoots the end; setting the exact length makes the last picture
            // show a full bar.
            elapsed_ = plan_.video_seconds;
            ended_ = true;
            ad_->screen_finished();
            end_with(texts_.finished);
        }
    }
    draw();
}

// Callers set ended_ or errored_ first; otherwise the next draw() could switch Skip on again.
void Sim_Video_Screen::end_with(const std::string& status) {
    if (auto* t = status_.get<Text_Mesh>()) t->text = status;
    skip_.set_active(false);
    close_.set_active(true);
}

void Sim_Video_Screen::draw() {
    // Progress from 0 to 1. A video of no length counts as complete, which avoids a division by
    // zero.
    double t = plan_.video_seconds > 0 ? elapsed_ / plan_.video_seconds : 1;
    // The "video": the sky's colour drifts and a sun crosses it.
    float hue = static_cast<float>(std::fmod(0.55 + 0.12 * t, 1.0));
    if (auto* s = picture_.get<Sprite_Renderer>()) s->colour = hsv_to_rgb(hue, 0.5f, 0.9f);
    // The sun moves from x -200 to 200 on an arc: y is 40 at both ends and about 100 at t = 0.5.
    ball_.node().set_local_position({static_cast<float>(-200 + 400 * t),
                                     static_cast<float>(40 + 60 * portable::sin(t * 3.14159)), -1});
    cloud_.node().set_local_position({static_cast<float>(180 - 360 * t), 100, -1});
    float fill = static_cast<float>(bar_width * std::min(1.0, t));
    if (auto* s = bar_fill_.get<Sprite_Renderer>()) s->size.x = fill;
    // Moving the centre as the width grows keeps the left edge still. Half way, the fill is 230
    // wide and centred at -115, so its left edge is at -230, the same as the 460-wide
    // background's.
    bar_fill_.node().set_local_position({(fill - bar_width) / 2, -80, -1});
    if (auto* c = countdown_.get<Text_Mesh>()) {
        // Rounded up, so 4.2 seconds left reads 5 and the count does not show 0 while time
        // remains.
        int left = static_cast<int>(std::ceil(plan_.video_seconds - elapsed_));
        c->text = closable() ? "" : std::to_string(std::max(left, 0)) + texts_.seconds_left;
    }
    // A negative skip_after means that the video offers no skip.
    if (!closable() && plan_.skip_after >= 0 && elapsed_ >= plan_.skip_after)
        skip_.set_active(true);
}

void Sim_Video_Screen::Skip() {
    // A click that arrives after the end or an error is ignored, so the advert is not told of a
    // skip after a finish.
    if (closable()) return;
    ended_ = true;
    ad_->screen_skipped();
    end_with("");
}

void Sim_Video_Screen::Close() {
    if (closed_ || !closable()) return;
    // Set before the object is destroyed, so that on_destroy() does not report the close a second
    // time.
    closed_ = true;
    ad_->screen_closed();
    object().destroy();
}

void Sim_Video_Screen::on_destroy() {
    // Done here and not in Close(), so the sound is restored when the scene takes the screen away
    // as well.
    services().set_muted(game_was_muted_);
    // The scene went away under the video: the network sees it closed.
    if (!closed_ && ad_) {
        closed_ = true;
        ad_->screen_closed();
    }
}

}  // namespace tumble::ads
