#!/usr/bin/env bash
# The headless game built to WebAssembly with Debian's emscripten (the wasm preset) plays
# the kept test round under Node and must store the same total as the desktop build, and
# write the very same recording. Needs build/tumble (scripts/setup.sh default).
set -euo pipefail
cd "$(dirname "$0")/.."
# emscripten's linker loads its JavaScript helpers from Debian's Node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake --preset wasm >/dev/null
emmake cmake --build --preset wasm
out=build-wasm/round-check
rm -rf "$out" && mkdir -p "$out"
round=(--headless --scene 0 --seed 7 --touches tests/data/rounds/first-round.txt --frames 2000)
# Node 20 fetches a .wasm by URL unless told not to; emscripten 3.1.6 expects a file read.
node --no-experimental-fetch build-wasm/tumble.js "${round[@]}" --data "$out/wasm" \
    --record "$out/wasm.rec" 2>"$out/wasm.log"
build/tumble "${round[@]}" --data "$out/desktop" --record "$out/desktop.rec" 2>"$out/desktop.log"
total=$(sed -n 's/^stored [0-9]* "total_score" "\([0-9]*\)"$/\1/p' "$out/wasm.rec" | tail -1)
if [[ "$total" != 378 ]]; then
  echo "wasm_round: the WebAssembly build stored a total of '${total}', not 378" >&2
  exit 1
fi
if ! diff -u "$out/desktop.rec" "$out/wasm.rec" >"$out/recordings.diff"; then
  echo "wasm_round: the WebAssembly round differs from the desktop's: $out/recordings.diff" >&2
  exit 1
fi
echo "wasm_round: the WebAssembly build stores 378 and records the round as the desktop does"
