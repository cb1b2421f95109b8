// The renderer benchmark: plays recorded frames of the game offscreen (SDL's offscreen
// driver, the GL renderer the game uses) and prints, per case, the frame time (world
// update and drawing, waited until OpenGL has finished), the drawing alone, heap
// allocations and draw calls per frame.
//
//   build/bench/tumble_render_bench [--size 540x960] [--case NAME] [--frames N]
//                                   [--shots DIR] [--compare DIR] [--msaa N] [--hitches] [--phases]
//                                   [--floor-triangles N] [--start-runs N] [--draws]
//                                   [--times DIR]
//
// --shots writes a few frames of each case as PNGs (CASE_FRAME.png); --compare draws the
// same frames and prints how far each is from the PNG of that name in DIR (judging a
// drawing change: the pictures side by side, and the numbers). --hitches lists every frame
// over 1.5 x the median: its number, its time, the drawing's, its allocations. --phases
// splits each case's frame: the world's update, the render call (OpenGL's calls, run on
// this thread by a software driver up to the triangles' set-up), the wait for OpenGL to
// finish (the driver's threads shading the pixels), and this thread's CPU time. --draws
// lists each case's draws over all its frames, a line a thing drawn: its mesh, the
// segments it is drawn at, its triangles, and its size on the screen at its largest.
// --times writes every frame of each case to DIR/CASE.csv (its time, the drawing's, this
// thread's CPU, allocations, what it made), for histograms over many runs, and beside them
// who else ran: the frame's start (on the monotonic clock, as perf's -k CLOCK_MONOTONIC),
// its page faults and this thread's context switches; the floors' frames too (blit.csv,
// floor.csv), which draw nothing of the game.
//
// Cases: "round" plays the recorded round of tests/data/rounds/first-round.txt (seed 7,
// fresh settings) to its end; "trail_250" and "trail_600" hover the monk in front of a trail
// of that many knocked-out rings; "settle_200" and "settle_500" fly such a trail onto the
// settlement board; "story" plays the story forward on the board after the recorded round
// (drawn but not measured; the story button held), from a stored total well into the story.
//
// Every run first draws two floors of the same screen, so that each case's median is also
// given as a ratio measured in the same minute (the machine's load moves absolute times):
// "blit" is a clear and the copy to the window (what any frame costs), "floor" adds one
// draw call of as many lit triangles as the round draws (--floor-triangles), covering the
// whole screen once. "start" times whole processes of the game from their start to the
// end of a run of one frame, with and without Mesa's shader cache and with no sound device,
// against the same for a program that opens the window and shows one cleared frame.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Player_Ctrl.h"
#include "Scripts/Super_Manager.h"
#include "Scripts/Target_Ring_Ctrl.h"
#include "Scripts/Treasure_Manager.h"
#include "Scripts/stored_keys.h"
#include "engine/component_types.h"
#include "engine/headless_services.h"
#include "engine/log.h"
#include "engine/picture/png_io.h"
#include "engine/render/gles3/gl_renderer.h"
#include "engine/render_components.h"
#include "engine/scene_file.h"
#include "engine/services.h"
#include "engine/store.h"
#include "engine/text/font.h"
#include "engine/touch_script.h"
#include "engine/world.h"
#include "game.h"
#include "long_trail.h"

// Every heap allocation of the program is counted (the frame's own are the difference).
namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
// Not inlined: GCC, seeing free() beside an inlined operator new, takes the pair for a
// mismatch (-Wmismatched-new-delete) although both are this file's own.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace tumble {
namespace {

constexpr float frame_time = 1.0f / 60.0f;
constexpr std::uint32_t seed = 7;

struct Frame_Figures {
    double frame_ms = 0, draw_ms = 0;
    // The frame's phases: the render call (OpenGL's calls on this thread: state, vertices,
    // triangle set-up, and any wait on the driver's threads), the wait for the finish, and
    // this thread's CPU time over the whole frame, and every thread's.
    double submit_ms = 0, finish_ms = 0, thread_cpu_ms = 0, process_cpu_ms = 0;
    long long allocations = 0, draw_allocations = 0;
    int draw_calls = 0;
    long long triangles = 0;
    int meshes_made = 0, text_layouts = 0, pictures_made = 0;  // what the frame made anew
    // Who else ran (--times only, to tell the machine's slow frames from the game's): when
    // the frame began (ms since the benchmark's start), the page faults of the process
    // (memory touched for the first time), and this thread's switches: involuntary (taken
    // off its core for another) and voluntary (waiting: on the driver's threads, a lock).
    double start_ms = 0;  // on the monotonic clock
    long minor_faults = 0, involuntary_switches = 0, voluntary_switches = 0;
};

// What getrusage counts, sampled before and after a frame.
struct Usage {
    long minor_faults = 0, involuntary = 0, voluntary = 0;
    static Usage now() {
        rusage process{}, thread{};
        getrusage(RUSAGE_SELF, &process);
        getrusage(RUSAGE_THREAD, &thread);
        return {process.ru_minflt, thread.ru_nivcsw, thread.ru_nvcsw};
    }
    void since(const Usage& before, Frame_Figures& f) const {
        f.minor_faults = minor_faults - before.minor_faults;
        f.involuntary_switches = involuntary - before.involuntary;
        f.voluntary_switches = voluntary - before.voluntary;
    }
};

// The two floors' medians of this run, once measured.
struct Floors {
    double blit_ms = 0, floor_ms = 0;
};

struct Case {
    std::string name;
    std::int64_t frames;
    std::vector<std::int64_t> shots;  // frames kept as pictures
    // Sets the world up after the game scene has loaded; returns what feeds each frame.
    std::function<std::function<void(World&, std::int64_t)>(World&)> prepare;
    const char* stored_total = nullptr;  // the running total before the scene loads
};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The recorded round, frame by frame.
std::function<void(World&, std::int64_t)> play_recorded_round(World&) {
    auto script = parse_touch_script(
        read_file(std::filesystem::path(TUMBLE_TEST_DATA_DIR) / "rounds" / "first-round.txt"));
    if (!script) {
        std::fprintf(stderr, "the recorded round cannot be read: %s\n",
                     script.error().text().c_str());
        std::exit(1);
    }
    auto player = std::make_shared<Touch_Script_Player>(std::move(*script));
    return [player](World& w, std::int64_t frame) { player->feed(w.input(), frame); };
}

// n rings knocked out into the trail.
std::function<void(World&, std::int64_t)> fill_trail(World& world, int n) {
    add_long_trail(world, n);
    return [](World&, std::int64_t) {};
}

// The settlement of a trail of n rings, from its first frame: the board scales in for a
// second, then every ring flies onto it at once (the game's busiest frames).
std::function<void(World&, std::int64_t)> settle_trail(World& world, int n) {
    fill_trail(world, n);
    return [](World& w, std::int64_t frame) {
        if (frame != 1) return;
        Super_Manager* manager = w.find_single<Super_Manager>().get();
        manager->Save_Scoree_Data(true);
        manager->Settle_Action();
    };
}

// The recorded round played to its settlement (drawn, not measured), then the story opened
// and its button held: the frames measured are the story playing on the board.
std::function<void(World&, std::int64_t)> play_story(World& world) {
    auto feed = play_recorded_round(world);
    Super_Manager* manager = world.find_single<Super_Manager>().get();
    std::int64_t frame = 0;
    auto run_until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 60 * 90 && !done(); ++i) {
            feed(world, ++frame);
            world.run_frame(frame_time);
        }
        if (!done()) {
            std::fprintf(stderr, "story case: the round did not reach its story\n");
            std::exit(1);
        }
    };
    auto press = [&](bool down) {
        Vector p = manager->do_anim_btn_trans.position();
        world.input().push({down ? Input_Event::Kind::finger_down : Input_Event::Kind::finger_up, 5,
                            Vector2(p.x, p.y)});
        world.run_frame(frame_time);
    };
    run_until([&] { return manager->can_do_anim; });
    press(true);
    press(false);
    run_until([&] { return manager->do_anim_action_index == 888; });
    press(true);  // held through the measured frames
    return [](World&, std::int64_t) {};
}

std::vector<Case> all_cases() {
    return {
        {"round", 1200, {140, 400, 600, 1100}, play_recorded_round},
        {"trail_250", 300, {150}, [](World& w) { return fill_trail(w, 250); }},
        {"trail_600", 300, {150}, [](World& w) { return fill_trail(w, 600); }},
        // The board's second and the flight (n x 0.01 + 2 seconds); with --frames 720 the
        // whole show after an escape (frame 700).
        {"settle_200", 300, {150, 700}, [](World& w) { return settle_trail(w, 200); }},
        {"settle_500", 480, {200, 330, 470}, [](World& w) { return settle_trail(w, 500); }},
        // From well into the story, so that its playback shows a step.
        {"story", 300, {60, 240}, play_story, "20000"},
    };
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void report(const std::string& name, const std::vector<Frame_Figures>& frames, bool hitches,
            bool phases, const Floors& floors) {
    std::vector<double> frame_ms, draw_ms, allocs, draw_allocs, draws, triangles;
    for (const Frame_Figures& f : frames) {
        frame_ms.push_back(f.frame_ms);
        draw_ms.push_back(f.draw_ms);
        allocs.push_back(static_cast<double>(f.allocations));
        draw_allocs.push_back(static_cast<double>(f.draw_allocations));
        draws.push_back(f.draw_calls);
        triangles.push_back(static_cast<double>(f.triangles));
    }
    const double median = percentile(frame_ms, 0.5);
    const auto slow = std::count_if(frame_ms.begin(), frame_ms.end(),
                                    [&](double ms) { return ms > 1.5 * median; });
    auto ratio = [&](double floor) { return floor > 0 ? median / floor : 0.0; };
    std::printf(
        "%-10s %6zu %8.2f %8.2f %8.2f %7ld %8.2f %9.0f %9.0f %9.0f %7.0f %7.0f %8.0f %6.1f "
        "%6.2f\n",
        name.c_str(), frames.size(), median, percentile(frame_ms, 0.95), percentile(frame_ms, 1.0),
        static_cast<long>(slow), percentile(draw_ms, 0.5), percentile(allocs, 0.5),
        percentile(allocs, 1.0), percentile(draw_allocs, 0.5), percentile(draws, 0.5),
        percentile(draws, 1.0), percentile(triangles, 0.5), ratio(floors.blit_ms),
        ratio(floors.floor_ms));
    if (phases) {
        std::vector<double> submit, finish, cpu, all_cpu;
        for (const Frame_Figures& f : frames) {
            submit.push_back(f.submit_ms);
            finish.push_back(f.finish_ms);
            cpu.push_back(f.thread_cpu_ms);
            all_cpu.push_back(f.process_cpu_ms);
        }
        std::printf(
            "  %s phases, medians: update %.2f ms, render call %.2f ms, finish %.2f ms; "
            "CPU a frame: this thread %.2f ms, all threads %.2f ms\n",
            name.c_str(), median - percentile(draw_ms, 0.5), percentile(submit, 0.5),
            percentile(finish, 0.5), percentile(cpu, 0.5), percentile(all_cpu, 0.5));
    }
    // Hitches, and the frames that made something anew (a mesh, a text's layout, over a
    // hundred allocations) whatever their time: on a loaded machine those are the ones
    // to judge, the rest of the slow frames being the machine's.
    // Each with its time as a ratio to the median, and to the median of the twenty frames
    // about it: the machine's load moves within a run, a frame's own cost shows against its
    // neighbours.
    const auto near_median = [&](std::size_t i) {
        std::vector<double> near;
        for (std::size_t k = i > 10 ? i - 10 : 0; k < std::min(frames.size(), i + 11); ++k)
            if (k != i) near.push_back(frame_ms[k]);
        return percentile(near, 0.5);
    };
    if (hitches)
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].frame_ms > 1.5 * median || frames[i].meshes_made > 0 ||
                frames[i].text_layouts > 0 || frames[i].pictures_made > 0 ||
                frames[i].allocations > 100)
                std::printf(
                    "  %s: frame %zu, %.2f ms (%.2f x median, %.2f x near; drawing %.2f ms; "
                    "this thread's CPU %.2f ms), %lld allocations, %d meshes made, %d texts laid "
                    "out, %d pictures made\n",
                    frames[i].frame_ms > 1.5 * median ? "hitch" : "made ", i + 1,
                    frames[i].frame_ms, frames[i].frame_ms / median,
                    frames[i].frame_ms / near_median(i), frames[i].draw_ms, frames[i].thread_cpu_ms,
                    frames[i].allocations, frames[i].meshes_made, frames[i].text_layouts,
                    frames[i].pictures_made);
    std::fflush(stdout);
}

// Every frame's figures, one line each.
void write_times(const std::filesystem::path& file, const std::vector<Frame_Figures>& frames) {
    std::filesystem::create_directories(file.parent_path());
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return;
    std::fprintf(out,
                 "frame,ms,draw_ms,thread_cpu_ms,allocations,meshes,texts,pictures,start_ms,"
                 "submit_ms,finish_ms,process_cpu_ms,minor_faults,involuntary_switches,"
                 "voluntary_switches\n");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame_Figures& f = frames[i];
        std::fprintf(out, "%zu,%.3f,%.3f,%.3f,%lld,%d,%d,%d,%.3f,%.3f,%.3f,%.3f,%ld,%ld,%ld\n",
                     i + 1, f.frame_ms, f.draw_ms, f.thread_cpu_ms, f.allocations, f.meshes_made,
                     f.text_layouts, f.pictures_made, f.start_ms, f.submit_ms, f.finish_ms,
                     f.process_cpu_ms, f.minor_faults, f.involuntary_switches,
                     f.voluntary_switches);
    }
    std::fclose(out);
}

// "Root/Child/Grandchild" of a node.
std::string path_of(Node node) {
    std::string path;
    for (; node.valid(); node = node.parent())
        path = node.object().name() + (path.empty() ? "" : "/") + path;
    return path;
}

// What a case drew over its frames, a thing drawn a line: the most triangles first. Each
// frame's draws are added while the world has their nodes (a thrown axe's are gone later).
struct Drawn_Thing {
    Gl_Renderer::Draw_Entry largest;  // the entry with the most triangles
    long long draws = 0, triangles = 0;
    int fewest_segments = 0, most_segments = 0;
    float radius_pixels = 0, width_pixels = 0, height_pixels = 0;  // at their largest
};

class Draw_Listing {
  public:
    using Entry = Gl_Renderer::Draw_Entry;
    void add_frame(std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            static const char* kinds[] = {"mesh", "copies", "text", "sprite"};
            const std::string key = path_of(e.node) + " " + kinds[static_cast<int>(e.kind)] +
                                    (e.in_picture ? " (picture)" : "");
            Drawn_Thing& t = things_[key];
            if (t.draws == 0 || e.triangles > t.largest.triangles) t.largest = e;
            if (t.draws == 0 || e.segments < t.fewest_segments) t.fewest_segments = e.segments;
            t.most_segments = std::max(t.most_segments, e.segments);
            ++t.draws;
            t.triangles += e.triangles;
            t.radius_pixels = std::max(t.radius_pixels, e.radius_pixels);
            t.width_pixels = std::max(t.width_pixels, e.width_pixels);
            t.height_pixels = std::max(t.height_pixels, e.height_pixels);
        }
        draws_ += static_cast<long long>(entries.size());
        ++frames_;
        entries.clear();
    }
    void print(const std::string& name) const {
        std::vector<std::pair<std::string, Drawn_Thing>> sorted(things_.begin(), things_.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.second.triangles != b.second.triangles
                       ? a.second.triangles > b.second.triangles
                       : a.first < b.first;
        });
        std::printf(
            "  %s draws over %lld frames, %lld draws: a thing drawn a line, sizes on "
            "the screen at their largest\n",
            name.c_str(), frames_, draws_);
        std::printf("  %9s %6s %9s %8s %6s %9s %11s  %s\n", "tri/frame", "draws", "triangles",
                    "segments", "asked", "radius", "box", "what (shape, size)");
        for (const auto& [key, t] : sorted) {
            const Entry& e = t.largest;
            char shape[96] = "";
            if (e.kind == Entry::Kind::mesh || e.kind == Entry::Kind::copies)
                std::snprintf(shape, sizeof shape, " (%s %gx%gx%g)", e.mesh.shape.c_str(),
                              static_cast<double>(e.mesh.size.x),
                              static_cast<double>(e.mesh.size.y),
                              static_cast<double>(e.mesh.size.z));
            char segments[32];
            if (t.fewest_segments == t.most_segments)
                std::snprintf(segments, sizeof segments, "%d", t.most_segments);
            else
                std::snprintf(segments, sizeof segments, "%d-%d", t.fewest_segments,
                              t.most_segments);
            std::printf("  %9.0f %6lld %9lld %8s %6d %7.1fpx %5.0fx%-5.0f  %s%s\n",
                        static_cast<double>(t.triangles) / static_cast<double>(frames_), t.draws,
                        e.triangles, segments, e.mesh.segments,
                        static_cast<double>(t.radius_pixels), static_cast<double>(t.width_pixels),
                        static_cast<double>(t.height_pixels), key.c_str(), shape);
        }
        std::fflush(stdout);
    }

  private:
    std::map<std::string, Drawn_Thing> things_;
    long long frames_ = 0, draws_ = 0;
};

// How far a drawn frame is from a picture of it: the largest difference of one colour
// channel, and the pixels where some channel differs by more than 8 (of 255).
void compare_shot(const std::filesystem::path& png, int width, int height,
                  const std::vector<unsigned char>& rgba) {
    Texture_Data before;
    if (!load_png(png, before) || before.width != width || before.height != height) {
        std::printf("  %s: no picture of this size to compare with\n", png.filename().c_str());
        return;
    }
    int largest = 0;
    long long differing = 0;
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
        int d = 0;
        for (std::size_t c = 0; c < 3; ++c)
            d = std::max(d, std::abs(int{rgba[p + c]} - int{before.rgba[p + c]}));
        largest = std::max(largest, d);
        if (d > 8) ++differing;
    }
    std::printf(
        "  %s: largest channel difference %d, %lld pixels (%.3f %%) differ by more than 8\n",
        png.filename().c_str(), largest, differing,
        100.0 * static_cast<double>(differing) / (static_cast<double>(width) * height));
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
// A time on the monotonic clock (steady_clock's on Linux), in ms: the clock that
// `perf record -k CLOCK_MONOTONIC` stamps its samples with.
double monotonic_ms(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// This thread's CPU time, and the whole process's (the driver's threads too), in ms: less
// moved by the machine's load than the time on the clock.
double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double thread_cpu_ms() {
    return cpu_ms(CLOCK_THREAD_CPUTIME_ID);
}
double process_cpu_ms() {
    return cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
}

// The floor's shading: the game's lit program in short (sun, sky-and-ground ambient, a
// highlight), so that a floor pixel costs what a game pixel costs.
const char* floor_vertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
out vec3 v_normal;
void main() {
    v_normal = a_normal;
    gl_Position = vec4(a_position, 1.0);
}
)";
const char* floor_fragment = R"(#version 300 es
precision mediump float;
in vec3 v_normal;
out vec4 o_colour;
void main() {
    vec3 n = normalize(v_normal);
    vec3 l = normalize(vec3(-0.45, 0.8, -0.55));
    float sun = max(dot(n, l), 0.0);
    vec3 ambient = mix(vec3(0.36, 0.34, 0.38), vec3(0.58, 0.62, 0.70), 0.5 + 0.5 * n.y);
    float h = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
    float h4 = h * h;
    h4 *= h4;
    o_colour = vec4(vec3(0.6, 0.5, 0.4) * (ambient + sun * vec3(0.72, 0.70, 0.64)) + h4 * 0.22,
                    1.0);
}
)";

GLuint compile_floor_program() {
    auto stage = [](GLenum kind, const char* source) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    GLuint v = stage(GL_VERTEX_SHADER, floor_vertex), f = stage(GL_FRAGMENT_SHADER, floor_fragment);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

// Frames of a floor: a clear of a framebuffer of the screen's size (colour and depth, as
// the renderer's own), one draw of `triangles` lit triangles covering the screen once as a
// grid (none: no draw), the copy to the window, waited until finished.
std::vector<Frame_Figures> draw_floor(int width, int height, long long triangles,
                                      std::int64_t frames) {
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint program = 0, vao = 0, buffers[2] = {};
    GLsizei index_count = 0;
    if (triangles > 0) {
        program = compile_floor_program();
        const long long cells = std::max(1LL, triangles / 2);
        const int columns = std::max(
            1,
            static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells) * width / height))));
        const int rows = static_cast<int>(std::max(1LL, cells / columns));
        std::vector<float> vertices;
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x) {
                const float u = static_cast<float>(x) / columns, v = static_cast<float>(y) / rows;
                // A gently curved surface, so that the shading varies over the screen.
                vertices.insert(vertices.end(), {2 * u - 1, 2 * v - 1, 0.5f, 0.8f * (u - 0.5f),
                                                 0.8f * (v - 0.5f), 1.0f});
            }
        std::vector<std::uint32_t> indices;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const std::uint32_t a = static_cast<std::uint32_t>(y * (columns + 1) + x);
                const std::uint32_t b = a + 1, c = a + static_cast<std::uint32_t>(columns) + 1,
                                    d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        index_count = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, buffers);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
    }
    std::vector<Frame_Figures> figures;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const double cpu_before = thread_cpu_ms(), all_before = process_cpu_ms();
        const Usage usage = Usage::now();
        auto t = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glClearColor(0.5f, 0.6f, 0.7f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame_Figures f;
        f.start_ms = monotonic_ms(t);
        if (program) {
            glEnable(GL_DEPTH_TEST);
            glUseProgram(program);
            glBindVertexArray(vao);
            glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, nullptr);
            glBindVertexArray(0);
            glDisable(GL_DEPTH_TEST);
            f.draw_calls = 1;
            f.triangles = index_count / 3;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f.submit_ms = ms_since(t);
        glFinish();
        f.frame_ms = f.draw_ms = ms_since(t);
        f.finish_ms = f.frame_ms - f.submit_ms;
        f.thread_cpu_ms = thread_cpu_ms() - cpu_before;
        f.process_cpu_ms = process_cpu_ms() - all_before;
        Usage::now().since(usage, f);
        figures.push_back(f);
    }
    if (program) {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(2, buffers);
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    return figures;
}

double median_frame_ms(const std::vector<Frame_Figures>& frames) {
    std::vector<double> ms;
    for (const Frame_Figures& f : frames) ms.push_back(f.frame_ms);
    return percentile(ms, 0.5);
}

// One whole process, from before it is started: when it said its first frame was shown
// (one byte on the descriptor it was told with --ready-fd) and when it ended, in ms; both
// -1 when it failed. The environment is this one's, less `unset`, plus `set`
// ("NAME=value").
struct Process_Times {
    double ready_ms = -1, end_ms = -1;
};
constexpr int ready_fd = 3;  // the descriptor a timed start writes its byte to
Process_Times time_process(std::vector<std::string> args, const std::vector<std::string>& set,
                           const std::vector<std::string>& unset) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto named = [&](const std::string& name) { return entry.rfind(name + "=", 0) == 0; };
        bool replaced = std::any_of(unset.begin(), unset.end(), named) ||
                        std::any_of(set.begin(), set.end(), [&](const std::string& s) {
                            return named(s.substr(0, s.find('=')));
                        });
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    args.insert(args.end(), {"--ready-fd", std::to_string(ready_fd)});
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, ready[1], ready_fd);  // open in the child only
    Process_Times times;
    auto t = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        return {};
    }
    char byte = 0;
    ssize_t got = 0;
    do got = ::read(ready[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    const double ready_ms = ms_since(t);
    ::close(ready[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        got != 1)
        return {};
    times.end_ms = ms_since(t);
    times.ready_ms = ready_ms;
    return times;
}

// Start to the first frame shown and to the end of a one-frame run, for the front page
// and the round, with Mesa's shader cache (a private one, filled by a run first) and
// without; the window floor is this program opening the same window and showing one
// cleared frame. No sound device: the sound driver is left to SDL's choice (none here), as
// on a machine without one.
void time_starts(const char* self, int runs) {
    auto data = std::filesystem::temp_directory_path() /
                ("tumble-render-bench-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    const std::string cache_dir = (data / "shader-cache").string();
    std::filesystem::create_directories(cache_dir);
    const std::vector<std::string> unset = {"SDL_AUDIODRIVER"};
    const std::vector<std::string> game = {TUMBLE_GAME, "--frames", "1", "--data",
                                           (data / "settings").string()};
    struct Start {
        const char* name;
        std::vector<std::string> args;
    };
    std::vector<Start> starts = {
        {"window", {self, "--present-one"}}, {"front", game}, {"round", game}};
    starts[2].args.insert(starts[2].args.end(), {"--scene", "0"});
    std::printf("\n%-24s %5s %8s %8s %8s %9s %8s %9s\n", "start to the first frame", "runs",
                "median", "min", "max", "x window", "end med", "x window");
    for (bool cached : {true, false}) {
        std::vector<std::string> set = {"SDL_VIDEODRIVER=offscreen"};
        if (cached)
            set.push_back("MESA_SHADER_CACHE_DIR=" + cache_dir);
        else
            set.push_back("MESA_SHADER_CACHE_DISABLE=true");
        double window_ready = 0, window_end = 0;
        for (const Start& s : starts) {
            if (cached) time_process(s.args, set, unset);  // fills the cache
            std::vector<double> ready, end;
            for (int i = 0; i < runs; ++i) {
                Process_Times t = time_process(s.args, set, unset);
                ready.push_back(t.ready_ms);
                end.push_back(t.end_ms);
            }
            if (std::any_of(ready.begin(), ready.end(), [](double m) { return m < 0; })) {
                std::printf("%s: the run failed\n", s.name);
                continue;
            }
            const double median = percentile(ready, 0.5), end_median = percentile(end, 0.5);
            if (std::string_view(s.name) == "window") {
                window_ready = median;
                window_end = end_median;
            }
            std::string name = std::string(s.name) + (cached ? ", cache" : ", no cache");
            std::printf("%-24s %5d %8.1f %8.1f %8.1f %9.2f %8.1f %9.2f\n", name.c_str(), runs,
                        median, percentile(ready, 0), percentile(ready, 1),
                        window_ready > 0 ? median / window_ready : 0, end_median,
                        window_end > 0 ? end_median / window_end : 0);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(data);
}

int run(int argc, char** argv) {
    int width = 540, height = 960;
    std::string only;
    std::filesystem::path shots, compare, times;
    int msaa = Gl_Renderer::choose_samples;
    std::int64_t frames_override = 0;
    bool hitches = false, phases = false, present_one = false, draws = false;
    int ready_to = -1;  // --present-one: the descriptor told when the frame is shown
    long long floor_triangles = 67000;  // what the round draws
    int start_runs = 5;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else if (a == "--case" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--msaa" && i + 1 < argc) {
            msaa = std::atoi(argv[++i]);
        } else if (a == "--shots" && i + 1 < argc) {
            shots = argv[++i];
        } else if (a == "--compare" && i + 1 < argc) {
            compare = argv[++i];
        } else if (a == "--hitches") {
            hitches = true;
        } else if (a == "--times" && i + 1 < argc) {
            times = argv[++i];
        } else if (a == "--phases") {
            phases = true;
        } else if (a == "--draws") {
            draws = true;
        } else if (a == "--present-one") {
            present_one = true;
        } else if (a == "--ready-fd" && i + 1 < argc) {
            ready_to = std::atoi(argv[++i]);
        } else if (a == "--floor-triangles" && i + 1 < argc) {
            floor_triangles = std::atoll(argv[++i]);
        } else if (a == "--start-runs" && i + 1 < argc) {
            start_runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--frames" && i + 1 < argc) {
            frames_override = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--size WxH] [--case NAME] [--frames N] [--shots DIR] "
                         "[--compare DIR] [--msaa N] [--hitches] [--phases] [--floor-triangles N] "
                         "[--start-runs N] [--draws] [--times DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    log::set_quiet(true);
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (only == "start") {
        time_starts(argv[0], start_runs);
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("tumble bench", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no OpenGL ES 3 context: %s\n", SDL_GetError());
        return 1;
    }
    if (present_one) {  // the start's floor: the window and one cleared frame
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        if (ready_to >= 0) {  // as the game says it (--ready-fd)
            const char ready = 'r';
            [[maybe_unused]] const auto written = ::write(ready_to, &ready, 1);
            ::close(ready_to);
        }
        glFinish();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }
    auto opened = Font::open_game_font({}, TUMBLE_ASSET_DIR);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().text().c_str());
        return 1;
    }
    auto font = std::move(*opened);
    std::printf("%s, %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), width,
                height);
    std::printf("%-10s %6s %8s %8s %8s %7s %8s %9s %9s %9s %7s %7s %8s %6s %6s\n", "case", "frames",
                "median", "p95", "max", ">1.5med", "draw", "allocs", "allocs", "drawing", "draws",
                "draws", "triangle", "x", "x");
    std::printf("%-10s %6s %8s %8s %8s %7s %8s %9s %9s %9s %7s %7s %8s %6s %6s\n", "", "", "ms",
                "ms", "ms", "", "med ms", "median", "max", "allocs", "median", "max", "median",
                "blit", "floor");
    // The floors first: every case below is also a ratio to them.
    Floors floors;
    {
        const std::int64_t n = frames_override ? frames_override : 300;
        draw_floor(width, height, floor_triangles, 5);  // the programs compiled, untimed
        auto blit = draw_floor(width, height, 0, n);
        auto floor = draw_floor(width, height, floor_triangles, n);
        report("blit", blit, false, phases, floors);
        report("floor", floor, false, phases, floors);
        if (!times.empty()) {
            write_times(times / "blit.csv", blit);
            write_times(times / "floor.csv", floor);
        }
        floors.blit_ms = median_frame_ms(blit);
        floors.floor_ms = median_frame_ms(floor);
    }

    register_game_components();
    for (const Case& c : all_cases()) {
        if (!only.empty() && c.name != only) continue;
        // Fresh settings each case: the recorded round is a first round.
        auto data = std::filesystem::temp_directory_path() /
                    ("tumble-render-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        Gl_Renderer renderer(*font, TUMBLE_ASSET_DIR);
        if (auto started = renderer.init(msaa, Gl_Extra_Functions::from(SDL_GL_GetProcAddress));
            !started) {
            std::fprintf(stderr, "the renderer could not start: %s\n",
                         started.error().text().c_str());
            return 1;
        }
        if (only.empty() ? c.name == all_cases().front().name : true)
            std::printf("(%d samples)\n", renderer.samples());
        std::vector<Frame_Figures> figures;
        std::vector<Gl_Renderer::Draw_Entry> drawn;
        Draw_Listing listing;
        if (draws) renderer.list_draws(&drawn);
        figures.reserve(static_cast<std::size_t>(frames_override ? frames_override : c.frames));
        {
            World world(seed);
            world.set_services(std::make_unique<Headless_Services>());
            world.set_store(std::make_unique<Store>(data));
            if (c.stored_total) world.store().set_text(stored::total_score, c.stored_total);
            register_scene_folders(world, TUMBLE_ASSET_DIR);
            // As the window backend does for a round entered from the front page: the
            // scene's meshes and pictures made, and the driver's states prepared, before
            // its first frame.
            world.on_scene_loaded = [&](World& w) {
                renderer.warm_up(w, width, height, Gl_Renderer::Warm_Up::states_now);
            };
            world.load_scene_now("0");
            world.input().set_screen_size(width, height);
            // The frames a case plays before its measured ones (the story's round) are drawn
            // too, unmeasured, as a player sees them: what they show is made in them, not in
            // the first measured frame.
            world.on_render = [&](World& w) { renderer.render(w, width, height); };
            auto feed = c.prepare(world);
            double draw_ms = 0, submit_ms = 0;
            long long draw_allocations = 0;
            world.on_render = [&](World& w) {
                long long before = allocations.load();
                auto t = Clock::now();
                renderer.render(w, width, height);
                submit_ms = ms_since(t);
                glFinish();
                draw_ms = ms_since(t);
                draw_allocations = allocations.load() - before;
            };
            const std::int64_t n = frames_override ? frames_override : c.frames;
            for (std::int64_t frame = 1; frame <= n; ++frame) {
                long long before = allocations.load();
                const double cpu_before = thread_cpu_ms(), all_before = process_cpu_ms();
                const Usage usage = Usage::now();
                auto t = Clock::now();
                feed(world, frame);
                world.run_frame(frame_time);
                glFinish();
                Frame_Figures f;
                f.frame_ms = ms_since(t);
                f.draw_ms = draw_ms;
                f.submit_ms = submit_ms;
                f.finish_ms = draw_ms - submit_ms;
                f.thread_cpu_ms = thread_cpu_ms() - cpu_before;
                f.process_cpu_ms = process_cpu_ms() - all_before;
                Usage::now().since(usage, f);
                f.start_ms = monotonic_ms(t);
                f.draw_allocations = draw_allocations;
                f.allocations = allocations.load() - before;
                f.draw_calls = renderer.last_frame_stats().draw_calls;
                f.triangles = renderer.last_frame_stats().triangles;
                f.meshes_made = renderer.last_frame_stats().meshes_made;
                f.text_layouts = renderer.last_frame_stats().text_layouts;
                f.pictures_made = renderer.last_frame_stats().pictures_made;
                figures.push_back(f);
                if (draws) listing.add_frame(drawn);
                if (std::find(c.shots.begin(), c.shots.end(), frame) == c.shots.end()) continue;
                if (shots.empty() && compare.empty()) continue;
                int w = 0, h = 0;
                std::vector<unsigned char> rgba = renderer.read_frame(w, h);
                std::string name = c.name + "_" + std::to_string(frame) + ".png";
                if (!shots.empty()) {
                    std::filesystem::create_directories(shots);
                    write_png(shots / name, w, h, rgba);
                }
                if (!compare.empty()) compare_shot(compare / name, w, h, rgba);
            }
        }
        std::filesystem::remove_all(data);
        report(c.name, figures, hitches, phases, floors);
        if (!times.empty()) write_times(times / (c.name + ".csv"), figures);
        if (draws) listing.print(c.name);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (only.empty()) time_starts(argv[0], start_runs);
    return 0;
}

}  // namespace
}  // namespace tumble

int main(int argc, char** argv) {
    return tumble::run(argc, argv);
}
