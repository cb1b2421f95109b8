#pragma once
// The system browser through SDL_OpenURL, for the desktop's services.
#include <string>

#include "engine/services.h"

namespace tumble {

class Sdl_Browser {
  public:
    // Opens an address already checked to be a web address; on failure, the message says
    // why (no xdg-open on Linux, SDL's own error).
    Status<Url_Error> open(const std::string& url) const;
};

}  // namespace tumble
