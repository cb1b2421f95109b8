#!/usr/bin/env bash
# The whole test suite: set-up, build, then every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
export SDL_AUDIODRIVER=dummy
ctest --preset default
