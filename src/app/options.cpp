/*
 * Turns the command line into an Options value, and says in words what is wrong when it can't. One
 * table drives it all: the parser finds each argument there, takes a value if the row wants one
 * and calls the row's setter, while the help text is printed from the same rows. Once every
 * argument is read, combinations that contradict each other are refused. Files and descriptors are
 * looked at in a separate step, which the desktop entry runs after it has dealt with --help, so
 * help is printed whatever the other options name.
 */
#include "app/options.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "engine/portable.h"

namespace tumble {

namespace {

// Succeeds only if the number takes up the whole text: "12" passes, "12x" stops at the x and is
// refused, and so is an empty text. A refused text may still have changed the output, as "12x"
// leaves 12 there, so callers must go by the result.
template <class T>
bool parse_number(std::string_view s, T& out) {
    auto [p, ec] = portable::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// One option: its name (and a short one), the value it takes (none for a switch), its
// help (lines after the first are indented under it), and what it sets. A setter that
// refuses its value makes "NAME takes TAKES, not "VALUE"".
struct Option {
    const char* name;
    const char* short_name;  // nullptr: none
    // Besides showing in the help, a non-null text here makes the parser take the next argument as
    // the value.
    const char* value;       // nullptr: a switch
    const char* help;
    // May be nullptr only where the setter cannot return false, since the parser joins it into the
    // error message of a refused value.
    const char* takes;  // what a refused value should have been
    // Returns false to refuse the value. A switch is called with an empty text and ignores it. The
    // lambdas in the table must capture nothing, or they would not convert to this plain pointer.
    bool (*set)(Options& o, const std::string& value);
};

// Both the output and the limit decide T, so they must have the same type; that is why the table
// writes std::int64_t{1} rather than 1. The limit itself is allowed: --rounds takes 1 and refuses
// 0.
template <class T>
bool whole(const std::string& v, T& out, T lowest) {
    return parse_number(v, out) && out >= lowest;
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails because "720x2"
// is not a whole number. The missing x is tested first, and the sizes are compared only once both
// halves have parsed. The options are written last, so a refused size leaves them as they were.
bool window_size(Options& o, const std::string& v) {
    auto x = v.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !parse_number(std::string_view(v).substr(0, x), w) ||
        !parse_number(std::string_view(v).substr(x + 1), h) || w < 64 || h < 64 || w > 8192 ||
        h > 8192)
        return false;
    o.window_width = w;
    o.window_height = h;
    return true;
}

// The table, in the order --help lists it.
const Option options_table[] = {
    {"--headless", nullptr, nullptr, "run without a window (fixed frame time, no sound device)",
     nullptr, [](Options& o, const std::string&) { return o.headless = true; }},
    {"--frames", nullptr, "N", "run N frames, then exit (headless default 600)",
     "a whole number of frames",
     [](Options& o, const std::string& v) { return whole(v, o.frames, std::int64_t{0}); }},
    {"--frame-time", nullptr, "S", "seconds per frame (default: real time; headless 1/60)",
     "seconds between 0 and 1",
     [](Options& o, const std::string& v) {
         float f = 0;
         // Written as a negated range so that NaN, which fails every comparison, is refused too;
         // testing for f <= 0 or f > 1 would let it in. Exactly 1 is allowed.
         if (!parse_number(v, f) || !(f > 0 && f <= 1)) return false;
         o.frame_time = f;
         return true;
     }},
    {"--seed", nullptr, "N", "seed of the game's random numbers", "a whole number",
     [](Options& o, const std::string& v) { return parse_number(v, o.seed); }},
    {"--data", nullptr, "DIR", "folder of the saved settings (default: the user's data folder)",
     nullptr, [](Options& o, const std::string& v) { return o.data_dir = v, true; }},
    {"--assets", nullptr, "DIR", "folder of scenes, templates and poses", nullptr,
     [](Options& o, const std::string& v) { return o.asset_dir = v, true; }},
    {"--scene", nullptr, "NAME", "open this scene instead of the front page", nullptr,
     [](Options& o, const std::string& v) { return o.scene = v, true; }},
    {"--touches", nullptr, "FILE", "replay a touch script (see docs/touch-script.md)", nullptr,
     [](Options& o, const std::string& v) { return o.touches = v, true; }},
    {"--screenshot", nullptr, "FILE", "after the frames, write the last frame as PNG and exit",
     nullptr, [](Options& o, const std::string& v) { return o.screenshot = v, true; }},
    {"--font", nullptr, "FILE|FAMILY",
     "draw texts with a font file, or a family fontconfig finds;\n"
     "it must cover Chinese (default: the game's own font)",
     nullptr, [](Options& o, const std::string& v) { return o.font = v, true; }},
    {"--fullscreen", nullptr, nullptr, "start fullscreen (F11 toggles)", nullptr,
     [](Options& o, const std::string&) { return o.fullscreen = true; }},
    {"--window", nullptr, "WxH",
     "window size in pixels (default 540x960); a wider window shows\n"
     "the portrait view between bars",
     "a size like 1280x720 (64 to 8192 pixels a side)", window_size},
    {"--msaa", nullptr, "N",
     "multisampled edges: 0 (off), 2, 4 or 8 samples (default:\n"
     "4, none on a software renderer)",
     "0, 2, 4 or 8 samples",
     [](Options& o, const std::string& v) {
         // The number is stored before it is checked; a refusal ends the parsing, and the
         // half-filled options are dropped with it.
         return parse_number(v, o.msaa) &&
                (o.msaa == 0 || o.msaa == 2 || o.msaa == 4 || o.msaa == 8);
     }},
    {"--validate", nullptr, nullptr, "check that the game can be played from the assets, then exit",
     nullptr, [](Options& o, const std::string&) { return o.validate = true; }},
    {"--record", nullptr, "FILE", "write the run (input, frame times, seed, settings) to FILE",
     nullptr, [](Options& o, const std::string& v) { return o.record = v, true; }},
    {"--replay", nullptr, "FILE",
     "play a recording back exactly and check that it matches\n"
     "(docs/recording.md); saved progress is never touched",
     nullptr, [](Options& o, const std::string& v) { return o.replay = v, true; }},
    {"--autoplay", nullptr, nullptr,
     "the game plays itself through the touch screen (docs/autoplay.md)", nullptr,
     [](Options& o, const std::string&) { return o.autoplay = true; }},
    {"--skill", nullptr, "S", "autoplay: the player's skill, 0 (weak) to 1 (strong); 0.5",
     "a number from 0 to 1",
     [](Options& o, const std::string& v) {
         // NaN fails both comparisons and is refused.
         return parse_number(v, o.skill) && o.skill >= 0 && o.skill <= 1;
     }},
    {"--rounds", nullptr, "N", "autoplay: play N rounds, then print a summary (default 10)",
     "a whole number from 1",
     [](Options& o, const std::string& v) { return whole(v, o.rounds, std::int64_t{1}); }},
    {"--csv", nullptr, "FILE", "autoplay: write one line per round to FILE", nullptr,
     [](Options& o, const std::string& v) { return o.csv = v, true; }},
    {"--ready-fd", nullptr, "N",
     "write one byte to the open file descriptor N once the first\n"
     "frame is shown, then close it (for timing a start)",
     "a file descriptor's number (0 or more)",
     [](Options& o, const std::string& v) { return whole(v, o.ready_fd, 0); }},
    {"--help", "-h", nullptr, "print these options, then exit", nullptr,
     [](Options& o, const std::string&) { return o.help = true; }},
};

// Names must match in full, so there are no abbreviations and no "--seed=5" form. The pointer
// leads into the constant table and stays valid; nullptr means no such option.
const Option* find_option(const std::string& arg) {
    for (const Option& option : options_table)
        if (arg == option.name || (option.short_name && arg == option.short_name)) return &option;
    return nullptr;
}

Problem<Option_Error> conflict(std::string where, std::string message) {
    return problem(Option_Error::conflicting_options, std::move(where), std::move(message));
}

// Options that do not go together; the first pair found.
std::optional<Problem<Option_Error>> conflicting(const Options& o) {
    // Tested before the other pairs, so --replay with --autoplay is reported as a replay conflict.
    // Skipping two characters of the name drops its dashes: --seed gives "--replay takes its seed
    // from the recording; leave out --seed".
    if (!o.replay.empty()) {
        // A replay is the recorded run: everything that shapes it comes from the file.
        for (auto [given, name] : {std::pair{!o.record.empty(), "--record"},
                                   {!o.touches.empty(), "--touches"},
                                   {o.seed != 0, "--seed"},
                                   {!o.scene.empty(), "--scene"},
                                   {o.frames != 0, "--frames"},
                                   {o.frame_time.has_value(), "--frame-time"},
                                   {o.autoplay, "--autoplay"}})
            if (given)
                return conflict(name, std::string("--replay takes its ") + (name + 2) +
                                          " from the recording; leave out " + name);
    }
    // Whether an option was given is judged by its value differing from the default, so these
    // figures must follow the defaults in Options. Zero rounds can't be typed, as the setter
    // starts at 1, so 0 reliably means not given.
    bool autoplay_only = o.rounds != 0 || !o.csv.empty() || o.skill != 0.5f;
    if (autoplay_only && !o.autoplay)
        return conflict("--autoplay", "--skill, --rounds and --csv go with --autoplay");
    // Both would put touches into the same game.
    if (o.autoplay && !o.touches.empty())
        return conflict("--touches", "--autoplay plays by itself; leave out --touches");
    if (o.headless && !o.screenshot.empty())
        return conflict("--headless",
                        "--screenshot draws the game (offscreen when there is no display), "
                        "which --headless does not: leave out --headless");
    return std::nullopt;
}

}  // namespace

std::string usage() {
    constexpr std::size_t help_column = 23;
    std::string text = "usage: tumble [options]\n";
    for (const Option& option : options_table) {
        std::string line = std::string("  ") + option.name;
        if (option.short_name) line += std::string(", ") + option.short_name;
        if (option.value) line += std::string(" ") + option.value;
        // Pads to the help column, or by one space when the option is longer than that. With the
        // column alone, resize would cut a long option's text: 25 characters must become 26, not
        // 23. "  --headless" has 12 and gets 11 spaces.
        line.resize(std::max(help_column, line.size() + 1), ' ');
        for (char c : std::string_view(option.help)) {
            line += c;
            // Later help lines start in the same column as the first, so the table's texts carry
            // only the line break.
            if (c == '\n') line += std::string(help_column, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// Expects the arguments without the program's name. The first problem found ends the parsing; an
// option given twice keeps its last value, since the setter simply runs again.
Result<Options, Option_Error> parse_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const Option* option = find_option(arg);
        if (!option)
            return problem(Option_Error::unknown_option, arg, "unknown option \"" + arg + "\"");
        std::string value;
        if (option->value) {
            if (i + 1 >= args.size())
                return problem(Option_Error::missing_value, arg, arg + " needs a value");
            // Stepping the index here keeps the value from being read as an option in the next
            // turn. It is taken whatever it looks like, even if it starts with dashes.
            value = args[++i];
        }
        if (!option->set(o, value))
            return problem(Option_Error::bad_value, arg,
                           arg + " takes " + option->takes + ", not \"" + value + "\"");
    }
    // Checked only after the loop, so the order in which options are typed makes no difference.
    if (auto problem = conflicting(o)) return *problem;
    return o;
}

Status<Option_Error> check_option_files(const Options& o) {
    namespace fs = std::filesystem;
    // Passing an error code keeps the file tests from throwing. A path that can't be examined then
    // counts as not being a file or folder.
    std::error_code ec;
    auto unusable = [](const char* option, std::string message) {
        return problem(Option_Error::unusable_file, option, std::move(message));
    };
    if (!o.touches.empty() && !fs::is_regular_file(o.touches, ec))
        return unusable("--touches", "the touch script " + o.touches.string() + " is not a file");
    if (!o.screenshot.empty()) {
        fs::path folder = o.screenshot.parent_path();
        // A path ending in a slash, such as "shots/", has an empty file name.
        if (o.screenshot.filename().empty())
            return unusable("--screenshot", "the screenshot " + o.screenshot.string() +
                                                " names a folder, not a file");
        // A bare "last.png" has no parent path and goes to the current folder, so there is nothing
        // to test; an empty path would fail as a folder.
        if (!folder.empty() && !fs::is_directory(folder, ec))
            return unusable("--screenshot",
                            "there is no folder " + folder.string() + " for the screenshot");
    }
    // A negative number means the option was not given, as its setter accepts only 0 and up.
    if (o.ready_fd >= 0) {
        const int mode = ::fcntl(o.ready_fd, F_GETFL);
        // A closed descriptor gives -1, which must be ruled out before the bits are read. The
        // access mode is a small field rather than separate flags, with read-only commonly 0, so
        // it is masked and compared. Write-only and read-write both pass.
        if (mode == -1 || (mode & O_ACCMODE) == O_RDONLY)
            return unusable("--ready-fd", "file descriptor " + std::to_string(o.ready_fd) +
                                              " is not open for writing");
    }
    return Done{};
}

}  // namespace tumble
