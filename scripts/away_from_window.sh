#!/usr/bin/env bash
# Plays a windowed run and takes the player away from it mid-round: once the recording
# has reached frame AWAY_AT, the game's window is unmapped (it loses the focus and the
# game pauses), and AWAY_SECONDS later it is mapped and given the focus again. Runs on
# an X server without a window manager (Xvfb), where nothing else would hand the focus
# back. scripts/record_pinned.sh records its window-away run with it:
#
#     xvfb-run -a scripts/away_from_window.sh build/tumble --autoplay ... --record run.rec
set -euo pipefail
away_at=${AWAY_AT:-400}
away_seconds=${AWAY_SECONDS:-3}
record=""
for ((i = 1; i < $#; ++i)); do
    [[ ${!i} == --record ]] && { j=$((i + 1)); record=${!j}; }
done
[[ -n $record ]] || { echo "away_from_window: the command has no --record FILE" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "away_from_window: needs xdotool" >&2; exit 2; }

rm -f "$record"
"$@" &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
say() { echo "away_from_window: $*" >&2; }

window=""
for _ in $(seq 300); do
    window=$(xdotool search --pid "$game" 2>/dev/null | head -1) && [[ -n $window ]] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
[[ -n $window ]] || { say "the game's window did not appear"; exit 1; }
# The recording is written a frame at a time: wait for the frame to leave at.
until grep -q "^frame $away_at " "$record" 2>/dev/null; do
    kill -0 "$game" 2>/dev/null || { say "the game ended before frame $away_at"; exit 1; }
    sleep 0.05
done
xdotool windowunmap --sync "$window"
sleep "$away_seconds"
xdotool windowmap --sync "$window"
# No window manager gives the focus back: the player's click on the window would.
xdotool windowfocus --sync "$window"
trap - EXIT
wait "$game"
