// The rewarded-video controller. The half-back offers a video whose reward lifts the
// monk back up; declining lets the fall go on. No advertising network is wired in yet:
// the advert button only tells the player that the video is not available, and the
// decline button moves the round on.
#pragma once

#include "engine/component.h"

namespace tumble {

class Button;
class Text_Mesh;

class Ads_Ctrl : public Component {
  public:
    // The label the advert button shows while no video can be played.
    static constexpr const char* no_video_text = "视频暂未开放\n请点击继续下落";

    Ref<Button> Ads_Btn;
    Ref<Text_Mesh> ads_btn_text;  // its parent object is the advert panel

    // The half-back has begun: this is where loading a video will start.
    void Initt();
    // The advert button: there is no video to show yet, so it says so.
    void Do_Ads();
    // The decline button: the fall goes on.
    void Dis_Ads_Panel();

    template <class V>
    void fields(V& v) {
        v("Ads_Btn", Ads_Btn);
        v("ads_btn_text", ads_btn_text);
    }
    template <class M>
    static void methods(M& m) {
        m("Do_Ads", &Ads_Ctrl::Do_Ads);
        m("Dis_Ads_Panel", &Ads_Ctrl::Dis_Ads_Panel);
    }
};

}  // namespace tumble
