// pose_author: writes the story clips and the arm pose text.
//
//   pose_author <directory>   writes clip_0.txt, clip_1.txt, clip_2.txt and arm.txt there
//   pose_author --describe    prints the story nodes and the arm bones as Markdown tables
//
// The output is the same on every run; the committed assets/poses are checked against it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "Arm_Rig.h"
#include "Pose_Text_Writer.h"
#include "Scripts/Baked_Pose_Text.h"
#include "Story_World.h"

namespace {

using namespace pose_author;

void describe() {
    std::cout << "| Node | Name | Mesh at scale 1 | Recorded scale (by timeline pose) "
                 "|\n|---|---|---|---|\n";
    const auto infos = story_node_infos();
    for (std::size_t i = 0; i < infos.size(); ++i) {
        std::cout << "| " << i << " | " << infos[i].name << " | " << infos[i].shape << " | "
                  << infos[i].scales << " |\n";
    }
    std::cout << "\n| Bone | Name | Parent | Joint in the parent's frame | Length "
                 "|\n|---|---|---|---|---|\n";
    const auto& bones = arm_bones();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const Arm_Bone& b = bones[i];
        std::cout << "| " << i << " | " << b.name << " | "
                  << (b.parent < 0 ? std::string("the arm's node") : bones[b.parent].name) << " | ("
                  << format_fixed(to_fixed(b.joint.x)) << ", " << format_fixed(to_fixed(b.joint.y))
                  << ", " << format_fixed(to_fixed(b.joint.z)) << ") | "
                  << format_fixed(to_fixed(b.length)) << " |\n";
    }
}

// Reads a written text back, so that the tool never writes what the game cannot read.
void check_readable(const std::string& name, const std::string& text, bool arm) {
    if (arm) {
        const auto read = tumble::read_arm(text, arm_bone_count);
        if (!read) throw std::runtime_error(name + ": " + read.error().text());
        if (read->steps.size() != static_cast<std::size_t>(arm_step_count))
            throw std::runtime_error(name + ": step count");
    } else {
        const auto read = tumble::read_clip(text);
        if (!read) throw std::runtime_error(name + ": " + read.error().text());
    }
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pose_author <output directory> | --describe\n";
        return 2;
    }
    try {
        if (std::string_view(argv[1]) == "--describe") {
            describe();
            return 0;
        }
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const auto clips = write_story_clips();
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const std::string name = "clip_" + std::to_string(c) + ".txt";
            check_readable(name, clips[c], false);
            write_file(dir / name, clips[c]);
        }
        const std::string arm = write_arm_text();
        check_readable("arm.txt", arm, true);
        write_file(dir / "arm.txt", arm);
    } catch (const std::exception& e) {
        std::cerr << "pose_author: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
