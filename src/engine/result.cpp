#include "engine/result.h"

#include <cstdlib>
#include <string>

#include "engine/log.h"

namespace tumble {

void fail_invariant(std::string_view what) {
    log::error("invariant broken: " + std::string(what));
    std::abort();
}

}  // namespace tumble
