#!/usr/bin/env bash
# Records the pinned runs of tests/data/recordings/pinned/ again, all of them, in one
# command. Run it when a change alters the game on purpose (where the monk starts, the
# story's poses, the trail...), look at what changed, and say why in the commit: CI
# replays these files on every build (scripts/replay_pinned.sh) and each must match.
#
# The headless runs are the same every time the game is the same. The windowed run plays
# on the real clock under Xvfb with a video from the simulated network, whose answers come
# on the wall clock: it is a new run each time, recorded whole (its replay is exact).
# Needs build/tumble and build-wasm/tumble.js (scripts/setup.sh default; the wasm preset).
#
#     scripts/record_pinned.sh              # all of them
#     scripts/record_pinned.sh first-round  # only the runs named
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/recordings/pinned
tmp=$(mktemp -d /tmp/tumble-pinned.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy NODE_PATH=/usr/share/nodejs
# No advert secrets reach the headless runs: their offer has no video, the same every time.
unset TUMBLE_AD_MEDIA_KEY TUMBLE_AD_CLIENT_ID TUMBLE_AD_SECRETS_FILE
cmake --build --preset default --target tumble >/dev/null
[[ -f build-wasm/tumble.js ]] || { emcmake cmake --preset wasm >/dev/null && emmake cmake --build --preset wasm >/dev/null; }

# With names, only those runs are recorded again.
names=" $* "
wanted() { [[ $names == "  " || $names == *" $1 "* ]]; }

record() {  # NAME COMMAND...: the run, recorded into $out/NAME.rec
    local name=$1
    shift
    "$@" --data "$tmp/$name" --record "$out/$name.rec" >"$tmp/$name.log" 2>&1 ||
        { echo "record_pinned: $name failed:" >&2; cat "$tmp/$name.log" >&2; exit 1; }
    echo "record_pinned: $out/$name.rec ($(grep -c '^frame ' "$out/$name.rec") frames)"
}

# The first round: the notes' throws to an escape and the settlement.
wanted first-round && record first-round build/tumble --headless --scene 0 --seed 7 --touches tests/data/rounds/first-round.txt \
    --frames 2000
# An escape and a catch from the front page, each through the settlement and its story
# (the third round begins after the catch's story).
wanted escape-catch-story && record escape-catch-story build/tumble --headless --autoplay --seed 11 --skill 0.5 --rounds 3
# Recorded in the WebAssembly build under Node: a half-back struck and its video declined.
wanted wasm-half-back-declined && record wasm-half-back-declined node --no-experimental-fetch build-wasm/tumble.js --headless \
    --scene 0 --seed 7 --touches tests/data/rounds/half-back-declined.txt --frames 2400
# Made-up advert secrets of the right shape (as the soak uses) for the windowed runs, whose
# simulated network then serves a video.
secrets() {
    (
        export TUMBLE_AD_MEDIA_KEY TUMBLE_AD_CLIENT_ID
        TUMBLE_AD_MEDIA_KEY=$(head -c 4000 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 64)
        TUMBLE_AD_CLIENT_ID=$(head -c 4000 /dev/urandom | tr -dc 'a-z0-9' | head -c 18)
        "$@"
    ) || exit 1
}
window=(xvfb-run -a -s "-screen 0 1280x1024x24")
# In a window, the game's clock fixed at 1/60 s so that the round is the headless one, the
# half-back's video watched to its reward (the network answers in real time meanwhile).
wanted window-half-back-video && secrets record window-half-back-video "${window[@]}" build/tumble --autoplay --seed 1 \
    --skill 0.8 --rounds 1 --frame-time 0.016666668
! wanted window-half-back-video || grep -q ' reward yes ' "$out/window-half-back-video.rec" ||
    { echo "record_pinned: the windowed run's video was not watched to its reward; run again" >&2; exit 1; }
# In a window on the real clock (each frame's time as it came), no advert secrets.
wanted window-real-clock && record window-real-clock "${window[@]}" build/tumble --autoplay \
    --seed 3 --skill 0.5 --rounds 1
