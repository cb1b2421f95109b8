#include "engine/platform/web/web_services.h"

#include <emscripten.h>

#include "engine/log.h"

namespace {
tumble::Web_Services* the_services = nullptr;  // the page has one audio output
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* tumble_audio_mix(int frames) {
    return the_services ? the_services->mix(frames) : nullptr;
}

namespace tumble {

namespace {
// The output: an audio context whose node asks the mixer for each block. Returns its
// sample rate, 0 without Web Audio. Touches and keys resume it (browsers start it
// suspended); a hidden page suspends it.
// clang-format off
EM_JS(int, tumble_audio_open, (), {
    var AC = self.AudioContext || self.webkitAudioContext;
    if (!AC) return 0;
    var ctx;
    try {
        ctx = new AC({latencyHint: "interactive"});
    } catch (e) {
        return 0;
    }
    var node = ctx.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = function(e) {
        var out = e.outputBuffer;
        var n = out.length;
        var at = _tumble_audio_mix(n);
        var left = out.getChannelData(0);
        if (at) left.set(HEAPF32.subarray(at >> 2, (at >> 2) + n)); else left.fill(0);
        for (var c = 1; c < out.numberOfChannels; ++c) out.getChannelData(c).set(left);
        Module.tumbleAudioBlocks = (Module.tumbleAudioBlocks || 0) + 1;
    };
    node.connect(ctx.destination);
    Module.tumbleAudio = ctx;
    var resume = function() { if (ctx.state === "suspended" && !document.hidden) ctx.resume(); };
    ["touchend", "mousedown", "keydown"].forEach(function(t) {
        document.addEventListener(t, resume, true);
    });
    document.addEventListener("visibilitychange", function() {
        if (document.hidden) ctx.suspend(); else if (navigator.userActivation &&
            navigator.userActivation.hasBeenActive) ctx.resume();
    });
    return ctx.sampleRate | 0;
});
// clang-format on

// clang-format off
EM_JS(void, tumble_audio_close, (), {
    if (Module.tumbleAudio) Module.tumbleAudio.close();
    Module.tumbleAudio = null;
});
// clang-format on

// Opens an address in a new tab; false when the browser blocked it.
// clang-format off
EM_JS(int, tumble_open_tab, (const char* url), {
    // With noopener the browser returns null even when the tab opened: a tab opens when
    // the player has just touched the page (opening uses that touch up), else it is blocked.
    var touched = !navigator.userActivation || navigator.userActivation.isActive;
    var w = window.open(UTF8ToString(url), "_blank", "noopener");
    return (w || touched) ? 1 : 0;
});
// clang-format on
}  // namespace

Web_Services::Web_Services() {
    int rate = tumble_audio_open();
    has_audio_ = rate > 0;
    if (has_audio_) {
        mixer_.set_output_rate(rate);
        the_services = this;
    } else {
        log::info("this browser has no Web Audio; playing without sound");
    }
}

Web_Services::~Web_Services() {
    if (the_services == this) the_services = nullptr;
    if (has_audio_) tumble_audio_close();
}

int Web_Services::play(const Audio_Clip& clip, bool loop, float volume) {
    return mixer_.play(clip, loop, volume);
}

void Web_Services::stop(int voice) {
    mixer_.stop(voice);
}

bool Web_Services::is_playing(int voice) const {
    return mixer_.is_playing(voice);
}

void Web_Services::set_muted(bool muted) {
    Services::set_muted(muted);
    mixer_.set_muted(muted);
}

const float* Web_Services::mix(int frames) {
    buffer_.resize(static_cast<std::size_t>(frames));
    mixer_.mix(buffer_.data(), frames, 1);
    return buffer_.data();
}

Status<Url_Error> Web_Services::open_checked_url(const std::string& url) {
    if (tumble_open_tab(url.c_str())) return Done{};
    return problem(Url_Error::failed, "", "the browser blocked the new tab");
}

}  // namespace tumble
