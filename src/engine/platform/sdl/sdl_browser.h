#pragma once
// The system browser through SDL_OpenURL, for the desktop's services.
#include <string>

namespace tumble {

class Sdl_Browser {
  public:
    // Opens an address already checked to be a web address; on failure, why_not says why
    // (no xdg-open on Linux, SDL's own error).
    bool open(const std::string& url, std::string& why_not) const;
};

}  // namespace tumble
