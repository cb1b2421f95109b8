/*
 * Compares counts of opened addresses between checks to decide whether the notice shows, then
 * times it out frame by frame.
 */
#include "Scripts/Video_Link_Notice.h"

#include "engine/services.h"
#include "engine/time.h"

namespace tumble {

void Video_Link_Notice::on_create() {
    // Addresses opened earlier must not pass for the first Check's success.
    opened_seen_ = services().urls_opened();
    notice_obj.set_active(false);
}

void Video_Link_Notice::Check() {
    std::size_t opened = services().urls_opened();
    bool went_to_browser = opened > opened_seen_;
    opened_seen_ = opened;
    // Another failure restarts the full time; 0 stops the countdown in update.
    left_seconds_ = went_to_browser ? 0 : show_seconds;
    notice_obj.set_active(!went_to_browser);
}

void Video_Link_Notice::update() {
    if (left_seconds_ <= 0) return;
    left_seconds_ -= time().frame_time;
    if (left_seconds_ <= 0) notice_obj.set_active(false);
}

}  // namespace tumble
