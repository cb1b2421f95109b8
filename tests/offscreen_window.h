// The options a test opens the game's window with: SDL's offscreen driver is fine (no X
// server), and the game's own font from the asset folder.
#pragma once

#include "engine/platform.h"

namespace tumble {

inline Window_Options offscreen_window_options() {
    Window_Options options;
    options.offscreen_ok = true;
    options.asset_dir = TUMBLE_ASSET_DIR;  // its font
    return options;
}

}  // namespace tumble
