#!/usr/bin/env bash
# The WebAssembly build under Node plays the same game as the desktop build, to the bit:
# every pinned recording replays with every check equal, and the autoplay of one seed and
# skill writes the same rounds (all but the memory column). Needs build/tumble and the
# wasm preset's build (scripts/wasm_round.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
wasm=(node --no-experimental-fetch build-wasm/tumble.js)
scripts/replay_pinned.sh wasm "${wasm[@]}"

out=build-wasm/same-game
rm -rf "$out" && mkdir -p "$out"
# The desktop's simulated network has no video to give without its secrets: the same offer
# as the browser's, which has no network.
unset TUMBLE_AD_MEDIA_KEY TUMBLE_AD_CLIENT_ID TUMBLE_AD_SECRETS_FILE
play=(--headless --autoplay --seed "${SAME_GAME_SEED:-11}" --skill 0.5 --rounds "${SAME_GAME_ROUNDS:-3}")
build/tumble "${play[@]}" --data "$out/desktop" --csv "$out/desktop.csv" >"$out/desktop.log" 2>&1
"${wasm[@]}" "${play[@]}" --data "$out/wasm" --csv "$out/wasm.csv" >"$out/wasm.log" 2>&1
if ! diff <(cut -d, -f1-14 "$out/desktop.csv") <(cut -d, -f1-14 "$out/wasm.csv") \
    >"$out/rounds.diff"; then
    echo "wasm_same_game: the autoplayed rounds differ between the builds: $out/rounds.diff" >&2
    exit 1
fi
echo "wasm_same_game: $(($(wc -l <"$out/desktop.csv") - 1)) autoplayed rounds the same in both builds"
