#include "engine/result.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tumble {

void fail_invariant(std::string_view what) {
    // Straight to the terminal, past any log::Capture: a test capturing the log would
    // otherwise swallow the one line that says why the process ends.
    std::fprintf(stderr, "tumble error: invariant broken: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tumble
