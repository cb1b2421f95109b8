/*
 * Loads a rewarded video, shows it on a tap and turns its outcome into a reward. Initt, or a tap
 * with no video ready, leads into Load_Reward_Video, which starts the network if need be and then
 * creates an advert with a load listener. Network events pass through hand_off to the main thread,
 * where the handlers change the shared state: the current advert, the one shown before it, and the
 * flags do_reward, closed_ and can_play_reward_video. Close and verification may come in either
 * order; both call Reward_Action, which pays out once the second arrives.
 */
#include "Scripts/Ads_Ctrl.h"

#include <chrono>
#include <ctime>

#include "Scripts/Player_Ctrl.h"
#include "engine/deployment.h"
#include "engine/render_components.h"
#include "engine/world.h"

namespace tumble {

// Holds the id of no thread until on_create runs, so on_main_thread answers false before that.
// Atomic because listeners read it on the network's threads.
std::atomic<std::thread::id> Ads_Ctrl::mainThreadId{};

namespace {

std::atomic<int> handled_off_main_thread{0};

// The display events' own tag, in front of the advert's type.
constexpr const char* video_tag = "[激励视频] ";

const char* yes_no(bool b) {
    return b ? "True" : "False";
}

// The local date and time in the short form a Chinese phone shows: 2026/1/5 9:07.
std::string local_short_date_time() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026/1. Only the minutes
    // are padded, to two digits.
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

std::int64_t milliseconds_since_1970() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const ads::Ad_Deployment& deployment(const World& world) {
    return world.deployment().advert;
}

}  // namespace

// Hand-off -------------------------------------------------------------------------

bool Ads_Ctrl::on_main_thread() {
    return std::this_thread::get_id() == mainThreadId.load();
}

int Ads_Ctrl::events_handled_off_main_thread() {
    return handled_off_main_thread;
}

// The closure keeps a copy of the Ref, not a controller pointer, and resolves it only when it
// runs, since the scene may end between the post and the next frame. Without a world there is no
// queue, and the event is dropped at once.
void Ads_Ctrl::hand_off(const Ref<Ads_Ctrl>& to, std::function<void(Ads_Ctrl&)> handle) {
    World* world = to.world();
    if (!world) return;
    // Owned by the controller: dropped unseen once its scene has gone.
    world->main_thread().post(to.id(), [to, handle = std::move(handle)] {
        if (Ads_Ctrl* c = to.get()) c->handle_event(handle);
    });
}

void Ads_Ctrl::handle_event(const std::function<void(Ads_Ctrl&)>& handle) {
    if (!world().main_thread().is_main_thread()) {
        ++handled_off_main_thread;
        log::error("an advert event was handled off the main thread");
    }
    // Also counts events that the advert check in hand_off_for or hand_off_shown then ignores,
    // since that check is part of handle.
    ++events_handled_;
    handle(*this);
}

void Ads_Ctrl::hand_off_for(const Ref<Ads_Ctrl>& to, const ads::Ad_Handle& ad,
                            std::function<void(Ads_Ctrl&)> handle) {
    // The advert is compared on the main thread: it may have been replaced meanwhile.
    hand_off(to, [ad, handle = std::move(handle)](Ads_Ctrl& c) {
        // The null test matters: a freed advert locks to null, and _rewardVideoAd is null between
        // adverts, so the comparison alone would let a stale event through.
        if (!ad || c._rewardVideoAd != ad) return;  // disposed: its late events mean nothing
        handle(c);
    });
}

void Ads_Ctrl::hand_off_shown(const Ref<Ads_Ctrl>& to, const ads::Ad_Handle& ad,
                              std::function<void(Ads_Ctrl&)> handle) {
    hand_off(to, [ad, handle = std::move(handle)](Ads_Ctrl& c) {
        // Say advert A closes unrewarded and B replaces it: A sits in shown_, so its late reward
        // still passes. Once B has closed the same way, B takes that slot and events from A are
        // dropped.
        if (!ad || (c._rewardVideoAd != ad && c.shown_ != ad)) return;
        handle(c);
    });
}

// Listeners ------------------------------------------------------------------------

Ads_Ctrl::RewardVideoAdLoadListener::RewardVideoAdLoadListener(Ads_Ctrl* context)
    : example(context), advert(context->_rewardVideoAd) {}

void Ads_Ctrl::RewardVideoAdLoadListener::on_error(int code,
                                                   const std::optional<std::string>& message) {
    // Built before the hand-off because message is a reference for this call only, while the
    // closure runs later.
    std::string text = "加载激励视频错误! 错误 code: " + std::to_string(code) +
                       " message: " + (message ? *message : "NULL");
    hand_off_for(example, advert.lock(), [text](Ads_Ctrl& c) {
        log::error(text);
        c.Can_Play_Video(false);
    });
}

void Ads_Ctrl::RewardVideoAdLoadListener::on_loaded(const ads::Ad_Handle& ad) {
    bool main = on_main_thread();  // where the event arrived, not where it is handled
    hand_off_for(example, advert.lock(), [ad, main](Ads_Ctrl& c) {
        c.ShowText(ad->type() + "素材 Load 完毕! ad != null: " + yes_no(ad != nullptr) +
                   " Thread On MainThread: " + yes_no(main));
        c.Can_Play_Video(true);
    });
}

void Ads_Ctrl::RewardVideoAdLoadListener::on_cached(const ads::Ad_Handle& ad) {
    bool main = on_main_thread();
    hand_off_for(example, advert.lock(), [ad, main](Ads_Ctrl& c) {
        c.ShowText(ad->type() + "素材 Cached 完毕! ad != null: " + yes_no(ad != nullptr) +
                   " Thread On MainThread: " + yes_no(main));
        c.Can_Play_Video(true);
    });
}

Ads_Ctrl::RewardVideoInteractionListener::RewardVideoInteractionListener(Ads_Ctrl* context)
    : example(context) {}

void Ads_Ctrl::RewardVideoInteractionListener::on_shown(const ads::Ad_Handle& ad) {
    hand_off_shown(example, ad, [ad](Ads_Ctrl& c) {
        c.ShowText(video_tag + ad->type() + " OnAdShow");
        // No second tap while the video is up. An error or an unrewarded close makes the button
        // tappable again; a reward hides the panel instead.
        c.set_tappable(false);
    });
}

void Ads_Ctrl::RewardVideoInteractionListener::on_closed(const ads::Ad_Handle& ad) {
    hand_off_shown(example, ad, [ad](Ads_Ctrl& c) {
        c.ShowText(video_tag + ad->type() + " OnAdClose");
        c.closed_ = true;
        // Saved first, as Reward_Action clears do_reward. Verified then closed: the reward is
        // granted here and nothing reloads. Closed then verified: this is false, a new video
        // loads, and on_reward_verify grants later because closed_ is set.
        bool rewarded = c.do_reward;
        c.Reward_Action();
        // Closed unrewarded (skipped, closed early): that advert is used up.
        if (!rewarded && c._rewardVideoAd == ad) c.Load_After_Close();
    });
}

void Ads_Ctrl::RewardVideoInteractionListener::on_video_complete(const ads::Ad_Handle& ad) {
    hand_off_shown(example, ad,
                   [ad](Ads_Ctrl& c) { c.ShowText(video_tag + ad->type() + " OnVideoComplete"); });
}

void Ads_Ctrl::RewardVideoInteractionListener::on_video_error(const ads::Ad_Handle& ad) {
    hand_off_shown(example, ad, [ad](Ads_Ctrl& c) {
        c.ShowText(video_tag + ad->type() + " OnVideoError");
        c.set_tappable(true);
        c.set_label(play_failed_text);
    });
}

void Ads_Ctrl::RewardVideoInteractionListener::on_reward_verify(const ads::Ad_Handle& ad,
                                                                bool verified, int amount,
                                                                const std::string& name, int code,
                                                                const std::string& msg) {
    std::string text = " OnRewardVerify rewardVerify: " + std::string(yes_no(verified)) +
                       " rewardAmount: " + std::to_string(amount) + " rewardName: " + name +
                       " code: " + std::to_string(code) + " msg: " + msg;
    hand_off_shown(example, ad, [ad, text](Ads_Ctrl& c) {
        c.ShowText(video_tag + ad->type() + text);
        c.do_reward = true;  // whatever the flag says: the player watched it
        // Some networks verify only after the close: the player still gets what he watched.
        if (c.closed_) c.Reward_Action();
    });
}

void Ads_Ctrl::RewardVideoInteractionListener::on_skipped(const ads::Ad_Handle& ad) {
    hand_off_shown(example, ad,
                   [ad](Ads_Ctrl& c) { c.ShowText(video_tag + ad->type() + " OnSkippedVideo"); });
}

Ads_Ctrl::FormalCustomControllerWrapper::FormalCustomControllerWrapper(Ads_Ctrl* context)
    : example(context) {}

Ads_Ctrl::CustomUserAction::CustomUserAction(Ads_Ctrl* context) : example(context) {}

void Ads_Ctrl::CustomUserAction::on_success() {
    hand_off(example, [](Ads_Ctrl& c) { c.ShowText("上报成功"); });
}

void Ads_Ctrl::CustomUserAction::on_error(int code, const std::string& message) {
    std::string text = "上报失败 code: " + std::to_string(code) + " message: " + message;
    // The network's state is asked for when the event is handled, not when it arrived, so a
    // network that has started by then is not marked as refused.
    hand_off(example, [text, code](Ads_Ctrl& c) {
        c.ShowText(text);
        // The report waits for an initialisation on its way; "not initialised" means
        // there is none: the network refused to start.
        if (code == ads::Load_Error::not_initialised && c.sdk() && !c.sdk()->is_initialised())
            c.Initialisation_Refused("the advert network did not start");
    });
}

// The controller -------------------------------------------------------------------

ads::Ad_Sdk* Ads_Ctrl::sdk() const {
    return world().ad_sdk();
}

void Ads_Ctrl::on_create() {
    mainThreadId = std::this_thread::get_id();
    PORTRAIT_REWARD_ID = deployment(world()).space_id;
    if (!sdk()) return;  // no network wired in: the decline still works
    sdk()->request_permissions_if_necessary();
    ShowText("请求权限");
}

void Ads_Ctrl::on_destroy() {
    // The round is over: the network may release the advert.
    if (_rewardVideoAd) _rewardVideoAd->dispose();
    _rewardVideoAd.reset();
    if (shown_) shown_->dispose();
    shown_.reset();
}

void Ads_Ctrl::Initt() {
    LoadRewardVideoAd();
}

void Ads_Ctrl::Do_Ads() {
    PlayRewardVideoAd();
}

void Ads_Ctrl::Dis_Ads_Panel() {
    if (auto player = find_single<Player_Ctrl>()) player->fly_up_mark = -1;
}

void Ads_Ctrl::LoadRewardVideoAd() {
    start(Load_Reward_Video());
}

Sequence Ads_Ctrl::Load_Reward_Video() {
    // Lowered first, so a tap during the waits below cannot show an advert that is about to be
    // replaced.
    can_play_reward_video = false;
    if (!sdk()) co_return;
    if (world().ad_initialisation_refused()) {
        Show_Unavailable();
        co_return;
    }
    if (!sdk()->is_initialised()) {
        const ads::Ad_Deployment& d = deployment(world());
        if (sdk()->needs_secrets() && (d.media_key.empty() || d.client_id.empty())) {
            // No network starts without them: not worth asking.
            Initialisation_Refused("the advert network's secrets are not set");
            co_return;
        }
        Init();
        // However long it takes, unless it is refused: the decline button is there
        // meanwhile.
        while (!sdk()->is_initialised()) {
            // Init only asks; the answer comes later. A refusal becomes known when the report sent
            // by Init fails, and CustomUserAction::on_error then sets this mark, which ends the
            // wait.
            if (world().ad_initialisation_refused()) {
                Show_Unavailable();
                co_return;
            }
            co_await next_frame();
        }
    }
    // Once the member is empty, late load events of the old advert fail the comparison in
    // hand_off_for.
    if (_rewardVideoAd) {
        _rewardVideoAd->dispose();
        _rewardVideoAd.reset();
    }
    ads::Reward_Video_Request request;
    request.set_space_id(PORTRAIT_REWARD_ID)
        .set_extra(request_extra)
        .set_reward_name("quorvane-" + deployment(world()).reward_id + "-cn")
        .set_reward_count(reward_count);
    _rewardVideoAd = sdk()->create_reward_video(request);
    if (!_rewardVideoAd) co_return;
    // Order matters: the listener takes its weak handle from _rewardVideoAd, so that must be set
    // already, and the listener must be in place before load() so that no event is missed.
    _rewardVideoAd->set_load_listener(std::make_shared<RewardVideoAdLoadListener>(this));
    _rewardVideoAd->load();
}

void Ads_Ctrl::PlayRewardVideoAd() {
    if (can_play_reward_video && _rewardVideoAd) {
        // A value left over from the last showing would let a reward verified during this video be
        // granted at once, hiding the panel before the close.
        closed_ = false;
        _rewardVideoAd->set_interaction_listener(
            std::make_shared<RewardVideoInteractionListener>(this));
        _rewardVideoAd->show();
        return;
    }
    // Nothing to show yet, so the tap asks for a load; this is also the way to retry after a
    // failed one.
    set_label(loading_text);
    LoadRewardVideoAd();
}

void Ads_Ctrl::Can_Play_Video(bool can_playy) {
    if (can_playy) {
        can_play_reward_video = true;
        set_label(ready_text);
    } else {
        can_play_reward_video = false;
        set_tappable(true);
        set_label(load_failed_text);
    }
}

void Ads_Ctrl::Reward_Action() {
    if (!do_reward) return;
    // Cleared before granting, so the close and the verification, which both call here, pay out
    // once between them.
    do_reward = false;
    if (auto* label = ads_btn_text.get()) {
        Node panel = label->node().parent();
        Obj(panel.world(), panel.id()).set_active(false);
    }
    if (auto player = find_single<Player_Ctrl>()) player->fly_up_mark = 1;
}

void Ads_Ctrl::Load_After_Close() {
    // Kept, not disposed, until the round ends or another closes: a network that verifies
    // the reward after the close still grants it.
    if (shown_) shown_->dispose();
    // The move leaves _rewardVideoAd empty, so Load_Reward_Video finds nothing to dispose of and
    // the closed advert can still report its reward.
    shown_ = std::move(_rewardVideoAd);
    can_play_reward_video = false;
    set_tappable(true);
    set_label(loading_text);
    LoadRewardVideoAd();
}

void Ads_Ctrl::Initialisation_Refused(const std::string& why) {
    // The mark is kept by the world, so later loads stop early in Load_Reward_Video and the error
    // is logged a single time.
    if (!world().ad_initialisation_refused()) {
        world().note_ad_initialisation_refused();
        log::error("no rewarded video in this run: " + why);
    }
    Show_Unavailable();
}

void Ads_Ctrl::Show_Unavailable() {
    can_play_reward_video = false;
    set_tappable(false);  // nothing to tap for; the decline goes on
    set_label(unavailable_text);
}

void Ads_Ctrl::Init() {
    const ads::Ad_Deployment& d = deployment(world());
    ads::Sdk_Config config;
    config.set_media_id(d.media_id)
        .set_media_name(media_name)
        .set_media_key(d.media_key)
        .set_debug_log(false)
        .set_media_version(media_version)
        .set_channel(d.channel)
        .set_client_id(d.client_id);
    sdk()->initialise(config, std::make_shared<FormalCustomControllerWrapper>(this));
    ShowText("初始化完毕");
    // Sent straight after the request to start, as its failure is the way a refused start is
    // noticed.
    OnClickUserActionButton();
}

void Ads_Ctrl::OnClickUserActionButton() {
    std::vector<ads::User_Action> actions;
    // Gives types 0, 1, 2 with amounts 0, 1000, 2000 and win_status 0, 1, 0.
    for (int i = 0; i < 3; ++i) {
        ads::User_Action a;
        a.action_type = i;
        a.action_time = milliseconds_since_1970();
        a.amount = 1000 * i;
        a.win_status = i % 2;
        actions.push_back(a);
    }
    sdk()->upload_user_actions(std::move(actions), std::make_shared<CustomUserAction>(this));
}

void Ads_Ctrl::RequestPermission() {
    if (!sdk()) return;
    if (!sdk()->is_initialised()) {
        ShowText(sdk()->name() + " 需要先初始化!");
        return;
    }
    sdk()->request_permissions_if_necessary();
    ShowText("请求权限");
}

void Ads_Ctrl::ShowText(const std::string& content) {
    std::string tag = "[tumble " + (sdk() ? sdk()->name() : std::string("no network")) + "] ";
    log::info(tag + content + " | Time: " + local_short_date_time());
}

void Ads_Ctrl::set_label(const char* text) {
    // The button and its label belong to the scene and may have gone; both setters then do
    // nothing.
    if (auto* label = ads_btn_text.get()) label->text = text;
}

void Ads_Ctrl::set_tappable(bool tappable) {
    if (auto* button = Ads_Btn.get()) button->interactable = tappable;
}

}  // namespace tumble
