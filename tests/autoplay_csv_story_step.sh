#!/usr/bin/env bash
# Autoplay's CSV: a round's line is written once its story has played, so the story step
# of a round that was followed by another is known (it was -1 when the line was written at
# the round's end). Two autoplayed rounds: the first one's line must name a step.
#
#     tests/autoplay_csv_story_step.sh build/tumble SCRATCH   # writes SCRATCH, .csv, .log
set -uo pipefail
tumble=$1 data=$2
rm -rf "$data" "$data.csv" "$data.log"
mkdir -p "$(dirname "$data")"
if ! "$tumble" --headless --autoplay --rounds 2 --skill 0.6 --seed 3 --data "$data" \
    --csv "$data.csv" >"$data.log" 2>&1; then
    echo "autoplay_csv: the autoplayed run failed; what it said:" >&2
    cat "$data.log" >&2
    exit 1
fi
IFS=, read -ra columns < <(sed -n 1p "$data.csv")
IFS=, read -ra first_round < <(sed -n 2p "$data.csv")
for i in "${!columns[@]}"; do
    [[ ${columns[i]} == story_step ]] || continue
    step=${first_round[i]:-}
    if [[ $step =~ ^[0-9]+$ ]]; then
        echo "autoplay_csv: round 1 played its story to step $step"
        exit 0
    fi
    echo "autoplay_csv: round 1's story_step in $data.csv is '$step', not a step: its line" \
        "was written before its story played (it should wait until the next round begins)" >&2
    exit 1
done
echo "autoplay_csv: $data.csv has no story_step column; its header: ${columns[*]:-(none)}" >&2
exit 1
