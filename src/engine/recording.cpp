/*
 * Writes a run as lines of text, parses such text back, and plays it again while checking that the
 * world ends up the same. Recorder hooks itself into the loop and the input queue and writes one
 * line per happening; parse_recording hands each line to a handler that fills a Recording;
 * Replayer feeds that Recording into the same hooks. Both sides take their checks through
 * Check_Taker, so equal runs give checks at equal frames. A replay needs its store and adverts
 * prepared first, then attach, the loop, and finish.
 */
#include "engine/recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/ads/recorded_sdk.h"
#include "engine/game_loop.h"
#include "engine/log.h"
#include "engine/portable.h"
#include "engine/state_hash.h"
#include "engine/world.h"

namespace tumble {

namespace {

// The first word of the file: Recorder::open writes it and read_first_line refuses a text without
// it.
constexpr std::string_view magic = "tumble-recording";
// Applied while reading, to the decoded bytes: an escape such as \x07 counts as one.
constexpr std::size_t max_text = 4096;         // a key, a value, a scene name
constexpr std::int64_t max_frames = 50000000;  // about nine days at 60 frames a second
// Bounds the run's starting screen and each later resize alike.
constexpr int max_screen = 32768;
constexpr float max_coordinate = 1e6f;

using K = Input_Event::Kind;
struct Kind_Name {
    K kind;
    std::string_view name;
};
// Serves both directions: event_line looks up the name, read_event the kind. A kind without an
// entry would be written with no name, and the reader would then refuse the line.
constexpr Kind_Name kind_names[] = {
    {K::finger_down, "down"},     {K::finger_move, "move"},      {K::finger_up, "up"},
    {K::finger_cancel, "cancel"}, {K::mouse_move, "mouse-move"}, {K::mouse_down, "mouse-down"},
    {K::mouse_up, "mouse-up"},    {K::resize, "resize"},         {K::mouse_cancel, "mouse-cancel"},
};

// Gives the same float bits back on reading, which a replay needs for positions and frame times. A
// sign, nine digits, a point and an exponent such as e-38 make 15 characters, so the buffer is
// ample.
std::string number(float v) {
    char buf[32];
    auto [p, ec] = portable::to_chars(buf, buf + sizeof buf, v);  // shortest that reads back equal
    return std::string(buf, p);
}

// The inverse of Line_Reader::text. A raw newline would cut the record in two and the reader
// refuses bytes below 0x20, so control characters become escapes: byte 7 is written as \x07.
std::string quote_text(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else
            out += c;
    }
    return out + "\"";
}

// Padded with zeros because read_hashed insists on exactly 16 digits: 255 becomes
// 00000000000000ff. The 17th byte of the buffer holds the terminator.
std::string hex64(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

using A = Advert_Event::Kind;
struct Advert_Name {
    A kind;
    std::string_view name;
};
// Only answers that belong to one advert stand here. The initialised and upload answers carry no
// advert number, so advert_line and read_advert treat them apart.
constexpr Advert_Name advert_names[] = {
    {A::loaded, "loaded"},           {A::cached, "cached"},
    {A::load_error, "load-error"},   {A::shown, "shown"},
    {A::closed, "closed"},           {A::complete, "complete"},
    {A::video_error, "video-error"}, {A::skipped, "skipped"},
    {A::reward, "reward"},
};

// Seconds of a video, written so that they read back to the same double.
std::string seconds_text(double v) {
    char buf[40];
    // Seventeen significant digits tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Writes what read_advert takes apart, with the fields in the same order; change the two together.
// An answer that advert 3 closed, noted with frame 12, reads: advert 12 3 closed.
std::string advert_line(std::int64_t frame, const Advert_Event& e) {
    std::string s = "advert " + std::to_string(frame) + " ";
    if (e.kind == A::initialised) return s + "initialised";
    if (e.kind == A::upload_ok) return s + "upload ok";
    if (e.kind == A::upload_error)
        return s + "upload error " + std::to_string(e.code) + " " +
               quote_text(e.message.value_or(""));
    s += std::to_string(e.ad);
    for (auto& k : advert_names)
        if (k.kind == e.kind) s += " " + std::string(k.name);
    // A missing message is written as none, so that it stays distinct from an empty one, which is
    // written as a pair of quotes. Upload errors and rewards make no such distinction and write
    // both as empty.
    if (e.kind == A::load_error)
        s += " " + std::to_string(e.code) + " " + (e.message ? quote_text(*e.message) : "none");
    if (e.kind == A::reward)
        s += std::string(e.verified ? " yes " : " no ") + std::to_string(e.amount) + " " +
             quote_text(e.name) + " " + std::to_string(e.code) + " " +
             quote_text(e.message.value_or(""));
    return s;
}

// A video that never fails has none as its last word, which read_video turns back into an unset
// error_at.
std::string video_line(std::int64_t frame, const Recorded_Video& v) {
    return "video " + std::to_string(frame) + " " + std::to_string(v.ad) + " " +
           seconds_text(v.seconds) + " " + seconds_text(v.skip_after) + " " +
           (v.error_at ? seconds_text(*v.error_at) : "none");
}

// A resize carries a width and a height, every other kind a finger and a position; read_event
// chooses between read_resize and read_pointer by the same test.
std::string event_line(std::int64_t frame, const Input_Event& e) {
    std::string name;
    for (auto& k : kind_names)
        if (k.kind == e.kind) name = k.name;
    std::string s = "event " + std::to_string(frame) + " " + name;
    if (e.kind == K::resize)
        return s + " " + std::to_string(e.width) + " " + std::to_string(e.height);
    return s + " " + std::to_string(e.finger) + " " + number(e.position.x) + " " +
           number(e.position.y);
}

// Reads one line's words: bare words, and quoted texts with \" \\ \n \t \xHH.
class Line_Reader {
  public:
    // Keeps a view, not a copy: the line's text must outlive the reader and the words it returns.
    // Copying a reader is cheap and gives a second, independent position in the same line.
    explicit Line_Reader(std::string_view line) : s_(line) {}
    bool at_end() {
        skip();
        return i_ >= s_.size();
    }
    // Gives nothing at the end of the line or before a quoted text, and then passes over blanks
    // only, so the caller can still try text() from there.
    std::optional<std::string_view> word() {
        skip();
        if (i_ >= s_.size() || s_[i_] == '"') return std::nullopt;
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') ++i_;
        return s_.substr(start, i_ - start);
    }
    // Decodes a quoted text. On failure the position is left wherever the reading stopped, so the
    // caller must give up the whole line, as the handlers here do.
    Result<std::string, Recording_Error> text() {
        skip();
        if (i_ >= s_.size() || s_[i_] != '"')
            return problem(Recording_Error::bad_text, "", "expected a quoted text");
        std::string out;
        for (++i_; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                // The closing quote must end the word: a letter directly after it makes the text
                // malformed instead of starting a new word.
                if (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t') break;
                return out;
            }
            // Tested before a byte is added, so a text of exactly 4096 bytes passes and one more
            // is refused.
            if (out.size() >= max_text)
                return problem(Recording_Error::bad_text, "",
                               "a text longer than " + std::to_string(max_text) + " bytes");
            // Raw control bytes, a tab included, are refused: quote_text writes them as escapes.
            if (static_cast<unsigned char>(c) < 0x20) break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++i_ >= s_.size()) break;
            char e = s_[i_];
            if (e == '"' || e == '\\')
                out += e;
            else if (e == 'n')
                out += '\n';
            else if (e == 't')
                out += '\t';
            else if (e == 'x' && i_ + 2 < s_.size()) {
                unsigned v = 0;
                // Both digits must be used up: in \x4g the conversion stops after the 4, p falls
                // short of the end, and the text is refused.
                auto [p, ec] = portable::from_chars(s_.data() + i_ + 1, s_.data() + i_ + 3, v, 16);
                if (ec != std::errc() || p != s_.data() + i_ + 3) break;
                out += static_cast<char>(v);
                // Leaves the position on the second digit; the loop's own step then moves past it.
                i_ += 2;
            } else
                break;
        }
        return problem(Recording_Error::bad_text, "", "a quoted text is not closed properly");
    }

  private:
    void skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

template <class T>
bool parse_number(std::optional<std::string_view> w, T& out) {
    // A missing word counts as a bad number, so handlers can pass r.word() straight in.
    if (!w) return false;
    if constexpr (std::is_floating_point_v<T>) {
        auto [p, ec] = portable::from_chars(w->data(), w->data() + w->size(), out);
        // The whole word must be a number, so 1.5s fails. from_chars also accepts inf and nan, and
        // isfinite refuses them, which lets the range tests in the handlers rely on ordinary
        // comparisons.
        return ec == std::errc() && p == w->data() + w->size() && std::isfinite(out);
    } else {
        int base = 10;
        auto [p, ec] = portable::from_chars(w->data(), w->data() + w->size(), out, base);
        return ec == std::errc() && p == w->data() + w->size();
    }
}

}  // namespace

// Reading -------------------------------------------------------------------------------
//
// A record is read by the handler its first word names (the table below); what every
// record of a kind must satisfy (standing before the first frame, naming the frame that
// follows) is checked before its handler runs, and words left after it are refused.

namespace {

using E = Recording_Error;
using Line_Status = Status<Recording_Error>;

// Leaves the place empty: parse_recording fills in the line number and read_recording puts the
// file's name before it.
Problem<E> fault(E kind, std::string message) {
    return problem(kind, "", std::move(message));
}

// A recording as it is read, a line at a time.
struct Reading {
    Recording rec;
    Recorded_Frame pending;  // events, focus and answers wait here for their frame line
    bool has_seed = false, has_scene = false, ended = false;
    // Counts finished frames only. As frames are numbered from 1 without gaps, this is also the
    // number of the last one, and the lines now being read for the next frame belong to this plus
    // one.
    std::int64_t frames() const { return static_cast<std::int64_t>(rec.frames.size()); }
};

// Where a record may stand.
enum class Place {
    head,        // before the first frame: the run's start
    next_frame,  // anywhere; its first word is the frame that follows, which it happened before
    own,         // the handler checks its frame itself
};

struct Record_Handler {
    std::string_view word;
    Place place;
    // Called with the reader standing after the record's word and, for next_frame records, after
    // the frame number too, which check_place has taken.
    Line_Status (*read)(Reading&, Line_Reader&);
};

Result<std::pair<std::string, std::string>, E> read_entry(Line_Reader& r) {
    auto key = r.text();
    if (!key) return key.error();
    auto value = r.text();
    if (!value) return value.error();
    return std::pair{std::move(*key), std::move(*value)};
}

// The start of the run ------------------------------------------------------------------

Line_Status read_seed(Reading& in, Line_Reader& r) {
    // A repeated seed line replaces the earlier value, and the same goes for the scene;
    // parse_recording asks only that each was seen.
    if (!parse_number(r.word(), in.rec.seed))
        return fault(E::bad_value, "the seed must be a whole number");
    in.has_seed = true;
    return Done{};
}

Line_Status read_scene(Reading& in, Line_Reader& r) {
    auto scene = r.text();
    if (!scene) return scene.error();
    if (scene->empty()) return fault(E::bad_value, "the scene's name is empty");
    in.rec.scene = std::move(*scene);
    in.has_scene = true;
    return Done{};
}

Line_Status read_screen(Reading& in, Line_Reader& r) {
    int& w = in.rec.screen_width;
    int& h = in.rec.screen_height;
    // The words are taken in the order of these tests, so the width must stay before the height.
    // The values go straight into the recording, even bad ones, which does no harm because a
    // failed line discards the whole recording.
    if (!parse_number(r.word(), w) || !parse_number(r.word(), h) || w < 1 || h < 1 ||
        w > max_screen || h > max_screen)
        return fault(E::bad_value, "the screen must be two whole numbers of pixels from 1 to " +
                                       std::to_string(max_screen));
    return Done{};
}

Line_Status read_setting(Reading& in, Line_Reader& r) {
    auto entry = read_entry(r);
    if (!entry) return entry.error();
    in.rec.settings.push_back(std::move(*entry));
    return Done{};
}

Line_Status read_network(Reading& in, Line_Reader& r) {
    auto name = r.text();
    if (!name) return name.error();
    // Having a value here, even an empty name, is what allows advert and video lines later and
    // makes the replayer set up its own advert network.
    in.rec.advert_network = std::move(*name);
    return Done{};
}

// Input ---------------------------------------------------------------------------------

Line_Status read_focus(Reading& in, Line_Reader& r) {
    auto w = r.word();
    if (!w || (*w != "on" && *w != "off")) return fault(E::bad_value, "focus is \"on\" or \"off\"");
    // Stays unset when the frame has no focus line, which the replayer takes as no change. With
    // several lines before one frame the last one counts.
    in.pending.focus = *w == "on";
    return Done{};
}

Line_Status read_resize(Line_Reader& r, Input_Event& e) {
    if (!parse_number(r.word(), e.width) || !parse_number(r.word(), e.height) || e.width < 1 ||
        e.height < 1 || e.width > max_screen || e.height > max_screen)
        return fault(E::bad_value,
                     "a resize needs a width and a height from 1 to " + std::to_string(max_screen));
    return Done{};
}

Line_Status read_pointer(Line_Reader& r, Input_Event& e) {
    if (!parse_number(r.word(), e.finger) || e.finger < -1 || e.finger > 255)
        return fault(E::bad_value, "the finger must be a whole number from -1 to 255");
    // Positions may be negative, down to minus a million, since only their size is limited.
    if (!parse_number(r.word(), e.position.x) || !parse_number(r.word(), e.position.y) ||
        std::abs(e.position.x) > max_coordinate || std::abs(e.position.y) > max_coordinate)
        return fault(E::bad_value, "an event's x and y must be numbers of pixels");
    return Done{};
}

Line_Status read_event(Reading& in, Line_Reader& r) {
    Input_Event e{K::finger_down};
    auto name = r.word();
    // A missing word matches no entry and so ends up as an unknown kind too.
    auto known = std::find_if(std::begin(kind_names), std::end(kind_names),
                              [&](const Kind_Name& k) { return name && *name == k.name; });
    if (known == std::end(kind_names)) return fault(E::bad_value, "an unknown kind of event");
    e.kind = known->kind;
    auto read = e.kind == K::resize ? read_resize(r, e) : read_pointer(r, e);
    if (!read) return read;
    // Events keep the order of their lines, and the replayer pushes them in that order.
    in.pending.events.push_back(e);
    return Done{};
}

// The advert network --------------------------------------------------------------------

Line_Status needs_network(const Reading& in, std::string_view what) {
    // The adverts line belongs to the head, so a file that lacks it at the first advert or video
    // line after a frame can no longer supply it.
    if (!in.rec.advert_network)
        return fault(E::out_of_order, "\"" + std::string(what) +
                                          "\" needs an \"adverts\" line before the first frame");
    return Done{};
}

// "ok", or "error CODE TEXT".
bool read_upload(Line_Reader& r, Advert_Event& e) {
    auto how = r.word();
    if (!how || (*how != "ok" && *how != "error")) return false;
    e.kind = *how == "ok" ? A::upload_ok : A::upload_error;
    if (e.kind == A::upload_ok) return true;
    if (!parse_number(r.word(), e.code)) return false;
    auto message = r.text();
    if (message) e.message = std::move(*message);
    return message.ok();
}

// "CODE", "CODE none" or "CODE TEXT".
bool read_load_error(Line_Reader& r, Advert_Event& e) {
    if (!parse_number(r.word(), e.code)) return false;
    if (r.at_end()) return true;
    // Looks ahead on a copy, so that r still stands before the word if it is not none and text()
    // can then read it or report it. Both the bare code and none leave the message unset.
    if (Line_Reader peek = r; peek.word() == std::optional<std::string_view>("none")) {
        r.word();
        return true;
    }
    auto message = r.text();
    if (message) e.message = std::move(*message);
    return message.ok();
}

// "yes|no AMOUNT NAME CODE TEXT".
bool read_reward(Line_Reader& r, Advert_Event& e) {
    auto verified = r.word();
    if (!verified || (*verified != "yes" && *verified != "no")) return false;
    e.verified = *verified == "yes";
    if (!parse_number(r.word(), e.amount)) return false;
    auto name = r.text();
    if (!name || !parse_number(r.word(), e.code)) return false;
    auto message = r.text();
    if (!message) return false;
    // The texts are handed over only once the whole answer has been read.
    e.name = std::move(*name);
    e.message = std::move(*message);
    return true;
}

// "AD NAME ...": an answer about one of the game's adverts.
bool read_ad_answer(std::string_view ad, Line_Reader& r, Advert_Event& e) {
    // The first word was already taken by read_advert to tell the three forms of answer apart, so
    // it arrives here as a view and not through the reader. Adverts are numbered from 1.
    if (!parse_number(std::optional(ad), e.ad) || e.ad < 1) return false;
    auto name = r.word();
    auto known = std::find_if(std::begin(advert_names), std::end(advert_names),
                              [&](const Advert_Name& k) { return name && *name == k.name; });
    if (known == std::end(advert_names)) return false;
    e.kind = known->kind;
    if (e.kind == A::load_error) return read_load_error(r, e);
    if (e.kind == A::reward) return read_reward(r, e);
    return true;
}

Line_Status read_advert(Reading& in, Line_Reader& r) {
    if (auto network = needs_network(in, "advert"); !network) return network;
    Advert_Event e;
    auto first = r.word();
    // Stays false when there is no word at all, so a line that ends after its frame number is
    // refused below.
    bool ok = false;
    if (first == std::optional<std::string_view>("initialised")) {
        e.kind = A::initialised;
        ok = true;
    } else if (first == std::optional<std::string_view>("upload")) {
        ok = read_upload(r, e);
    } else if (first) {
        ok = read_ad_answer(*first, r, e);
    }
    if (!ok) return fault(E::bad_value, "an unknown or incomplete advert answer");
    in.pending.adverts.push_back(std::move(e));
    return Done{};
}

Line_Status read_video(Reading& in, Line_Reader& r) {
    if (auto network = needs_network(in, "video"); !network) return network;
    Recorded_Video v;
    // Reads the last word of the line, so it must remain the last test in the chain below, which
    // takes the words in the order video_line wrote them.
    auto error_at = [&] {
        auto w = r.word();
        if (w && *w == "none") return true;
        double at = 0;
        if (!parse_number(w, at) || at < 0) return false;
        v.error_at = at;
        return true;
    };
    if (!parse_number(r.word(), v.ad) || v.ad < 1 || !parse_number(r.word(), v.seconds) ||
        v.seconds < 0 || !parse_number(r.word(), v.skip_after) || !error_at())
        return fault(E::bad_value,
                     "a video needs its advert, its seconds, when it can be skipped "
                     "and when it fails (or none)");
    // Videos go into one list for the whole run, in file order, and not into the pending frame:
    // their frame number is checked but not kept. prepare_adverts hands the list to the replayed
    // network.
    in.rec.videos.push_back(v);
    return Done{};
}

// Frames and checks ---------------------------------------------------------------------

Line_Status read_frame(Reading& in, Line_Reader& r) {
    std::int64_t f = 0;
    // With two frames read, only 3 is accepted: a lost or doubled line shows up here at once.
    if (!parse_number(r.word(), f) || f != in.frames() + 1)
        return fault(E::out_of_order,
                     "frames must be numbered 1, 2, 3 ... without gaps; expected " +
                         std::to_string(in.frames() + 1));
    if (f > max_frames) return fault(E::bad_value, "too many frames");
    // The time is written into the pending frame itself, next to the events, focus and answers
    // gathered since the last frame line.
    float& time = in.pending.time;
    if (!parse_number(r.word(), time) || time < 0 || time > 1)
        return fault(E::bad_value, "a frame's time must be seconds from 0 to 1");
    in.rec.frames.push_back(std::move(in.pending));
    // Starts the next frame empty. Moving from an optional leaves it set, so without this the
    // focus change would be carried into the following frame.
    in.pending = {};
    return Done{};
}

// "check" and "place": the frame just recorded and the hash of every node after it.
template <class Check>
Line_Status read_hashed(Reading& in, Line_Reader& r, const std::string& name,
                        std::vector<Check>& into) {
    Check c;
    // The check must stand after the line of its own frame. The last test refuses a check of frame
    // 0, which would otherwise equal the count before any frame.
    if (!parse_number(r.word(), c.frame) || c.frame != in.frames() || c.frame < 1)
        return fault(E::out_of_order, name + " must name the frame just recorded");
    auto h = r.word();
    // Sixteen hexadecimal digits always fit in 64 bits, so it is enough to see that the conversion
    // reached the end of the word.
    if (!h || h->size() != 16 ||
        portable::from_chars(h->data(), h->data() + 16, c.hash, 16).ptr != h->data() + 16)
        return fault(E::bad_value, name + "'s hash must be 16 hexadecimal digits");
    into.push_back(std::move(c));
    return Done{};
}

Line_Status read_check(Reading& in, Line_Reader& r) {
    return read_hashed(in, r, "a check", in.rec.checks);
}

Line_Status read_placement(Reading& in, Line_Reader& r) {
    return read_hashed(in, r, "a placement check", in.rec.placements);
}

Line_Status read_stored(Reading& in, Line_Reader& r) {
    std::int64_t f = 0;
    // Stored values join the latest check, so they must follow it directly enough that no other
    // frame's check comes between. The last frame can have two checks, and each keeps its own
    // list.
    if (!parse_number(r.word(), f) || in.rec.checks.empty() || in.rec.checks.back().frame != f)
        return fault(E::out_of_order, "a stored value must follow the check of its frame");
    auto entry = read_entry(r);
    if (!entry) return entry.error();
    in.rec.checks.back().stored.push_back(std::move(*entry));
    return Done{};
}

Line_Status read_end(Reading& in, Line_Reader& r) {
    std::int64_t f = 0;
    if (!parse_number(r.word(), f) || f != in.frames())
        return fault(E::out_of_order,
                     "the end must name the last frame, " + std::to_string(in.frames()));
    // From here read_line accepts only blank lines and comments, and the recording counts as
    // complete.
    in.ended = true;
    return Done{};
}

// A new kind of record needs an entry here as well as a writer. Its Place decides which frame rule
// check_place applies and whether the handler finds the frame number still unread.
constexpr Record_Handler record_handlers[] = {
    {"seed", Place::head, read_seed},         {"scene", Place::head, read_scene},
    {"screen", Place::head, read_screen},     {"setting", Place::head, read_setting},
    {"adverts", Place::head, read_network},   {"event", Place::next_frame, read_event},
    {"focus", Place::next_frame, read_focus}, {"advert", Place::next_frame, read_advert},
    {"video", Place::next_frame, read_video}, {"frame", Place::own, read_frame},
    {"check", Place::own, read_check},        {"place", Place::own, read_placement},
    {"stored", Place::own, read_stored},      {"end", Place::own, read_end},
};

// What every record of its place must satisfy, before its handler reads it.
Line_Status check_place(const Reading& in, const Record_Handler& h, Line_Reader& r) {
    std::string what = "\"" + std::string(h.word) + "\"";
    // Only finished frames count, so events of frame 1 may stand above a head record. The
    // recorder's screen line needs this, as it is written when frame 1 begins, after the first
    // input has been noted.
    if (h.place == Place::head && in.frames() > 0)
        return fault(E::out_of_order, what + " must come before the first frame");
    std::int64_t f = 0;
    // Reading the number here moves the reader past it, so the handler starts at the record's own
    // fields.
    if (h.place == Place::next_frame && (!parse_number(r.word(), f) || f != in.frames() + 1))
        return fault(E::out_of_order, what + " must name the frame that follows, " +
                                          std::to_string(in.frames() + 1));
    return Done{};
}

// The first line: the format and its version.
Line_Status read_first_line(std::string_view line) {
    // The first line does not pass through read_line, so neither a comment nor a blank line may
    // stand before it.
    Line_Reader r(line);
    auto m = r.word();
    int version = 0;
    if (!m || *m != magic) return fault(E::not_a_recording, "this is not a tumble recording");
    if (!parse_number(r.word(), version) || !r.at_end())
        return fault(E::not_a_recording, "the first line must be \"tumble-recording VERSION\"");
    if (version < oldest_recording_version || version > recording_version)
        return fault(E::unknown_version, "this recording is of version " + std::to_string(version) +
                                             "; this game reads versions " +
                                             std::to_string(oldest_recording_version) + " to " +
                                             std::to_string(recording_version));
    return Done{};
}

Line_Status read_line(Reading& in, std::string_view line) {
    Line_Reader r(line);
    // at_end must be asked first: it catches the empty line, on which front() would be invalid. A
    // comment needs its # as the very first character; after a blank it is taken for an unknown
    // record.
    if (r.at_end() || line.front() == '#') return Done{};
    if (in.ended) return fault(E::out_of_order, "nothing may follow the end line");
    // A line that opens with a quoted text yields no word and is reported as an empty pair of
    // quotes.
    std::string what(r.word().value_or("\"\""));
    auto h = std::find_if(std::begin(record_handlers), std::end(record_handlers),
                          [&](const Record_Handler& k) { return k.word == what; });
    if (h == std::end(record_handlers))
        return fault(E::unknown_record, "unknown record \"" + what + "\"");
    if (auto placed = check_place(in, *h, r); !placed) return placed;
    if (auto read = h->read(in, r); !read) return read;
    if (!r.at_end()) return fault(E::extra_words, "unexpected words at the end of the line");
    return Done{};
}

}  // namespace

// Goes through the text line by line and stops at the first bad one, so no partly read recording
// is returned. A final newline adds no empty line, because the loop ends when nothing is left.
Result<Recording, Recording_Error> parse_recording(std::string_view text) {
    Reading in;
    int line_number = 0;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++line_number;
        // Accepts files whose line ends were changed to \r\n; otherwise the \r would stick to the
        // last word of each line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto read = line_number == 1 ? read_first_line(line) : read_line(in, line);
        if (!read) {
            Problem<E> p = read.error();
            p.where = "line " + std::to_string(line_number);
            return p;
        }
    }
    if (line_number == 0) return fault(E::empty, "the recording is empty");
    if (!in.has_seed || !in.has_scene)
        return fault(E::incomplete, "the recording has no seed or no scene");
    // Events after the last frame (the poll that found the window closing) reached no
    // frame: they are no part of the run.
    if (in.rec.frames.empty()) return fault(E::incomplete, "the recording has no frames");
    // A recording cut off before its end line is still returned; the replayer then leaves out the
    // check after the last frame.
    in.rec.complete = in.ended;
    return std::move(in.rec);
}

Result<Recording, Recording_Error> read_recording(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return problem(E::unreadable, file.string(), "cannot be read");
    std::stringstream text;
    // An empty file puts only the receiving stream into a failed state, so it passes the next test
    // and parse_recording reports it as empty.
    text << in.rdbuf();
    if (in.bad()) return problem(E::unreadable, file.string(), "cannot be read");
    auto rec = parse_recording(text.str());
    if (rec) return rec;
    Problem<E> p = rec.error();
    p.where = p.where.empty() ? file.string() : file.string() + ", " + p.where;
    return p;
}

// Checks --------------------------------------------------------------------------------

Check_Taker::Check_Taker(World& world) : writes_(world.store().write_count()) {}

// Takes the whole store, not just what changed, so that a single check shows every difference up
// to its frame.
Run_Check Check_Taker::take(World& world) {
    return {world.time().frame_count, transform_hash(world), world.store().entries()};
}

// Compares the store's write counter with the one last seen, so several writes in one frame give
// one check and a frame without writes gives none, sparing the hash.
std::optional<Run_Check> Check_Taker::after_frame(World& world) {
    std::uint64_t writes = world.store().write_count();
    if (writes == writes_) return std::nullopt;
    writes_ = writes;
    return take(world);
}

// Recording -----------------------------------------------------------------------------

Result<std::unique_ptr<Recorder>, Recording_Error> Recorder::open(const std::filesystem::path& file,
                                                                  World& world,
                                                                  std::string_view scene) {
    auto unwritable = [&] {
        return problem(Recording_Error::unwritable, "",
                       "cannot write the recording " + file.string());
    };
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return unwritable();
    std::unique_ptr<Recorder> r(new Recorder(std::move(out)));
    r->line(std::string(magic) + " " + std::to_string(recording_version));
    r->line("seed " + std::to_string(world.random_seed()));
    r->line("scene " + quote_text(scene));
    // These are the values prepare_store later starts from, so the recorder must be opened before
    // the run makes its first write.
    for (auto& [k, v] : world.store().entries())
        r->line("setting " + quote_text(k) + " " + quote_text(v));
    // The cast gives null when the world has another kind of advert network or none; the recording
    // then has no adverts line and a replay runs without adverts.
    if (auto* adverts = dynamic_cast<ads::Recorded_Sdk*>(world.ad_sdk()))
        r->line("adverts " + quote_text(adverts->name()));
    // Forces the buffered lines out, so that a full or unwritable disk is found before the run
    // starts.
    r->out_.flush();
    if (!r->out_) return unwritable();
    return r;
}

void Recorder::line(const std::string& text) {
    out_ << text << '\n';
}

void Recorder::write_check(const Run_Check& c) {
    // The check line goes first because read_stored adds each value to the latest check.
    line("check " + std::to_string(c.frame) + " " + hex64(c.hash));
    for (auto& [k, v] : c.stored)
        line("stored " + std::to_string(c.frame) + " " + quote_text(k) + " " + quote_text(v));
}

// Wraps the loop's callbacks around those already set. The hooks hold this recorder and, for input
// and videos, the world by reference; finish clears only the input and video hooks, so the
// recorder must live as long as the loop options are used.
void Recorder::attach(World& world, Loop_Options& loop) {
    checks_.emplace(world);
    since_placement_ = 0;
    adverts_ = dynamic_cast<ads::Recorded_Sdk*>(world.ad_sdk());
    if (adverts_)
        adverts_->on_video = [this, &world](const Recorded_Video& v) {
            line(video_line(world.time().frame_count, v));  // shown in this frame
        };
    world.input().on_push = [this, &world](const Input_Event& e) {
        // Input comes in between frames, while the count still names the last finished one; the
        // reader wants the number of the frame line that follows.
        line(event_line(world.time().frame_count + 1, e));
        // True lets the event into the queue; the replayer's hook returns false to keep live input
        // out.
        return true;
    };
    auto before = std::move(loop.before_frame);
    loop.before_frame = [this, before](World& w, std::int64_t frame) {
        // The window backend knows its size only once it has polled: the first frame's.
        if (frame == 1)
            line("screen " + std::to_string(w.input().screen_width()) + " " +
                 std::to_string(w.input().screen_height()));
        // The earlier callback runs before the answers are delivered, so anything it sets up is in
        // place when they reach the game.
        if (before) before(w, frame);
        // The network's answers that have arrived reach the game now, noted with this frame.
        if (adverts_)
            adverts_->deliver_arrived(
                [this, frame](const Advert_Event& e) { line(advert_line(frame, e)); });
    };
    auto after = std::move(loop.after_frame);
    loop.after_frame = [this, after](World& w) {
        // Runs first, so that store writes made by the earlier callback are part of this frame's
        // check.
        if (after) after(w);
        // Must come before the check and place lines, which the reader accepts only when they name
        // the frame just recorded.
        line("frame " + std::to_string(w.time().frame_count) + " " + number(w.time().frame_time));
        if (auto c = checks_->after_frame(w)) write_check(*c);
        since_placement_ += w.time().frame_time;
        if (since_placement_ >= placement_check_seconds) {
            // Subtracts instead of resetting, so the remainder carries over and the checks do not
            // drift: with an interval of 1, a sum of 1.01 leaves 0.01 for the next round.
            since_placement_ -= placement_check_seconds;
            line("place " + std::to_string(w.time().frame_count) + " " + hex64(transform_hash(w)));
        }
        // Flushing every frame means that a run which stops abruptly still leaves its finished
        // frames in the file, readable as an incomplete recording.
        out_.flush();
        // Reports the failure once. The stream stays in its failed state, so later lines are
        // dropped without effect and the game plays on.
        if (!out_ && !failed_) {
            failed_ = true;
            log::error("the recording could not be written on; it stops here");
        }
    };
    auto focus = std::move(loop.on_focus_change);
    loop.on_focus_change = [this, focus](World& w, bool focused) {
        line("focus " + std::to_string(w.time().frame_count + 1) + (focused ? " on" : " off"));
        if (focus) focus(w, focused);
    };
}

void Recorder::finish(World& world) {
    world.input().on_push = nullptr;
    if (adverts_) adverts_->on_video = nullptr;
    // Taken even if this frame already has a check, so a finished recording always closes with
    // one; Replayer::finish makes the matching comparison. Without any frame it is left out, since
    // the reader refuses a check of frame 0.
    if (world.time().frame_count > 0) write_check(Check_Taker::take(world));
    line("end " + std::to_string(world.time().frame_count));
    out_.flush();
}

// Replaying -----------------------------------------------------------------------------

void Replayer::prepare_store(World& world) const {
    // A new store keeps the settings of the world at hand out of the replay. This must happen
    // before attach, which starts counting from the store it finds.
    world.set_store(std::make_unique<Store>());
    for (auto& [k, v] : rec_.settings) world.store().set_text(k, v);
}

void Replayer::prepare_adverts(World& world, const ads::Video_Screen_Texts& texts) {
    if (!rec_.advert_network) {
        world.set_ad_sdk(nullptr);
        adverts_ = nullptr;
        return;
    }
    auto sdk = std::make_unique<ads::Replayed_Sdk>(world, *rec_.advert_network, rec_.videos);
    sdk->set_screen_texts(texts);
    // The world owns the network from the next line on; this plain pointer is good only as long as
    // the world keeps it.
    adverts_ = sdk.get();
    world.set_ad_sdk(std::move(sdk));
}

void Replayer::attach(World& world, Loop_Options& loop) {
    checks_.emplace(world);
    next_placement_ = 0;
    result_ = {};
    result_.recording_complete = rec_.complete;
    // The loop runs exactly the recorded number of frames, so frame numbers in the callbacks stay
    // within the list.
    loop.frames = static_cast<std::int64_t>(rec_.frames.size());
    // Recorded frame times stand in for the clock. Frames count from 1 and the list from 0, so
    // frame 1 takes element 0.
    loop.frame_time_of = [this](std::int64_t frame) {
        return rec_.frames[static_cast<std::size_t>(frame - 1)].time;
    };
    // The window's own mouse and keys play no part in a replay.
    world.input().on_push = [](const Input_Event&) { return false; };
    // Replaces any earlier callback instead of wrapping it as the recorder does, and gives the
    // frame all that was noted before its line.
    loop.before_frame = [this](World& w, std::int64_t frame) {
        if (frame == 1) w.input().set_screen_size(rec_.screen_width, rec_.screen_height);
        const Recorded_Frame& f = rec_.frames[static_cast<std::size_t>(frame - 1)];
        // Losing focus mutes and gaining it unmutes; a frame without a focus line leaves the sound
        // as it is.
        if (f.focus) w.services().set_muted(!*f.focus);
        for (const Input_Event& e : f.events) w.input().push_replayed(e);
        if (adverts_) adverts_->deliver(f.adverts);
    };
    loop.after_frame = [this](World& w) {
        ++result_.frames;
        // Uses the same rule as the recorder: a check arises here only if this frame wrote to the
        // store.
        if (auto c = checks_->after_frame(w)) compare(*c);
        compare_placement(w);
    };
    // Focus comes from the recorded frames alone, so changes of the live window are ignored.
    loop.on_focus_change = nullptr;
}

void Replayer::compare(const Run_Check& seen, bool last) {
    // Only the first difference is kept, since whatever follows it is likely just its consequence.
    if (!result_.matches) return;
    ++result_.checks;
    auto fail = [&](std::string why) {
        result_.matches = false;
        result_.difference = std::move(why);
    };
    if (next_check_ >= rec_.checks.size()) {
        // The check after the last frame is taken whether or not anything was written.
        if (last)
            return fail("the recording ends without its check after the last frame (frame " +
                        std::to_string(seen.frame) + "); the run cannot be compared there");
        return fail("at frame " + std::to_string(seen.frame) +
                    " the replay wrote the stored settings and the recorded run did not");
    }
    const Run_Check& want = rec_.checks[next_check_++];
    // Checks are paired in order, and the frame numbers show which side wrote alone. If the
    // recording's next check is at 40 and the replay's at 55, the replay missed a write; if it is
    // at 60, the replay made an extra one.
    if (want.frame < seen.frame)
        return fail("at frame " + std::to_string(want.frame) +
                    " the recorded run wrote the stored settings and the replay did not");
    if (want.frame > seen.frame)
        return fail("at frame " + std::to_string(seen.frame) +
                    " the replay wrote the stored settings and the recorded run did not");
    std::string at = "at frame " + std::to_string(seen.frame) + ": ";
    // The lists are compared entry by entry, so a different order counts as a difference too.
    if (want.stored != seen.stored) {
        auto show = [](const Stored_Entries& s) {
            std::string out;
            for (auto& [k, v] : s) out += (out.empty() ? "" : ", ") + k + "=" + quote_text(v);
            return out;
        };
        return fail(at + "the stored settings are " + show(seen.stored) + ", recorded " +
                    show(want.stored));
    }
    if (want.hash != seen.hash)
        return fail(at + "the nodes' placement hash is " + hex64(seen.hash) + ", recorded " +
                    hex64(want.hash));
}

// The recorded checks set the pace: the replay does not add up seconds itself but hashes only at
// the frames named in the recording.
void Replayer::compare_placement(World& world) {
    if (next_placement_ >= rec_.placements.size()) return;
    const Placement_Check& want = rec_.placements[next_placement_];
    if (want.frame != world.time().frame_count) return;
    ++next_placement_;
    // Moves on through the list after a difference, but spares the hash.
    if (!result_.matches) return;
    ++result_.placements;
    if (std::uint64_t seen = transform_hash(world); seen != want.hash) {
        result_.matches = false;
        result_.difference = "at frame " + std::to_string(want.frame) +
                             ": the nodes' placement hash is " + hex64(seen) + ", recorded " +
                             hex64(want.hash) + " (the check of every second)";
    }
}

Replay_Result Replayer::finish(World& world) {
    world.input().on_push = nullptr;
    // Only a finished recording is sure to hold the check after the last frame, so for a cut-off
    // one the comparison ends with the frames it has.
    if (result_.matches && rec_.complete && result_.frames > 0)
        compare(Check_Taker::take(world), true);
    // Recorded checks left over mean that the replay never made those writes. The result is
    // rebuilt by position, so this list must follow the order of the fields in Replay_Result.
    if (result_.matches && next_check_ < rec_.checks.size())
        result_ = {false,
                   result_.checks,
                   "the recorded run has a check at frame " +
                       std::to_string(rec_.checks[next_check_].frame) +
                       " that the replay never reached",
                   result_.frames,
                   rec_.complete,
                   result_.placements};
    return result_;
}

std::string describe(const Replay_Result& r) {
    std::string s;
    if (r.matches)
        s = "the replay matches its recording: " + std::to_string(r.frames) + " frames, " +
            std::to_string(r.checks) + (r.checks == 1 ? " check" : " checks") +
            " of the stored settings and every node's placement" +
            (r.placements > 0 ? " and " + std::to_string(r.placements) + " of the placement" : "") +
            ", all equal";
    else
        s = "the replay differs from its recording: " + r.difference;
    // Added to a match as well as to a difference, because a cut-off recording can agree in
    // everything it still holds.
    if (!r.recording_complete)
        s += " (the recording has no end line: the recorded run stopped without finishing it)";
    return s;
}

}  // namespace tumble
