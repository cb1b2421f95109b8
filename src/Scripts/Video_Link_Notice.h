#pragma once
// Says on screen, for a moment, that the video page could not be opened (no page set,
// no browser on this system). Bind Check after the video switch in the button's
// on_click: it asks the platform whether an address went to the browser since it last
// looked, and shows notice_obj when none did.
#include <cstddef>

#include "engine/component.h"

namespace tumble {

class Video_Link_Notice : public Component {
  public:
    Obj notice_obj;             // inactive until a link fails
    float show_seconds = 2.5f;  // how long it stays

    void on_create() override;
    void update() override;
    void Check();
    bool is_showing() const { return left_seconds_ > 0; }

    template <class V>
    void fields(V& v) {
        v("notice_obj", notice_obj);
        v("show_seconds", show_seconds);
    }
    template <class M>
    static void methods(M& m) {
        m("Check", &Video_Link_Notice::Check);
    }

  private:
    std::size_t opened_seen_ = 0;
    float left_seconds_ = 0;
};

}  // namespace tumble
