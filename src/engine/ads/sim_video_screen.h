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
    // Builds the screen on top of everything the scene shows and starts the video; it
    // says what `texts` say.
    static void open(World& world, std::shared_ptr<Video_Screen_Owner> ad, Playback_Plan plan,
                     const Video_Screen_Texts& texts);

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
    void end_with(const std::string& status);
    void draw();

    std::shared_ptr<Video_Screen_Owner> ad_;
    Playback_Plan plan_;
    Video_Screen_Texts texts_;
    double elapsed_ = 0;
    bool started_ = false, ended_ = false, errored_ = false, closed_ = false;
    bool game_was_muted_ = false;
    Obj picture_, ball_, cloud_, bar_fill_, countdown_, status_, skip_, close_;
};

}  // namespace tumble::ads
