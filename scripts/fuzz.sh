#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz) for a bounded time each:
#
#     scripts/fuzz.sh [SECONDS] [TARGET...]     # default 10 seconds, every target
#     scripts/fuzz.sh 3600 scene                # an hour on the scene files
#
# Targets: pose_text, scene, touch_script, command_line, user_files. They are built with clang,
# libFuzzer, AddressSanitizer and UBSan (preset fuzz, build-fuzz/). Each keeps a corpus of
# its own in build-fuzz/corpus/<target>, seeded from assets/ (pose texts, scenes,
# templates), the recorded round's touches and tests/fuzz/seeds, plus the inputs kept in
# tests/fuzz/regressions/<target>. A finding is written to build-fuzz/findings/<target>/
# and the run stops with status 1; once it is fixed, copy it into
# tests/fuzz/regressions/<target>/ so that the test suite keeps running it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pose_text scene touch_script command_line user_files)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

# Copies seed files into a corpus, each behind the byte that tells the target what it is.
seed() {
    local corpus=$1 prefix=$2
    shift 2
    for file in "$@"; do
        { printf "$prefix"; cat "$file"; } >"$corpus/seed_$(basename "$file")"
    done
}

status=0
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    mkdir -p "$corpus" "$findings"
    case $target in
        pose_text) seed "$corpus" '\005' assets/poses/*.txt ;;
        scene)
            for scene in assets/scenes/*/; do seed "$corpus" '\000' "$scene"*.json; done
            seed "$corpus" '\001' assets/templates/*.json ;;
        touch_script) seed "$corpus" '' tests/data/rounds/first-round.txt ;;
        command_line) seed "$corpus" '' tests/fuzz/seeds/command_line/* ;;
        user_files)
            seed "$corpus" '\000' assets/deploy.json
            # The kept bad file, and pinned runs with advert answers, a video and checks.
            seed "$corpus" '\002' tests/data/recordings/*.rec \
                tests/data/recordings/pinned/{first-round,window-half-back-video}.rec ;;
        *) echo "fuzz: no target named $target" >&2; exit 2 ;;
    esac
    kept=()
    [ -d "tests/fuzz/regressions/$target" ] && kept=("tests/fuzz/regressions/$target")
    log=build-fuzz/fuzz_$target.log
    if build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/" "$corpus" "${kept[@]}" >"$log" 2>&1; then
        echo "fuzz: $target: $seconds s, no finding ($(grep -c . <(ls "$corpus")) inputs in its corpus)"
    else
        echo "fuzz: $target FOUND A FAULT; the input is in $findings/, the run in $log" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit $status
