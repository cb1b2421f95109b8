#pragma once
// The headless backend: no display, no sound device. It runs the real world and the
// real game loop at a fixed frame time; its services record sounds and opened addresses.
#include "engine/headless_services.h"
#include "engine/platform.h"

namespace tumble {

class Headless_Platform : public Platform {
  public:
    Status<Open_Error> open(const Window_Options&) override { return Done{}; }
    bool poll_events(World&) override { return true; }
    double now() const override { return clock_; }
    void render(World&) override {}
    void present(World&) override {}
    bool save_screenshot(const std::filesystem::path&) override { return false; }
    std::unique_ptr<Services> make_services() override {
        return std::make_unique<Headless_Services>();
    }

  private:
    double clock_ = 0;
};

}  // namespace tumble
