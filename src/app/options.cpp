#include "app/options.h"

#include <charconv>

#include "engine/portable.h"

namespace tumble {

std::string usage() {
    return "usage: tumble [options]\n"
           "  --headless           run without a window (fixed frame time, no sound device)\n"
           "  --frames N           run N frames, then exit (headless default 600)\n"
           "  --frame-time S       seconds per frame (default: real time; headless 1/60)\n"
           "  --seed N             seed of the game's random numbers\n"
           "  --data DIR           folder of the saved settings (default: the user's data folder)\n"
           "  --assets DIR         folder of scenes, templates and poses\n"
           "  --scene NAME         open this scene instead of the front page\n"
           "  --touches FILE       replay a touch script (see docs/touch-script.md)\n"
           "  --screenshot FILE    after the frames, write the last frame as PNG and exit\n"
           "  --font FILE|FAMILY   draw texts with a font file, or a family fontconfig finds;\n"
           "                       it must cover Chinese (default: the game's own font)\n"
           "  --fullscreen         start fullscreen (F11 toggles)\n"
           "  --window WxH         window size in pixels (default 540x960); a wider window shows\n"
           "                       the portrait view between bars\n"
           "  --msaa N             multisampled edges: 0 (off), 2, 4 or 8 samples (default:\n"
           "                       4, none on a software renderer)\n"
           "  --validate           check that the game can be played from the assets, then exit\n"
           "  --record FILE        write the run (input, frame times, seed, settings) to FILE\n"
           "  --replay FILE        play a recording back exactly and check that it matches\n"
           "                       (docs/recording.md); saved progress is never touched\n"
           "  --autoplay           the game plays itself through the touch screen (docs/autoplay.md)\n"
           "  --skill S            autoplay: the player's skill, 0 (weak) to 1 (strong); 0.5\n"
           "  --rounds N           autoplay: play N rounds, then print a summary (default 10)\n"
           "  --csv FILE           autoplay: write one line per round to FILE\n";
}

namespace {
template <class T>
bool parse_number(const std::string& s, T& out) {
    auto [p, ec] = portable::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--validate")
            o.validate = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.frames) || o.frames < 0) {
                error = "--frames takes a whole number of frames, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--frame-time") {
            if (!value(v)) return std::nullopt;
            float f = 0;
            if (!parse_number(v, f) || !(f > 0 && f <= 1)) {
                error = "--frame-time takes seconds between 0 and 1, not \"" + v + "\"";
                return std::nullopt;
            }
            o.frame_time = f;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.seed)) {
                error = "--seed takes a whole number, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--data") {
            if (!value(v)) return std::nullopt;
            o.data_dir = v;
        } else if (a == "--assets") {
            if (!value(v)) return std::nullopt;
            o.asset_dir = v;
        } else if (a == "--scene") {
            if (!value(v)) return std::nullopt;
            o.scene = v;
        } else if (a == "--touches") {
            if (!value(v)) return std::nullopt;
            o.touches = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            o.screenshot = v;
        } else if (a == "--msaa") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.msaa) ||
                (o.msaa != 0 && o.msaa != 2 && o.msaa != 4 && o.msaa != 8)) {
                error = "--msaa takes 0, 2, 4 or 8 samples, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--record") {
            if (!value(v)) return std::nullopt;
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v)) return std::nullopt;
            o.replay = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--skill") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.skill) || !(o.skill >= 0 && o.skill <= 1)) {
                error = "--skill takes a number from 0 to 1, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--rounds") {
            if (!value(v)) return std::nullopt;
            if (!parse_number(v, o.rounds) || o.rounds < 1) {
                error = "--rounds takes a whole number from 1, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--csv") {
            if (!value(v)) return std::nullopt;
            o.csv = v;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_number(v.substr(0, x), w) ||
                !parse_number(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--window takes a size like 1280x720 (64 to 8192 pixels a side), not \"" +
                        v + "\"";
                return std::nullopt;
            }
            o.window_width = w;
            o.window_height = h;
        } else if (a == "--font") {
            if (!value(v)) return std::nullopt;
            o.font = v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (!o.replay.empty()) {
        // A replay is the recorded run: everything that shapes it comes from the file.
        for (auto [given, name] : {std::pair{!o.record.empty(), "--record"},
                                   {!o.touches.empty(), "--touches"},
                                   {o.seed != 0, "--seed"},
                                   {!o.scene.empty(), "--scene"},
                                   {o.frames != 0, "--frames"},
                                   {o.frame_time.has_value(), "--frame-time"},
                                   {o.autoplay, "--autoplay"}}) {
            if (given) {
                error = std::string("--replay takes its ") + (name + 2) +
                        " from the recording; leave out " + name;
                return std::nullopt;
            }
        }
    }
    bool autoplay_only = o.rounds != 0 || !o.csv.empty() || o.skill != 0.5f;
    if (autoplay_only && !o.autoplay) {
        error = "--skill, --rounds and --csv go with --autoplay";
        return std::nullopt;
    }
    if (o.autoplay && !o.touches.empty()) {
        error = "--autoplay plays by itself; leave out --touches";
        return std::nullopt;
    }
    if (o.headless && !o.screenshot.empty()) {
        error =
            "--screenshot draws the game (offscreen when there is no display), which "
            "--headless does not: leave out --headless";
        return std::nullopt;
    }
    return o;
}

std::optional<std::string> option_file_problem(const Options& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!o.touches.empty() && !fs::is_regular_file(o.touches, ec))
        return "the touch script " + o.touches.string() + " is not a file";
    if (!o.screenshot.empty()) {
        fs::path folder = o.screenshot.parent_path();
        if (o.screenshot.filename().empty())
            return "the screenshot " + o.screenshot.string() + " names a folder, not a file";
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return "there is no folder " + folder.string() + " for the screenshot";
    }
    return std::nullopt;
}

}  // namespace tumble
