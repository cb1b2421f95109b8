#!/usr/bin/env bash
# The whole test suite: set-up, build, then every test through CTest; then the engine's
# own tests again under AddressSanitizer and UBSan, since they exercise references to
# destroyed objects and coroutine frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
export SDL_AUDIODRIVER=dummy
ctest --preset default

cmake --preset asan >/dev/null
cmake --build --preset asan --target tumble_engine_tests
ctest --preset asan -R '^engine\.'
