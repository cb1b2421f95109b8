// An OpenGL ES context on SDL's offscreen driver (no X server) with the game's font and
// renderer, for tests that draw whole frames and read them back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gles3/gl_renderer.h"
#include "engine/text/font.h"
#include "engine/world.h"

namespace tumble {

struct Offscreen_Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Font> font;
    std::unique_ptr<Gl_Renderer> renderer;
    std::string error;

    // Check ok() before drawing; error says what failed.
    explicit Offscreen_Gl(const std::filesystem::path& asset_dir) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) {
            error = SDL_GetError();
            return;
        }
        auto opened = Font::open_game_font({}, asset_dir);
        if (!opened) {
            error = opened.error().text();
            return;
        }
        font = std::move(*opened);
        renderer = std::make_unique<Gl_Renderer>(*font, asset_dir);
        if (auto started = renderer->init(); !started) {
            error = started.error().text();
            renderer.reset();
        }
    }
    ~Offscreen_Gl() {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Offscreen_Gl(const Offscreen_Gl&) = delete;
    Offscreen_Gl& operator=(const Offscreen_Gl&) = delete;

    bool ok() const { return renderer != nullptr; }
    // The world as drawn now, rows top down.
    std::vector<unsigned char> draw(World& world, int w, int h) {
        renderer->render(world, w, h);
        int rw = 0, rh = 0;
        return renderer->read_frame(rw, rh);
    }
};

}  // namespace tumble
