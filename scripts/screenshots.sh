#!/usr/bin/env bash
# Every phase of the game drawn offscreen into docs/screenshots/, at the phone's 540 x 960
# and in a wide 1280 x 720 window (the portrait view between bars): NAME.png and
# NAME_wide.png. Runs replay the rounds kept for the tests (tests/data/rounds: the recorded
# first round, a declined half-back, the advert watched, the story opened), on settings in
# a scratch folder; everything else they need (the settings of a second round, an asset
# folder with a quick network) is made here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Without the advert network's secrets the half-back's offer says at once that no video can
# play, so its label is the same in every run; the advert phases below set them.
unset TUMBLE_AD_MEDIA_KEY TUMBLE_AD_CLIENT_ID TUMBLE_AD_SECRETS_FILE
printf '10 down 150 168\n11 up 150 168\n' >"$scratch/video.txt"
# The settings the notes' round leaves behind, its settlement done (the guide over, the
# multiplier 3): in a second round the monk does not wait for the escape and is caught.
build/tumble --headless --scene 0 --seed 7 --frame-time 0.0166666667 --data "$scratch/second" \
    --touches tests/data/rounds/first-round.txt --frames 1900 >/dev/null 2>&1

# name, scene, frames, touches ("" for none), settings to start from ("" for fresh)
shots=(
    "front front 5 '' ''"
    "front_video_notice front 40 $scratch/video.txt ''"
    "round_start_hole 0 30 tests/data/rounds/first-round.txt ''"
    "round_start 0 66 tests/data/rounds/first-round.txt ''"
    "hover 0 140 tests/data/rounds/first-round.txt ''"
    "fall 0 600 tests/data/rounds/first-round.txt ''"
    "half_back 0 810 tests/data/rounds/half-back-declined.txt ''"
    "third_knock 0 1100 tests/data/rounds/first-round.txt ''"
    "catch 0 1190 tests/data/rounds/first-round.txt $scratch/second"
    "settle_flight 0 1640 tests/data/rounds/first-round.txt ''"
    "settle_count 0 1800 tests/data/rounds/first-round.txt ''"
    "settle_escape 0 1950 tests/data/rounds/first-round.txt ''"
)
# A touches file is in a 540 x 960 screen's pixels; a wider window shows the same view
# scaled between bars, so its touches are moved to where that view lies (as the game maps
# a screen: the scale that fits, the view centred, its offset in whole pixels).
touches_for_size() {  # file WIDTHxHEIGHT -> a file for that window
    local w=${2%x*} h=${2#*x} mapped="$scratch/touches-$2-$(basename "$1")"
    awk -v w="$w" -v h="$h" '
        BEGIN { s = w / 540 < h / 960 ? w / 540 : h / 960
                ox = int((w - int(540 * s + 0.5)) / 2); oy = int((h - int(960 * s + 0.5)) / 2) }
        /^#/ || NF != 4 { print; next }
        { printf "%s %s %.4f %.4f\n", $1, $2, ox + $3 * s, oy + $4 * s }' "$1" >"$mapped"
    echo "$mapped"
}
for shot in "${shots[@]}"; do
    eval "set -- $shot"
    name=$1 scene=$2 frames=$3 touches=$4 from=$5
    for size in 540x960 1280x720; do
        data="$scratch/data-$name-$size"
        rm -rf "$data"
        if [ -n "$from" ]; then cp -r "$from" "$data"; fi
        file=$out/$name.png
        [ "$size" = 540x960 ] || file=$out/${name}_wide.png
        # The notice is what a player without a browser sees: no xdg-open on the path.
        path=$PATH
        [ "$name" = front_video_notice ] && path=/nonexistent
        at=$touches
        [ -n "$at" ] && [ "$size" != 540x960 ] && at=$(touches_for_size "$touches" "$size")
        PATH=$path build/tumble --scene "$scene" --seed 7 --frame-time 0.0166666667 \
            --data "$data" --window "$size" --frames "$frames" \
            ${at:+--touches "$at"} --screenshot "$file" >/dev/null 2>&1
        echo "$file"
    done
done

# The rewarded video, watched to its reward (docs/adverts.md): the kept round that watches
# it, on a quick simulated network whose video lasts two seconds of game time, as in the
# end-to-end test the round comes from. The network wants secrets of the right length.
export TUMBLE_AD_MEDIA_KEY=$(printf 'k%.0s' $(seq 64))
export TUMBLE_AD_CLIENT_ID=$(printf 'c%.0s' $(seq 18))
advert=tests/data/rounds/advert-watched.txt
cp -r assets "$scratch/quick-assets"
python3 - "$scratch/quick-assets/deploy.json" <<'PY'
import json, sys
path = sys.argv[1]
deploy = json.load(open(path))
deploy["advert"]["network"] = {"profile": "good", "seed": 1, "init_delay": 0.01,
                               "load_delay_min": 0.01, "load_delay_max": 0.01,
                               "event_gap": 0.001, "video_seconds": 2}
json.dump(deploy, open(path, "w"))
PY
for shot in "advert_loading 812" "advert_offer 846" "advert_video 900" "advert_video_end 968" \
    "advert_rise 1040"; do
    set -- $shot
    rm -rf "$scratch/data-$1"
    build/tumble --assets "$scratch/quick-assets" --scene 0 --seed 7 --frame-time 0.0166666667 \
        --data "$scratch/data-$1" --frames "$2" --touches "$advert" \
        --screenshot "$out/$1.png" >/dev/null 2>&1
    echo "$out/$1.png"
done

# The story on the board after the notes' round: opened, then its button held, from a fresh
# start, from a total well into the story, and from one that the round completes.
story=tests/data/rounds/story-opened.txt
settings_with_total() {  # folder, total
    build/tumble --headless --frames 1 --data "$1" >/dev/null 2>&1
    python3 - "$1/settings.sqlite3" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('total_score', ?)", (sys.argv[2],))
db.commit()
PY
}
# The story's first second: the button clicked at frame 1991, then 0.1, 0.5 and 0.9 s on.
for shot in "story_second_1 1997 0" "story_second_2 2021 0" "story_second_3 2045 0" \
    "story_open 2060 0" "story_first 2100 0" "story_middle 2160 42000" \
    "story_complete 2330 19999900"; do
    set -- $shot
    rm -rf "$scratch/data-$1"
    settings_with_total "$scratch/data-$1" "$3"
    build/tumble --scene 0 --seed 7 --frame-time 0.0166666667 --data "$scratch/data-$1" \
        --frames "$2" --touches "$story" --screenshot "$out/$1.png" >/dev/null 2>&1
    echo "$out/$1.png"
done

# The 56 steps of the story, each as it ends, four to a row (docs/story.md): drawn by the
# test that checks each step's change.
TUMBLE_STORY_SHEET_OUT=$out/story_sheet.png build/tests/tumble_tests \
    --gtest_filter='Story_Frames.*' >/dev/null
echo "$out/story_sheet.png"

# Settlements after a catch, on the settings the notes' round left behind, from scripted
# hits (docs/targets.md): 4 rings, and a long trail of 23 hits at the stack's outermost ring.
long_trail=$(seq 100 30 760 | sed 's/$/:9/' | paste -sd,)
for shot in "settle_flight_catch_4 1050 100:4" "settle_catch 1300 100:4" \
    "settle_flight_200 2200 $long_trail" "settle_catch_200 2800 $long_trail"; do
    set -- $shot
    rm -rf "$scratch/data-$1"
    cp -r "$scratch/second" "$scratch/data-$1"
    TUMBLE_DEV_HITS=$3 build/tumble --scene 0 --seed 7 --frame-time 0.0166666667 \
        --data "$scratch/data-$1" --frames "$2" --screenshot "$out/$1.png" >/dev/null 2>&1
    echo "$out/$1.png"
done
