// The advert network's two secrets never reach the terminal or the log: a whole advert
// cycle with known secret values, a refused initialisation with damaged ones, and the
// settings' own complaints, all with the process's stdout and stderr caught in a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "advert_world.h"
#include "engine/ads/ad_deployment.h"
#include "engine/ads/sim_network.h"
#include "engine/ads/sim_video_screen.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

// Sends file descriptors 1 and 2 into a file until `finish`, which returns what came.
class Terminal_Capture {
  public:
    explicit Terminal_Capture(std::filesystem::path file) : file_(std::move(file)) {
        std::fflush(nullptr);
        int fd = ::open(file_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        saved_out_ = ::dup(1);
        saved_err_ = ::dup(2);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~Terminal_Capture() { finish(); }
    std::string finish() {
        if (saved_out_ >= 0) {
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            ::dup2(saved_out_, 1);
            ::dup2(saved_err_, 2);
            ::close(saved_out_);
            ::close(saved_err_);
            saved_out_ = saved_err_ = -1;
        }
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::filesystem::path file_;
    int saved_out_ = -1, saved_err_ = -1;
};

// Whether any 10 characters in a row of `secret` appear in `text`.
bool leaks(const std::string& text, const std::string& secret) {
    for (std::size_t i = 0; i + 10 <= secret.size(); ++i)
        if (text.find(secret.substr(i, 10)) != std::string::npos) return true;
    return false;
}

ads::Network_Behaviour quick_network() {
    ads::Network_Behaviour b = *ads::network_profile("good");
    b.init_delay = 0;
    b.load_delay_min = b.load_delay_max = 0;
    b.event_gap = 0;
    b.video_seconds = 0.5;
    return b;
}

struct Secrets : Advert_World {
    ads::Sim_Network* network = nullptr;
    Secrets() {
        // The real network in place of the scripted one (the scripted one goes now).
        auto sim = std::make_unique<ads::Sim_Network>(world, quick_network());
        network = sim.get();
        world.set_ad_sdk(std::move(sim));
        sdk = nullptr;
    }
    bool run_until(const std::function<bool()>& done, int limit = 10000) {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
};

TEST_F(Secrets, AWholeAdvertCycleNeverShowsTheMediaKeyOrTheClientId) {
    Scratch_Folder scratch("ad_secrets_out_");
    bool rewarded = false;
    std::string output;
    {
        Terminal_Capture terminal(scratch.path / "terminal.txt");
        ads->Initt();
        bool ready = run_until([&] { return ads->can_play_reward_video; });
        if (ready) {
            ads->Do_Ads();
            auto closable = [&] {
                auto s = world.find_single<ads::Sim_Video_Screen>();
                return s && s->closable();
            };
            if (run_until(closable)) world.find_single<ads::Sim_Video_Screen>()->Close();
            rewarded = run_until([&] { return player->fly_up_mark == 1; });
        }
        ads->RequestPermission();
        // A refused initialisation names what is wrong with a secret, never the secret.
        ads::Sdk_Config damaged;
        damaged.set_media_id("1")
            .set_media_name("Orlavind")
            .set_media_key(ads::Secret(std::string(test_media_key).substr(2)))
            .set_debug_log(false)
            .set_media_version("1")
            .set_channel("desktop")
            .set_client_id(ads::Secret(std::string(test_client_id) + "X"));
        network->initialise(damaged, nullptr);
        for (int i = 0; i < 3000 && !log_lines.contains("initialisation refused"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The log's lines (caught by the fixture) join what reached the terminal directly.
        for (const auto& line : log_lines.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        output = terminal.finish();
    }
    ASSERT_TRUE(rewarded) << output;
    EXPECT_NE(output.find("OnAdClose"), std::string::npos) << "the cycle's lines were not seen";
    EXPECT_NE(output.find("initialisation refused"), std::string::npos);
    EXPECT_FALSE(leaks(output, test_media_key)) << output;
    EXPECT_FALSE(leaks(output, test_client_id)) << output;
}

}  // namespace
}  // namespace tumble
