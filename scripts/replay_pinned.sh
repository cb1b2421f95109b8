#!/usr/bin/env bash
# Replays every pinned recording (tests/data/recordings/pinned/) with one build of the
# game; each must match in every check. CI runs it for the release build, the sanitizer
# build and the WebAssembly build under Node:
#
#     scripts/replay_pinned.sh release build/tumble
#     scripts/replay_pinned.sh wasm node --no-experimental-fetch build-wasm/tumble.js
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
failed=0
shopt -s nullglob
recordings=(tests/data/recordings/pinned/*.rec)
((${#recordings[@]})) || { echo "replay_pinned: no pinned recordings" >&2; exit 1; }
for rec in "${recordings[@]}"; do
    said=$("$@" --headless --replay "$rec" 2>&1 | grep 'tumble: the replay')
    status=${PIPESTATUS[0]}
    if [[ $status -eq 0 && $said == *"the replay matches"* ]]; then
        echo "replay_pinned ($build): $(basename "$rec"): ${said#tumble: the replay }"
        continue
    fi
    failed=1
    echo "replay_pinned ($build): $rec no longer plays as recorded (status $status):" >&2
    echo "    ${said:-no word from the replay}" >&2
done
if ((failed)); then
    cat >&2 <<'SAY'
replay_pinned: if the game changed on purpose (a new start, new poses, a new trail...),
    this is expected: re-record the pinned runs with scripts/record_pinned.sh, look at the
    difference, and say in the commit why the game plays differently. If it did not change
    on purpose, the build no longer plays the game as it did: the first difference above
    says at which frame.
SAY
fi
exit $failed
