// The libFuzzer entry of one target, chosen when the program is built.
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.h"

namespace tumble::fuzz {
void wrong(const char* what) {
    std::fprintf(stderr, "tumble fuzz: wrong answer: %s\n", what);
    std::abort();
}
}  // namespace tumble::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tumble::fuzz::TUMBLE_FUZZ_TARGET(data, size);
}
