#pragma once
// The services of a run without a sound device or a browser (headless runs, tests, a
// world before the program sets its own). They check every call as a real backend does,
// and keep a record of what was asked for that tests read.
#include <string>
#include <vector>

#include "engine/services.h"

namespace tumble {

class Headless_Services : public Services {
  public:
    // A voice plays until stopped: no clock drives it.
    int play(const Audio_Clip& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool is_playing(int voice) const override;

    // What happened.
    int sounds_started() const { return sounds_started_; }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }

  protected:
    // Notes the address; nothing is opened.
    Status<Url_Error> open_checked_url(const std::string& url) override;

  private:
    std::vector<int> voices_;  // the ids of the voices playing (nothing is heard)
    int next_voice_ = 1;
    int sounds_started_ = 0;
    std::vector<std::string> opened_urls_;
};

}  // namespace tumble
