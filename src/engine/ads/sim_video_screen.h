#pragma once
// The simulated network's full-screen video, drawn over the game with the engine's own
// screen sprites, texts and buttons: a short animated picture with a countdown, a skip
// button after a few seconds, and a close button at the end (or after a playback error).
// It runs on the main thread and tells its advert what happened; the advert sends the
// events from the network's threads.
#include <memory>

#include "engine/ads/sim_network.h"
#include "engine/component.h"

namespace tumble::ads {

class Sim_Video_Screen : public Component {
  public:
    // Texts the player sees.
    static constexpr const char* title_text = "激励视频";
    static constexpr const char* picture_text = "葫芦山\n云海漫游";
    static constexpr const char* skip_text = "跳过";
    static constexpr const char* close_text = "关闭广告";
    static constexpr const char* finished_text = "视频播放完毕";
    static constexpr const char* error_text = "视频播放出错";

    // Builds the screen on top of everything the scene shows and starts the video.
    static void open(World& world, std::shared_ptr<Video_Screen_Owner> ad, Playback_Plan plan);

    void update() override;
    void on_destroy() override;
    void Skip();
    void Close();

    // Where the video is, for tests and screenshots.
    double elapsed() const { return elapsed_; }
    bool closable() const { return ended_ || errored_; }

    template <class M>
    static void methods(M& m) {
        m("Skip", &Sim_Video_Screen::Skip);
        m("Close", &Sim_Video_Screen::Close);
    }

  private:
    void end_with(const char* status);
    void draw();

    std::shared_ptr<Video_Screen_Owner> ad_;
    Playback_Plan plan_;
    double elapsed_ = 0;
    bool started_ = false, ended_ = false, errored_ = false, closed_ = false;
    bool game_was_muted_ = false;
    Obj picture_, ball_, cloud_, bar_fill_, countdown_, status_, skip_, close_;
};

}  // namespace tumble::ads
