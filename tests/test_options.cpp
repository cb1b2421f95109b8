// The command line: what each refusal is, and that --help lists what is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <sstream>

#include "app/options.h"
#include "scratch_folder.h"

namespace tumble {
namespace {

// Feeds argument lists to parse_options and filled Options to check_option_files, and checks what
// comes back: the parsed fields, or an error with its kind, the argument at fault and a message.
// Whether a named file or descriptor can be used is tested as a separate step after parsing. The
// help text is read as data, so each option line found in it is tried on the parser.
TEST(Options, EachRefusedCommandLineSaysWhatKindOfWrongAndWhere) {
    using enum Option_Error;
    // The place named is not always an argument that was given: --rounds alone points at
    // --autoplay, the option it needs. A value that begins with a dash still counts as a value, so
    // --frames -1 is a bad value, not a missing one.
    struct Case {
        std::vector<std::string> args;
        Option_Error kind;
        const char* where;
    } cases[] = {
        {{"--frobnicate"}, unknown_option, "--frobnicate"},
        {{"--headless", "-x"}, unknown_option, "-x"},
        {{"--headless", "--frames"}, missing_value, "--frames"},
        {{"--frames", "many"}, bad_value, "--frames"},
        {{"--frames", "-1"}, bad_value, "--frames"},
        {{"--frame-time", "0"}, bad_value, "--frame-time"},
        {{"--seed", "12x"}, bad_value, "--seed"},
        {{"--window", "1280by720"}, bad_value, "--window"},
        {{"--window", "32x720"}, bad_value, "--window"},
        {{"--msaa", "3"}, bad_value, "--msaa"},
        {{"--autoplay", "--skill", "1.5"}, bad_value, "--skill"},
        {{"--autoplay", "--rounds", "0"}, bad_value, "--rounds"},
        {{"--ready-fd", "-1"}, bad_value, "--ready-fd"},
        {{"--ready-fd", "3x"}, bad_value, "--ready-fd"},
        {{"--replay", "a.rec", "--seed", "3"}, conflicting_options, "--seed"},
        {{"--replay", "a.rec", "--autoplay"}, conflicting_options, "--autoplay"},
        {{"--rounds", "3"}, conflicting_options, "--autoplay"},
        {{"--autoplay", "--touches", "t.txt"}, conflicting_options, "--touches"},
        {{"--headless", "--screenshot", "x.png"}, conflicting_options, "--headless"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_options(c.args);
        ASSERT_FALSE(parsed) << c.args.front();
        EXPECT_EQ(parsed.error().kind, c.kind) << parsed.error().message;
        EXPECT_EQ(parsed.error().where, c.where) << parsed.error().message;
        // The message is printed alone: it names the argument itself.
        EXPECT_NE(parsed.error().message.find(c.where), std::string::npos)
            << parsed.error().message;
    }
}

TEST(Options, AcceptedValuesLandInTheirFields) {
    // Several values sit at an edge: 0 frames is accepted where -1 is refused, skill 1 where 1.5
    // is refused, and the seed is the largest 32-bit unsigned number.
    auto parsed = parse_options({"--window", "1280x720", "--frames", "0", "--seed", "4294967295",
                                 "--msaa", "8", "--autoplay", "--skill", "1", "-h"});
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->window_width, 1280);
    EXPECT_EQ(parsed->window_height, 720);
    EXPECT_EQ(parsed->frames, 0);
    EXPECT_EQ(parsed->seed, 4294967295u);
    EXPECT_EQ(parsed->msaa, 8);
    EXPECT_EQ(parsed->skill, 1.0f);
    EXPECT_TRUE(parsed->autoplay);
    EXPECT_TRUE(parsed->help);
}

// Every option --help shows is one parse_options takes, with a value where the help
// shows one.
TEST(Options, EveryOptionTheHelpListsIsRead) {
    std::istringstream help(usage());
    std::string line;
    int listed = 0;
    while (std::getline(help, line)) {
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        std::string name, value;
        // On a line with a single word the second read fails and value stays empty, which counts
        // as taking no value.
        words >> name >> value;
        if (name.ends_with(',')) name.pop_back();  // "--help, -h"
        // A second word starting with a capital is taken for a value's placeholder. The
        // description of an option without a value must therefore not start with a capital, or the
        // option is given a value here.
        bool takes_value = !value.empty() && value.front() != '-' &&
                           std::isupper(static_cast<unsigned char>(value.front()));
        std::vector<std::string> args{name};
        // An option whose value cannot be 1 needs its own entry here, as the window size and the
        // sample count have.
        if (takes_value)
            args.push_back(name == "--window" ? "100x100" : name == "--msaa" ? "4" : "1");
        // These are passed together with --autoplay; the refusals above show --rounds failing
        // without it.
        if (name == "--skill" || name == "--rounds" || name == "--csv")
            args.push_back("--autoplay");
        auto parsed = parse_options(args);
        // The message after the macro is evaluated only on failure, so error() is not called on a
        // successful parse.
        EXPECT_TRUE(parsed) << line << ": " << parsed.error().message;
        ++listed;
    }
    // Without this, a change in the help's layout could leave no line matching and the test would
    // pass having tried nothing.
    EXPECT_GT(listed, 0);
}

TEST(Options, AFileThatCannotServeIsRefusedBeforeAnyFrame) {
    Scratch_Folder folder("options_");
    Options touches_folder;
    touches_folder.touches = folder.path;
    Options screenshot_nowhere;
    screenshot_nowhere.screenshot = folder.path / "missing" / "x.png";
    // A readiness descriptor must be open for writing: a pipe's read end is not, nor one
    // closed again.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    int closed[2];
    // Made while the first pipe is open. Descriptors take the lowest free number, so a pipe opened
    // and closed before the first could pass its numbers on to it, and ready_closed would then
    // name an open descriptor.
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    ::close(closed[1]);
    Options ready_read_end, ready_closed;
    ready_read_end.ready_fd = ends[0];
    ready_closed.ready_fd = closed[1];
    Options fine;
    // The picture does not exist yet, but its folder does, and that is enough.
    fine.screenshot = folder.path / "x.png";
    fine.ready_fd = ends[1];
    for (const Options* o :
         {&touches_folder, &screenshot_nowhere, &ready_read_end, &ready_closed}) {
        auto checked = check_option_files(*o);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind, Option_Error::unusable_file);
        EXPECT_FALSE(checked.error().message.empty());
    }
    EXPECT_EQ(check_option_files(ready_read_end).error().where, "--ready-fd");
    EXPECT_TRUE(check_option_files(fine));
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace tumble
