// The simulated advert network's video screen, in the game's words.
#include "engine/ads/video_screen_texts.h"
#include "game.h"

namespace tumble {

ads::Video_Screen_Texts advert_video_texts() {
    ads::Video_Screen_Texts t;
    t.title = "激励视频";
    t.picture = "葫芦山\n云海漫游";
    t.skip = "跳过";
    t.close = "关闭广告";
    t.finished = "视频播放完毕";
    t.error = "视频播放出错";
    t.seconds_left = " 秒后可获得奖励";
    return t;
}

}  // namespace tumble
