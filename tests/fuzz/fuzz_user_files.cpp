// The files a user is invited to hand the game besides scenes: deploy.json, the advert
// secrets file and recordings (bug reports). The first byte picks which; the rest is the
// file.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/deployment.h"
#include "engine/game_loop.h"
#include "engine/recording.h"
#include "engine/world.h"
#include "fuzz_targets.h"

namespace tumble::fuzz {

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("tumble_fuzz_files_" + std::to_string(::getpid()));
        fs::create_directories(d / "game");
        fs::create_directories(d / "no_deploy");  // for the secrets alone
        fs::create_directories(d / "outside");
        return d;
    }();
    return dir;
}

void write_file(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Environment secrets_at(const fs::path& file) {
    return [file](const std::string& name) -> std::optional<std::string> {
        if (name == "TUMBLE_AD_SECRETS_FILE") return file.string();
        return std::nullopt;
    };
}

void deploy_json(std::string_view text) {
    const fs::path game = scratch() / "game";
    write_file(game / "deploy.json", text);
    Deployment d =
        read_deployment(game, [](const std::string&) { return std::optional<std::string>(); });
    for (const auto& p : d.problems)
        if (p.message.empty()) wrong("deploy.json: an empty problem");
    if (d.advert_off && (!d.advert.media_id.empty() || d.advert.space_id != 0))
        wrong("deploy.json: the advert is off but its settings were half read");
    if (!d.advert.media_key.empty() || !d.advert.client_id.empty())
        wrong("deploy.json: a secret was read from it");
}

void secrets_file(std::string_view text) {
    const fs::path file = scratch() / "outside" / "secrets";
    write_file(file, text);
    Deployment d = read_deployment(scratch() / "no_deploy", secrets_at(file));
    // No problem quotes the file: each is one of the reader's own texts, with at most a
    // line number in it.
    const std::string allowed[] = {
        "the advert secrets file: line  is not \"media_key=...\" or \"client_id=...\"; it "
        "is not read",
        "the advert secrets file: cannot read " + file.string(),
    };
    for (const auto& problem : d.problems) {
        const std::string p = problem.text();
        std::string shape;
        for (char c : p)
            if (c < '0' || c > '9') shape += c;
        if (std::find(std::begin(allowed), std::end(allowed), shape) == std::end(allowed) &&
            std::find(std::begin(allowed), std::end(allowed), p) == std::end(allowed))
            wrong("a problem of the secrets file is not one of the reader's own texts");
    }
    (void)text;
}

void recording(std::string_view text) {
    auto rec = parse_recording(text);
    if (!rec) {
        if (rec.error().message.empty()) wrong("a refused recording says nothing");
        const auto& p = rec.error();
        if (!p.where.empty() && p.where.rfind("line ", 0) != 0)
            wrong("a refused recording's problem stands nowhere but on a line");
        // Only the file as a whole can be empty or incomplete; a text is never a file
        // that cannot be read or written.
        bool whole = p.kind == Recording_Error::empty || p.kind == Recording_Error::incomplete;
        if (whole != p.where.empty()) wrong("a refused recording's kind and line disagree");
        if (p.kind == Recording_Error::unreadable || p.kind == Recording_Error::unwritable)
            wrong("a text is refused as a file");
        return;
    }
    for (std::size_t i = 0; i < rec->checks.size(); ++i) {
        const Run_Check& c = rec->checks[i];
        if (c.frame < 1 || c.frame > static_cast<std::int64_t>(rec->frames.size()))
            wrong("an accepted recording checks a frame it does not have");
        if (i > 0 && c.frame < rec->checks[i - 1].frame)
            wrong("an accepted recording's checks go backwards");
    }
    // A few of its frames replayed into an empty world: its settings, events and times.
    World world(rec->seed);
    Replayer replay(std::move(*rec));
    replay.prepare_store(world);
    Loop_Options loop;
    replay.attach(world, loop);
    const std::int64_t frames = std::min<std::int64_t>(loop.frames, 16);
    for (std::int64_t f = 1; f <= frames; ++f) {
        loop.before_frame(world, f);
        world.run_frame(loop.frame_time_of(f));
        loop.after_frame(world);
    }
    if (describe(replay.finish(world)).empty()) wrong("a replay says nothing of how it went");
}

}  // namespace

int user_files(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            deploy_json(text);
            break;
        case 1:
            secrets_file(text);
            break;
        default:
            recording(text);
            break;
    }
    return 0;
}

}  // namespace tumble::fuzz
