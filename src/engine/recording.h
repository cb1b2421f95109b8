#pragma once
// Recording a run and replaying it exactly. A recording holds what the world cannot
// make up by itself: the seed, the starting scene and stored settings, every input event
// with the frame it arrived before, each frame's time, the window's focus, and the advert
// network's answers with the frame they reached the game before (and the videos it
// played). Replayed into a fresh world, the same frames happen; the checks taken at each
// round's end (the stored settings and a hash of every node's placement) and every second
// of play (the hash) show that they did.
//
// The file is text, one record a line; docs/recording.md describes it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/result.h"

namespace tumble {

class World;
struct Loop_Options;
namespace ads {
class Recorded_Sdk;
class Replayed_Sdk;
struct Video_Screen_Texts;
}  // namespace ads

inline constexpr int recording_version = 2;
// Version 1 had no advert records and no placement checks; it reads as it did.
inline constexpr int oldest_recording_version = 1;

using Stored_Entries = std::vector<std::pair<std::string, std::string>>;

// What a run looks like after a frame: taken when the frame wrote the stored settings
// (a round's bookkeeping) and after the last frame.
struct Run_Check {
    std::int64_t frame = 0;
    std::uint64_t hash = 0;
    Stored_Entries stored;
    friend bool operator==(const Run_Check&, const Run_Check&) = default;
};

// The hash of every node's placement after a frame, taken every second of play: a run
// that parts from its recording and comes back (a throw released a few pixels elsewhere)
// is caught where it parted.
struct Placement_Check {
    std::int64_t frame = 0;
    std::uint64_t hash = 0;
};
inline constexpr double placement_check_seconds = 1;

// An answer of the advert network as it reached the game, before a frame.
struct Advert_Event {
    enum class Kind {
        initialised,  // the network became ready
        loaded,
        cached,
        load_error,
        shown,
        closed,
        complete,
        video_error,
        skipped,
        reward,
        upload_ok,
        upload_error,
    };
    Kind kind = Kind::initialised;
    int ad = 0;    // the advert, numbered from 1 as the game made them; 0: the network's own
    int code = 0;  // load_error, reward, upload_error
    std::optional<std::string> message;  // the same three (a load error's may be missing)
    bool verified = false;               // reward
    int amount = 0;
    std::string name;
    friend bool operator==(const Advert_Event&, const Advert_Event&) = default;
};

// A video the network played over the game, as it was drawn when it started.
struct Recorded_Video {
    int ad = 0;
    double seconds = 0, skip_after = 0;  // skip_after < 0: no skipping
    std::optional<double> error_at;
};

struct Recorded_Frame {
    float time = 0;
    std::vector<Input_Event> events;    // pushed before the frame, in order
    std::optional<bool> focus;          // the window's focus changed before the frame
    std::vector<Advert_Event> adverts;  // handed to the game before the frame, in order
};

struct Recording {
    std::uint32_t seed = 1;
    std::string scene;
    int screen_width = 540, screen_height = 960;
    Stored_Entries settings;  // at the start
    std::vector<Recorded_Frame> frames;
    std::vector<Run_Check> checks;
    std::vector<Placement_Check> placements;
    std::optional<std::string> advert_network;  // the network's name, when one was wired in
    std::vector<Recorded_Video> videos;
    bool complete = false;  // the run ended normally (an "end" line)
};

// Why a recording was refused. The problem's `where` is "line N" (and the file before it
// for read_recording), or empty when the file as a whole is at fault.
enum class Recording_Error {
    unreadable,       // the file cannot be read
    empty,            // nothing in it
    not_a_recording,  // the first line is not "tumble-recording VERSION"
    unknown_version,  // a version this game does not read
    unknown_record,   // a line's first word names no record
    out_of_order,     // a record where it may not stand (its frame, before or after another)
    bad_value,        // a number, word or hash that does not read or is out of range
    bad_text,         // a quoted text that is missing, not closed or too long
    extra_words,      // words after a record's last
    incomplete,       // no seed, no scene or no frame
    unwritable,       // a recording cannot be written (Recorder::open; the message names it)
};

Result<Recording, Recording_Error> parse_recording(std::string_view text);
// "FILE, line N" or "FILE" as the problem's where.
Result<Recording, Recording_Error> read_recording(const std::filesystem::path& file);

// Takes a check after every frame that wrote the stored settings.
class Check_Taker {
  public:
    explicit Check_Taker(World& world);
    std::optional<Run_Check> after_frame(World& world);
    static Run_Check take(World& world);

  private:
    std::uint64_t writes_;
};

// Writes a run as it happens, a frame at a time, so a run that stops on a fault still
// leaves every frame before it.
class Recorder {
  public:
    // Writes the head: seed, scene and the stored settings as they are now (call it
    // before the scene is built).
    static Result<std::unique_ptr<Recorder>, Recording_Error> open(
        const std::filesystem::path& file, World& world, std::string_view scene);
    // Hooks the run: input events, focus, frame times, checks. Chains before_frame and
    // after_frame with what the options already had.
    void attach(World& world, Loop_Options& loop);
    // The last check and the end line.
    void finish(World& world);

  private:
    explicit Recorder(std::ofstream out) : out_(std::move(out)) {}
    void line(const std::string& text);
    void write_check(const Run_Check& c);

    std::ofstream out_;
    std::optional<Check_Taker> checks_;
    ads::Recorded_Sdk* adverts_ = nullptr;
    double since_placement_ = 0;
    bool failed_ = false;
};

struct Replay_Result {
    bool matches = true;
    int checks = 0;           // compared
    std::string difference;   // the first one, when it does not match
    std::int64_t frames = 0;  // replayed
    bool recording_complete = true;
    int placements = 0;  // placement checks compared
};

// Plays a recording back into a world built from it: seed, settings, scene.
class Replayer {
  public:
    explicit Replayer(Recording r) : rec_(std::move(r)) {}
    const Recording& recording() const { return rec_; }
    // Fills the world's store with the starting settings (a store that keeps nothing
    // on disk: a replay never touches saved progress).
    void prepare_store(World& world) const;
    // The advert network of the recorded run, answering from the recording (none when
    // the run had none); its video screen says what `texts` say.
    void prepare_adverts(World& world, const ads::Video_Screen_Texts& texts);
    // Hooks the run: the recorded frames' times and events replace the clock and the
    // window's own input; every check is compared.
    void attach(World& world, Loop_Options& loop);
    // Compares the last check.
    Replay_Result finish(World& world);

  private:
    // `last`: the check after the last frame, which every complete recording ends with.
    void compare(const Run_Check& seen, bool last = false);

    void compare_placement(World& world);

    Recording rec_;
    std::optional<Check_Taker> checks_;
    ads::Replayed_Sdk* adverts_ = nullptr;
    std::size_t next_check_ = 0, next_placement_ = 0;
    Replay_Result result_;
};

// One line for people: how the replay went.
std::string describe(const Replay_Result& r);

}  // namespace tumble
