// Developer aid: reports scripted hits to the target spawner exactly as a thrown axe
// does (Shot_Target::New_Target), so the stack and the trail can be watched without
// aiming. It does nothing unless the environment variable TUMBLE_DEV_HITS is set, e.g.
//
//     TUMBLE_DEV_HITS="60:3,120:5" build/tumble --scene 0
//
// a list of frame:index pairs: at that frame of the scene (1 = its first frame) the ring
// at that index is reported hit. See docs/targets.md.
#pragma once

#include <string_view>
#include <vector>

#include "engine/component.h"

namespace tumble {

class Dev_Hit_Key : public Component {
  public:
    struct Scripted_Hit {
        long frame = 0;
        int index = 0;
    };
    // The hits of a TUMBLE_DEV_HITS text; malformed entries are left out (and named in
    // `bad`, when given).
    static std::vector<Scripted_Hit> parse(std::string_view text,
                                           std::vector<std::string_view>* bad = nullptr);

    void on_create() override;
    void update() override;

  private:
    std::vector<Scripted_Hit> hits_;
    long frame_ = 0;
};

}  // namespace tumble
