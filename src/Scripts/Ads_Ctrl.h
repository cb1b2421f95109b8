// The rewarded-video controller, the one component that talks to the advert network.
// A half-back offers a video whose reward lifts the monk back up; declining lets the fall
// go on. It initialises the network on first use (that outlives the scene), loads a
// video, shows it on a tap, keeps the advert button's label and tappability in step, and
// tells the monk the outcome through Player_Ctrl::fly_up_mark.
//
// The network's events arrive on its own threads. Each listener hands its event to the
// main thread, where it is handled at the start of the next frame; an event whose
// controller has gone with its scene (or whose advert was disposed meanwhile) is dropped
// there, unseen.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/ads/ad_sdk.h"
#include "engine/component.h"

namespace tumble {

class Button;
class Text_Mesh;

class Ads_Ctrl : public Component {
  public:
    // The button's labels.
    static constexpr const char* ready_text = "点击观看视频\n高升白线之上";
    static constexpr const char* load_failed_text = "请检查网络\n或联网权限\n重新点击";
    static constexpr const char* loading_text = "视频加载中\n请稍等";
    static constexpr const char* play_failed_text = "奖励广告\n播放失败\n请重试";
    // The network refused to start (no secrets, a wrong key): no video this run.
    static constexpr const char* unavailable_text = "视频暂时\n不能播放";
    // What the configuration and the request carry besides the deployment settings.
    static constexpr const char* media_name = "Orlavind";
    static constexpr const char* media_version = "1";
    static constexpr const char* request_extra = "{}";
    static constexpr int reward_count = 10;

    // Receives a rewarded video's load events (on any thread).
    class RewardVideoAdLoadListener : public ads::Load_Listener {
      public:
        // Made for the controller's current advert.
        explicit RewardVideoAdLoadListener(Ads_Ctrl* context);
        Ref<Ads_Ctrl> example;
        std::weak_ptr<ads::Reward_Video_Ad> advert;  // whose events these are
        void on_error(int code, const std::optional<std::string>& message) override;
        void on_loaded(const ads::Ad_Handle& ad) override;
        void on_cached(const ads::Ad_Handle& ad) override;
    };

    // Receives a rewarded video's display events (on any thread).
    class RewardVideoInteractionListener : public ads::Interaction_Listener {
      public:
        explicit RewardVideoInteractionListener(Ads_Ctrl* context);
        Ref<Ads_Ctrl> example;
        void on_shown(const ads::Ad_Handle& ad) override;
        void on_closed(const ads::Ad_Handle& ad) override;
        void on_video_complete(const ads::Ad_Handle& ad) override;
        void on_video_error(const ads::Ad_Handle& ad) override;
        void on_reward_verify(const ads::Ad_Handle& ad, bool verified, int amount,
                              const std::string& name, int code, const std::string& msg) override;
        void on_skipped(const ads::Ad_Handle& ad) override;
    };

    // The game's answers to the network's privacy questions.
    class FormalCustomControllerWrapper : public ads::Privacy_Answers {
      public:
        explicit FormalCustomControllerWrapper(Ads_Ctrl* context);
        Ref<Ads_Ctrl> example;
        bool can_use_location() const override { return true; }
        std::optional<std::string> location() const override { return std::nullopt; }
        bool can_use_phone_state() const override { return true; }
        std::string dev_imei() const override { return ""; }
        bool can_use_wifi_state() const override { return true; }
        bool can_use_write_external() const override { return true; }
        std::optional<std::string> dev_oaid() const override { return std::nullopt; }
        bool alist() const override { return true; }
        bool can_use_android_id() const override { return true; }
        std::optional<std::string> custom_user_profile() const override { return std::nullopt; }
    };

    // Receives the result of the user-action report (on any thread).
    class CustomUserAction : public ads::User_Action_Listener {
      public:
        explicit CustomUserAction(Ads_Ctrl* context);
        Ref<Ads_Ctrl> example;
        void on_success() override;
        void on_error(int code, const std::string& message) override;
    };

    Ref<Button> Ads_Btn;
    Ref<Text_Mesh> ads_btn_text;  // its parent object is the advert panel
    bool do_reward = false;       // a verified reward not granted yet
    // The placement's space id: a deployment setting, read when the controller is made.
    int PORTRAIT_REWARD_ID = 0;
    ads::Ad_Handle _rewardVideoAd;
    // The thread that made the first controller: the main thread.
    static std::atomic<std::thread::id> mainThreadId;
    bool can_play_reward_video = false;

    void on_create() override;
    void on_destroy() override;

    void Initt();
    void Do_Ads();
    void Dis_Ads_Panel();
    void LoadRewardVideoAd();
    void PlayRewardVideoAd();
    void Can_Play_Video(bool can_playy);
    void Reward_Action();
    void Init();
    void OnClickUserActionButton();
    void RequestPermission();
    void ShowText(const std::string& content);

    // Events handled on the main thread so far, and any that reached a handler off it
    // (which would be a fault).
    int events_handled() const { return events_handled_; }
    static int events_handled_off_main_thread();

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

  private:
    Sequence Load_Reward_Video();
    ads::Ad_Sdk* sdk() const;
    // Runs `handle` on the main thread at the start of the next frame, if the controller
    // is still there then. Callable from any thread.
    static void hand_off(const Ref<Ads_Ctrl>& to, std::function<void(Ads_Ctrl&)> handle);
    // For events about one advert: also dropped when that advert is no longer current.
    static void hand_off_for(const Ref<Ads_Ctrl>& to, const ads::Ad_Handle& ad,
                             std::function<void(Ads_Ctrl&)> handle);
    // For display events: the advert shown last also counts after a new one replaced it
    // (a network may verify the reward after the close).
    static void hand_off_shown(const Ref<Ads_Ctrl>& to, const ads::Ad_Handle& ad,
                               std::function<void(Ads_Ctrl&)> handle);
    // The shown advert closed without a reward: it is used up, so a new one loads.
    void Load_After_Close();
    // The network refused to start: said once per run, the button says so.
    void Initialisation_Refused(const std::string& why);
    void Show_Unavailable();
    void handle_event(const std::function<void(Ads_Ctrl&)>& handle);
    static bool on_main_thread();
    void set_label(const char* text);
    void set_tappable(bool tappable);

    int events_handled_ = 0;
    bool closed_ = false;   // the advert shown last has closed
    ads::Ad_Handle shown_;  // that advert, once a new one has replaced it
};

}  // namespace tumble
