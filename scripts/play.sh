#!/usr/bin/env bash
# Set-up, build, then run the game in a window. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
exec build/tumble "$@"
