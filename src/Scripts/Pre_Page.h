#pragma once
// The front page: plays its music if sound is on, and answers the play, video and sound
// buttons. Play loads the round scene once, however often it is pressed.
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/deployment.h"
#include "engine/render_components.h"

namespace tumble {

class Pre_Page : public Component {
  public:
    Obj load_info;  // "loading", shown when play is pressed
    Obj title_obj;  // hidden when play is pressed
    bool has_load_scene = false;
    Ref<Audio_Source> sound_source;

    void on_create() override;

    void PLayy();
    void Video_Link();
    void BGM_Switch();

    template <class V>
    void fields(V& v) {
        v("load_info", load_info);
        v("title_obj", title_obj);
        v("has_load_scene", has_load_scene);
        v("sound_source", sound_source);
    }
    template <class M>
    static void methods(M& m) {
        m("PLayy", &Pre_Page::PLayy);
        m("Video_Link", &Pre_Page::Video_Link);
        m("BGM_Switch", &Pre_Page::BGM_Switch);
    }
};

// The video page's address, a deployment setting (TUMBLE_VIDEO_URL, else "video_url" of
// deploy.json: engine/deployment.h). Nothing, with one error line saying why, when
// neither gives one or when the address names no host ("http://").
std::optional<std::string> configured_video_url(const Deployment& deployment);

}  // namespace tumble
