#!/usr/bin/env bash
# The whole test suite: set-up, build, then every test through CTest; then the engine's
# and the game's tests again under AddressSanitizer and UBSan, since they exercise
# references to destroyed objects and coroutine frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
export SDL_AUDIODRIVER=dummy
ctest --preset default

# The headless game built to WebAssembly plays the kept round under Node as on the desktop.
scripts/wasm_round.sh
# ... and the same game as the desktop: the pinned recordings replay, the autoplay agrees.
scripts/wasm_same_game.sh
# The page in headless Chromium: touch, IndexedDB, two tabs, a hidden page, a lost context,
# offline; frames compared with the desktop's.
scripts/web_test.sh

cmake --preset asan >/dev/null
cmake --build --preset asan --target tumble_engine_tests tumble_tests tumble
ctest --preset asan -R '^engine\.'
# The pinned recordings play the same game under the sanitizers.
scripts/replay_pinned.sh asan build-asan/tumble
# The game's tests too. The system's font and OpenGL libraries keep some allocations for
# the life of the process, so leaks are checked by the engine's tests above only.
SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 build-asan/tests/tumble_tests --gtest_brief=1

# The advert network delivers its events from threads of its own: its tests again under
# ThreadSanitizer, in a build of their own, where any race fails the step. Bounded in time.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target tumble_tests
SDL_VIDEODRIVER=offscreen TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
    timeout 600 build-tsan/tests/tumble_tests --gtest_brief=1 \
    --gtest_filter='Advert*:*/Advert*:Sim_Network*:Deployment*:Secrets*'
# The settings' commits run on a thread beside the frame: the store's tests too.
cmake --build --preset tsan --target tumble_engine_tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66" timeout 600 build-tsan/tests/engine/tumble_engine_tests \
    --gtest_brief=1 --gtest_filter='Store_Folder*:Saved_Folder*'

# A short soak: autoplayed rounds on the sanitizer build, each checked against the score
# rules; scripts/soak.sh with no argument plays a thousand.
scripts/soak.sh 30

# The fuzz targets (tests/fuzz): a few seconds each, from the shipped assets; longer runs
# are scripts/fuzz.sh SECONDS [TARGET...].
scripts/fuzz.sh 5
