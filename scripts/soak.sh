#!/usr/bin/env bash
# The soak: autoplayed games on the sanitizer build, several seeds and skills in parallel
# processes, then every round checked against the score rules (scripts/soak_check.py,
# which knows nothing of the game's code), memory checked flat, and every process's
# output searched for sanitizer reports. One line per finding, then a summary.
#
#   scripts/soak.sh [ROUNDS]     # default 1000 rounds in all
#
# SOAK_JOBS sets the number of processes (default 6); SOAK_KEEP=DIR keeps the CSVs and
# logs there.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1000}
jobs=${SOAK_JOBS:-6}
if ! [[ $rounds =~ ^[0-9]+$ ]] || ((rounds < 1)); then
    echo "usage: scripts/soak.sh [ROUNDS]  (a whole number of rounds from 1)" >&2
    exit 2
fi
((jobs > rounds)) && jobs=$rounds

cmake --preset asan >/dev/null
cmake --build --preset asan --target tumble >/dev/null
game=build-asan/tumble

out=${SOAK_KEEP:-$(mktemp -d /tmp/tumble-soak.XXXXXX)}
mkdir -p "$out"
[[ -z ${SOAK_KEEP:-} ]] && trap 'rm -rf "$out"' EXIT

# A small quarantine keeps the sanitizer's own memory from looking like growth.
export ASAN_OPTIONS=quarantine_size_mb=8:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
# The simulated advert network wants credentials of the right shape before it serves a
# video: made up for this soak, never kept.
export TUMBLE_AD_MEDIA_KEY=$(head -c 4000 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 64)
export TUMBLE_AD_CLIENT_ID=$(head -c 4000 /dev/urandom | tr -dc 'a-z0-9' | head -c 18)
skills=(0.1 0.5 0.9)
start=$(date +%s.%N)
pids=()
for ((j = 0; j < jobs; j++)); do
    n=$((rounds / jobs + (j < rounds % jobs ? 1 : 0)))
    skill=${skills[j % 3]}
    seed=$((1000 + j))
    rm -rf "$out/data-$j"
    /usr/bin/time -f "%M" -o "$out/peak-$j" \
        "$game" --headless --autoplay --rounds "$n" --skill "$skill" --seed "$seed" \
        --data "$out/data-$j" --csv "$out/rounds-$j.csv" >"$out/out-$j" 2>"$out/err-$j" &
    pids+=($!)
done
failed=0
for j in "${!pids[@]}"; do
    if ! wait "${pids[$j]}"; then
        echo "finding: process $j (seed $((1000 + j)), skill ${skills[j % 3]}) ended with an error:"
        grep -v '^\s' "$out/err-$j" | grep -v '^Command exited' | head -5 | sed 's/^/    /'
        failed=$((failed + 1))
    fi
done
end=$(date +%s.%N)

sanitizer=0
for j in "${!pids[@]}"; do
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out/err-$j"; then
        echo "finding: sanitizer report from process $j (seed $((1000 + j))):"
        grep -m 3 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out/err-$j" | sed 's/^/    /'
        sanitizer=$((sanitizer + 1))
    fi
done

checked=0
python3 scripts/soak_check.py "$out"/rounds-*.csv >"$out/check" || checked=1
grep '^finding' "$out/check" || true
grep '^half-back offers' "$out/check" | sed 's/^/soak: /' || true

played=$(cat "$out"/rounds-*.csv | grep -cv '^round,' || true)
peak=$(sort -n "$out"/peak-* | tail -1)
seconds=$(awk "BEGIN { print $end - $start }")
findings=$((failed + sanitizer + $(grep -c '^finding' "$out/check" || true)))
printf 'soak: %d rounds (%d asked) in %d processes, %.0f s, %.2f rounds/s, peak memory %d MB per process, %d findings\n' \
    "$played" "$rounds" "$jobs" "$seconds" "$(awk "BEGIN { print $played / $seconds }")" $((peak / 1024)) "$findings"
((played >= rounds)) || { echo "finding: only $played of $rounds rounds were played"; exit 1; }
((findings == 0 && checked == 0))
