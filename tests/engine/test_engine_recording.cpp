// Recordings are read with care: a file that is not one, of another version, out of order
// or damaged is refused with its line and what is wrong; a sound one reads back as written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../scratch_folder.h"
#include "engine/recording.h"
#include "engine/world.h"

using namespace tumble;

namespace {

const std::string head = "tumble-recording 1\nseed 7\nscene \"0\"\n";
// A run with an advert network wired in.
const std::string ads = "tumble-recording 2\nseed 7\nscene \"0\"\nadverts \"SimAds\"\n";

TEST(Recording_File, ASoundFileReadsBackEveryRecord) {
    // The text mixes in what a reader could trip over: an escaped quote inside a value, a comment,
    // an empty line, a carriage return before one newline, an exponent and a negative finger.
    std::string text = head +
                       "setting \"total_score\" \"4\\\"2\"\n"
                       "screen 1080 1920\n"
                       "# a comment\n\n"
                       "event 1 down 0 270.5 480\n"
                       "event 1 resize 100 200\n"
                       "frame 1 0.016666668\r\n"
                       "focus 2 off\n"
                       "event 2 mouse-move -1 1e3 -2\n"
                       "frame 2 0.1\n"
                       "check 2 00000000000000ff\n"
                       "stored 2 \"bgm\" \"1\"\n"
                       "end 2\n";
    auto r = parse_recording(text);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->seed, 7u);
    EXPECT_EQ(r->scene, "0");
    // The file holds 4\"2 between its quotes; the backslash is dropped on reading and the value is
    // 4"2.
    EXPECT_EQ(r->settings, (Stored_Entries{{"total_score", "4\"2"}}));
    EXPECT_EQ(r->screen_width, 1080);
    ASSERT_EQ(r->frames.size(), 2u);
    // Compared exactly, not nearly: a frame time that came back one bit off would make a replay
    // drift from the run.
    EXPECT_EQ(r->frames[0].time, 0.016666668f);
    // Events stand before the frame line they belong to, so both event 1 lines are gathered up and
    // handed over when frame 1 is read.
    ASSERT_EQ(r->frames[0].events.size(), 2u);
    EXPECT_EQ(r->frames[0].events[0].position.x, 270.5f);
    EXPECT_EQ(r->frames[0].events[1].kind, Input_Event::Kind::resize);
    EXPECT_EQ(r->frames[0].events[1].height, 200);
    // The focus is optional, so a frame can tell "switched off" from "no change recorded"; a plain
    // bool could not.
    EXPECT_EQ(r->frames[1].focus, std::optional<bool>(false));
    EXPECT_EQ(r->frames[1].events[0].finger, -1);
    ASSERT_EQ(r->checks.size(), 1u);
    EXPECT_EQ(r->checks[0].hash, 0xffu);
    // A stored line carries on the check just before it, so its entry ends up inside that check
    // and not in the settings at the top.
    EXPECT_EQ(r->checks[0].stored, (Stored_Entries{{"bgm", "1"}}));
    EXPECT_TRUE(r->complete);
}

// The window's last poll, the one that finds it closing, may bring events that no frame
// ever took: they come after the last frame, before its check and the end.
TEST(Recording_File, EventsThatReachedNoFrameAreLeftOut) {
    // Event 2 waits for a frame 2 that never comes. It must neither slip into frame 1 nor make the
    // file bad, and the check and end lines still name frame 1.
    auto r = parse_recording(head +
                             "frame 1 0.02\n"
                             "event 2 mouse-move -1 10 10\n"
                             "check 1 0000000000000001\n"
                             "end 1\n");
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->frames.size(), 1u);
    EXPECT_TRUE(r->frames[0].events.empty());
    EXPECT_TRUE(r->complete);
}

// The end line is what sets complete. Without it the frames already written can still be used, and
// the caller can tell that the run broke off.
TEST(Recording_File, ARunThatStoppedWithoutItsEndLineStillReads) {
    auto r = parse_recording(head + "frame 1 0.02\n");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_FALSE(r->complete);
}

// Each text has a single fault for the reader to report. Three things are compared: the kind for
// code that branches on it, the place, and a piece of the message for the person reading it.
TEST(Recording_File, ABadFileIsRefusedWithItsKindLineAndReason) {
    using E = Recording_Error;
    struct Case {
        std::string text;
        E kind;
        int line;  // 0: the file as a whole
        const char* says;
    };
    const Case cases[] = {
        {"", E::empty, 0, "empty"},
        {"# a touch script\n30 down 1 2\n", E::not_a_recording, 1, "not a tumble recording"},
        {"\nseed 7\n", E::not_a_recording, 1, "not a tumble recording"},
        {"tumble-recording 3\nseed 7\n", E::unknown_version, 1,
         "version 3; this game reads versions 1 to 2"},
        {"tumble-recording 0\nseed 7\n", E::unknown_version, 1,
         "version 0; this game reads versions 1 to 2"},
        {"tumble-recording one\n", E::not_a_recording, 1, "the first line"},
        {"tumble-recording 1 2\n", E::not_a_recording, 1, "the first line"},
        {"tumble-recording 1\nscene \"0\"\nframe 1 0.02\n", E::incomplete, 0, "no seed"},
        {"tumble-recording 1\nseed 7\nframe 1 0.02\n", E::incomplete, 0, "no scene"},
        {head + "seed x\n", E::bad_value, 4, "the seed must be a whole number"},
        {head + "scene \"\"\n", E::bad_value, 4, "the scene's name is empty"},
        {head + "screen 540\n", E::bad_value, 4, "two whole numbers of pixels from 1 to 32768"},
        {head + "screen 540 40000\n", E::bad_value, 4, "from 1 to 32768"},
        {head + "frame 2 0.02\n", E::out_of_order, 4, "expected 1"},
        {head + "frame 1 0.02\nframe 1 0.02\n", E::out_of_order, 5, "expected 2"},
        {head + "frame 1 2\n", E::bad_value, 4, "seconds from 0 to 1"},
        {head + "frame 1 nan\n", E::bad_value, 4, "seconds from 0 to 1"},
        {head + "frame 1 -0.5\n", E::bad_value, 4, "seconds from 0 to 1"},
        {head + "frame 1 0.02\nseed 8\n", E::out_of_order, 5, "\"seed\" must come before"},
        {head + "frame 1 0.02\nsetting \"a\" \"b\"\n", E::out_of_order, 5,
         "\"setting\" must come before the first frame"},
        {head + "event 2 down 0 1 2\nframe 1 0.02\n", E::out_of_order, 4,
         "\"event\" must name the frame that follows, 1"},
        {head + "focus 1 dim\nframe 1 0.02\n", E::bad_value, 4, "focus is \"on\" or \"off\""},
        {head + "focus x on\nframe 1 0.02\n", E::out_of_order, 4,
         "\"focus\" must name the frame that follows, 1"},
        {head + "event 1 poke 0 1 2\nframe 1 0.02\n", E::bad_value, 4, "unknown kind of event"},
        {head + "event 1 down 0 1 inf\nframe 1 0.02\n", E::bad_value, 4, "x and y"},
        {head + "event 1 down 9000 1 2\nframe 1 0.02\n", E::bad_value, 4, "finger"},
        {head + "event 1 resize 0 960\nframe 1 0.02\n", E::bad_value, 4, "width and a height"},
        {head + "event 1 down 0 1 2\n", E::incomplete, 0, "no frames"},
        {head + "frame 1 0.02\ncheck 1 12ab\n", E::bad_value, 5, "16 hexadecimal digits"},
        {head + "frame 1 0.02\ncheck 2 0000000000000000\n", E::out_of_order, 5,
         "a check must name the frame just recorded"},
        {head + "check 0 0000000000000000\n", E::out_of_order, 4, "the frame just recorded"},
        {head + "frame 1 0.02\nstored 1 \"bgm\" \"1\"\n", E::out_of_order, 5,
         "must follow the check"},
        {head + "frame 1 0.02\ncheck 1 0000000000000000\nstored 1 \"bgm\"\n", E::bad_text, 6,
         "expected a quoted text"},
        {head + "setting \"bgm\" \"1\n", E::bad_text, 4, "not closed"},
        {head + "setting \"bgm\" \"\\q\"\n", E::bad_text, 4, "not closed"},
        {head + "setting \"bgm\"\"1\"\n", E::bad_text, 4, "not closed"},
        {head + "setting \"bgm\"\n", E::bad_text, 4, "expected a quoted text"},
        {head + "setting \"" + std::string(5000, 'a') + "\" \"1\"\n", E::bad_text, 4,
         "longer than"},
        {head + "frame 1 0.02 extra\n", E::extra_words, 4, "unexpected words"},
        {head + "frame 1 0.02\nend 2\n", E::out_of_order, 5, "the last frame, 1"},
        {head + "frame 1 0.02\nend 1\nframe 2 0.02\n", E::out_of_order, 6, "nothing may follow"},
        {head + "jump 1\n", E::unknown_record, 4, "unknown record \"jump\""},
        {head + "\"seed\" 1\n", E::unknown_record, 4, "unknown record \"\"\"\""},
        {head + " # indented\n", E::unknown_record, 4, "unknown record \"#\""},
        {head + "advert 1 initialised\nframe 1 0.02\n", E::out_of_order, 4,
         "\"advert\" needs an \"adverts\" line"},
        {head + "video 1 1 6 3 none\nframe 1 0.02\n", E::out_of_order, 4,
         "\"video\" needs an \"adverts\" line"},
        {ads + "advert 2 initialised\nframe 1 0.02\n", E::out_of_order, 5,
         "the frame that follows, 1"},
        {ads + "advert 1 1 dance\nframe 1 0.02\n", E::bad_value, 5,
         "unknown or incomplete advert answer"},
        {ads + "advert 1 0 loaded\nframe 1 0.02\n", E::bad_value, 5,
         "unknown or incomplete advert answer"},
        {ads + "advert 1\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "advert 1 1 load-error x\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "advert 1 1 load-error 5 \"x\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "advert 1 1 load-error 5 none none\nframe 1 0.02\n", E::extra_words, 5,
         "unexpected words"},
        {ads + "advert 1 1 reward maybe 5 \"x\" 0 \"\"\nframe 1 0.02\n", E::bad_value, 5,
         "advert answer"},
        {ads + "advert 1 1 reward yes 5 \"x\"\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "advert 1 upload error \"x\"\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "advert 1 upload maybe\nframe 1 0.02\n", E::bad_value, 5, "advert answer"},
        {ads + "video 1 1 6\nframe 1 0.02\n", E::bad_value, 5, "a video needs its advert"},
        {ads + "video 1 1 6 3 -1\nframe 1 0.02\n", E::bad_value, 5, "a video needs its advert"},
        {ads + "video 1 0 6 3 none\nframe 1 0.02\n", E::bad_value, 5, "a video needs its advert"},
        {head + "frame 1 0.02\nplace 1 12ab\n", E::bad_value, 5, "16 hexadecimal digits"},
        {head + "frame 1 0.02\nplace 2 0000000000000000\n", E::out_of_order, 5,
         "a placement check must name the frame just recorded"},
        {head, E::incomplete, 0, "no frames"},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the setting of 5000 letters does not flood a failure
        // report. The header takes 36 of them, or 53 with the adverts line, which leaves room for
        // the start of the faulty record.
        SCOPED_TRACE(c.text.substr(0, 80));
        auto r = parse_recording(c.text);
        // A text that is wrongly accepted has no error to look at, so the test must stop here
        // before r.error() is used.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind) << r.error().text();
        EXPECT_EQ(r.error().where, c.line > 0 ? "line " + std::to_string(c.line) : "");
        // Just a fragment is searched for, so the wording around it may change without touching
        // the table.
        EXPECT_NE(r.error().message.find(c.says), std::string::npos) << r.error().message;
    }
}

// The advert network's answers with the frame they reached the game before, the videos it
// played, and the placement checks of every second.
TEST(Recording_File, AdvertAnswersVideosAndPlacementChecksReadBack) {
    using A = Advert_Event::Kind;
    // Answers that concern one advert carry its number after the frame's; initialised and upload
    // carry none. As with events, these lines come before the frame they belong to, while a place
    // line follows its frame.
    auto r = parse_recording(ads +
                             "advert 1 initialised\n"
                             "advert 1 1 load-error 40000 none\n"
                             "advert 1 2 load-error 40029 \"too many\"\n"
                             "frame 1 0.02\n"
                             "place 1 00000000000000aa\n"
                             "advert 2 2 cached\n"
                             "video 2 2 6 3.5 none\n"
                             "video 2 3 2 -1 1.2500000000000002\n"
                             "advert 2 2 reward no 0 \"coins\" 50002 \"refused\"\n"
                             "advert 2 upload error 7 \"down\"\n"
                             "advert 2 upload ok\n"
                             "frame 2 0.02\n");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->advert_network, std::optional<std::string>("SimAds"));
    ASSERT_EQ(r->frames.size(), 2u);
    const auto& one = r->frames[0].adverts;
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].kind, A::initialised);
    EXPECT_EQ(one[1].kind, A::load_error);
    EXPECT_EQ(one[1].code, 40000);
    // The bare word none gives no message at all, whereas a quoted text gives one, as the next
    // answer shows.
    EXPECT_FALSE(one[1].message);
    EXPECT_EQ(one[2].message, std::optional<std::string>("too many"));
    const auto& two = r->frames[1].adverts;
    // Two video lines stand among the answers for frame 2. They go to the recording's own list of
    // videos, so four answers remain here, in the order of the file.
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].kind, A::cached);
    EXPECT_EQ(two[0].ad, 2);
    EXPECT_EQ(two[1].kind, A::reward);
    EXPECT_FALSE(two[1].verified);
    EXPECT_EQ(two[1].name, "coins");
    EXPECT_EQ(two[1].code, 50002);
    EXPECT_EQ(two[2].kind, A::upload_error);
    EXPECT_EQ(two[2].message, std::optional<std::string>("down"));
    EXPECT_EQ(two[3].kind, A::upload_ok);
    ASSERT_EQ(r->videos.size(), 2u);
    EXPECT_EQ(r->videos[0].skip_after, 3.5);
    EXPECT_FALSE(r->videos[0].error_at);
    // A skip_after of -1 is a legal value, unlike a negative error position, which the table of
    // bad files has refused.
    EXPECT_EQ(r->videos[1].skip_after, -1);
    // This is the next double above 1.25. Reading it through a float, or writing it with fewer
    // digits, would give 1.25 and fail.
    EXPECT_EQ(r->videos[1].error_at, std::optional<double>(1.2500000000000002));
    ASSERT_EQ(r->placements.size(), 1u);
    EXPECT_EQ(r->placements[0].frame, 1);
    // The sixteen digits are read as hexadecimal: aa is 170.
    EXPECT_EQ(r->placements[0].hash, 0xaau);
}

// The player sees the file and, where one is at fault, its line.
TEST(Recording_File, AFileIsNamedInItsProblem) {
    // The folder does not exist, so opening fails before there is any text to parse. The problem
    // then names the path and no line.
    auto missing = read_recording("/nonexistent/tumble/run.rec");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Recording_Error::unreadable);
    EXPECT_EQ(missing.error().text(), "/nonexistent/tumble/run.rec: cannot be read");

    Scratch_Folder scratch("tumble_recording_");
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned and read. Binary mode keeps the newlines as given on every
    // platform.
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(scratch.path / name, std::ios::binary) << text;
        return scratch.path / name;
    };
    auto bad = read_recording(write("run.rec", head + "frame 2 0.02\n"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(),
              (scratch.path / "run.rec").string() +
                  ", line 4: frames must be numbered 1, 2, 3 ... without gaps; expected 1");
    auto empty = read_recording(write("empty.rec", ""));
    ASSERT_FALSE(empty);
    // With no line to name, the colon follows the path directly. An empty file can be opened, so
    // it is reported as empty and not as unreadable.
    EXPECT_EQ(empty.error().text(),
              (scratch.path / "empty.rec").string() + ": the recording is empty");
}

TEST(Recording_File, ARecordingThatCannotBeWrittenIsRefusedBeforeTheRun) {
    World world(7);
    // The world has not run a frame yet: open itself must report the missing folder, so that a
    // player learns of it before playing and not when the run is over.
    auto recorder = Recorder::open("/nonexistent/tumble/run.rec", world, "0");
    ASSERT_FALSE(recorder);
    EXPECT_EQ(recorder.error().kind, Recording_Error::unwritable);
    EXPECT_EQ(recorder.error().text(), "cannot write the recording /nonexistent/tumble/run.rec");
}

}  // namespace
