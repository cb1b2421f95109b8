// Recordings are read with care: a file that is not one, of another version, out of order
// or damaged is refused with its line and what is wrong; a sound one reads back as written.
#include <gtest/gtest.h>

#include <string>

#include "engine/recording.h"

using namespace tumble;

namespace {

const std::string head = "tumble-recording 1\nseed 7\nscene \"0\"\n";

TEST(Recording_File, ASoundFileReadsBackEveryRecord) {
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
    Recording_Error e;
    auto r = parse_recording(text, e);
    ASSERT_TRUE(r) << e.line << ": " << e.message;
    EXPECT_EQ(r->seed, 7u);
    EXPECT_EQ(r->scene, "0");
    EXPECT_EQ(r->settings, (Stored_Entries{{"total_score", "4\"2"}}));
    EXPECT_EQ(r->screen_width, 1080);
    ASSERT_EQ(r->frames.size(), 2u);
    EXPECT_EQ(r->frames[0].time, 0.016666668f);
    ASSERT_EQ(r->frames[0].events.size(), 2u);
    EXPECT_EQ(r->frames[0].events[0].position.x, 270.5f);
    EXPECT_EQ(r->frames[0].events[1].kind, Input_Event::Kind::resize);
    EXPECT_EQ(r->frames[0].events[1].height, 200);
    EXPECT_EQ(r->frames[1].focus, std::optional<bool>(false));
    EXPECT_EQ(r->frames[1].events[0].finger, -1);
    ASSERT_EQ(r->checks.size(), 1u);
    EXPECT_EQ(r->checks[0].hash, 0xffu);
    EXPECT_EQ(r->checks[0].stored, (Stored_Entries{{"bgm", "1"}}));
    EXPECT_TRUE(r->complete);
}

// The window's last poll, the one that finds it closing, may bring events that no frame
// ever took: they come after the last frame, before its check and the end.
TEST(Recording_File, EventsThatReachedNoFrameAreLeftOut) {
    Recording_Error e;
    auto r = parse_recording(head +
                                 "frame 1 0.02\n"
                                 "event 2 mouse-move -1 10 10\n"
                                 "check 1 0000000000000001\n"
                                 "end 1\n",
                             e);
    ASSERT_TRUE(r) << e.line << ": " << e.message;
    ASSERT_EQ(r->frames.size(), 1u);
    EXPECT_TRUE(r->frames[0].events.empty());
    EXPECT_TRUE(r->complete);
}

TEST(Recording_File, ARunThatStoppedWithoutItsEndLineStillReads) {
    Recording_Error e;
    auto r = parse_recording(head + "frame 1 0.02\n", e);
    ASSERT_TRUE(r) << e.message;
    EXPECT_FALSE(r->complete);
}

TEST(Recording_File, ABadFileIsRefusedWithItsLineAndReason) {
    struct Case {
        std::string text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"", 0, "empty"},
        {"# a touch script\n30 down 1 2\n", 1, "not a tumble recording"},
        {"tumble-recording 2\nseed 7\n", 1, "version 2; this game reads version 1"},
        {"tumble-recording one\n", 1, "the first line"},
        {"tumble-recording 1\nscene \"0\"\nframe 1 0.02\n", 0, "no seed"},
        {head + "frame 2 0.02\n", 4, "expected 1"},
        {head + "frame 1 0.02\nframe 1 0.02\n", 5, "expected 2"},
        {head + "frame 1 2\n", 4, "seconds from 0 to 1"},
        {head + "frame 1 nan\n", 4, "seconds from 0 to 1"},
        {head + "frame 1 -0.5\n", 4, "seconds from 0 to 1"},
        {head + "frame 1 0.02\nseed 8\n", 5, "before the first frame"},
        {head + "event 2 down 0 1 2\nframe 1 0.02\n", 4, "the frame that follows, 1"},
        {head + "event 1 poke 0 1 2\nframe 1 0.02\n", 4, "unknown kind of event"},
        {head + "event 1 down 0 1 inf\nframe 1 0.02\n", 4, "x and y"},
        {head + "event 1 down 9000 1 2\nframe 1 0.02\n", 4, "finger"},
        {head + "event 1 resize 0 960\nframe 1 0.02\n", 4, "width and a height"},
        {head + "event 1 down 0 1 2\n", 0, "no frames"},
        {head + "frame 1 0.02\ncheck 1 12ab\n", 5, "16 hexadecimal digits"},
        {head + "frame 1 0.02\ncheck 2 0000000000000000\n", 5, "the frame just recorded"},
        {head + "frame 1 0.02\nstored 1 \"bgm\" \"1\"\n", 5, "must follow the check"},
        {head + "setting \"bgm\" \"1\n", 4, "not closed"},
        {head + "setting \"bgm\" \"\\q\"\n", 4, "not closed"},
        {head + "setting \"bgm\"\n", 4, "expected a quoted text"},
        {head + "setting \"" + std::string(5000, 'a') + "\" \"1\"\n", 4, "longer than"},
        {head + "frame 1 0.02 extra\n", 4, "unexpected words"},
        {head + "frame 1 0.02\nend 2\n", 5, "the last frame, 1"},
        {head + "frame 1 0.02\nend 1\nframe 2 0.02\n", 6, "nothing may follow"},
        {head + "jump 1\n", 4, "unknown record \"jump\""},
        {head, 0, "no frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        Recording_Error e;
        EXPECT_FALSE(parse_recording(c.text, e));
        EXPECT_EQ(e.line, c.line);
        EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
    }
}

TEST(Recording_File, AMissingFileIsAnError) {
    Recording_Error e;
    EXPECT_FALSE(read_recording("/nonexistent/tumble/run.rec", e));
    EXPECT_EQ(e.message, "cannot be read");
}

}  // namespace
