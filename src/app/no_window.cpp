#include "engine/platform.h"

// Built without the window backend: only headless runs are possible.
std::unique_ptr<tumble::Platform> tumble::make_window_platform() {
    return nullptr;
}
