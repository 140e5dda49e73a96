#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and UBSan in build-fuzz/
# and runs every target in turn, splitting the time between them:
#   ./fuzz.sh [seconds]      (default 60 in all)
# The kept corpus fuzz/corpus/<target> is only read; new inputs go to build-fuzz/corpus/<target>.
# A finding (crash, hang, sanitizer report, an allocation far beyond the input's size) is saved
# under build-fuzz/findings/<target>/, its log is shown and the script fails. Fix it, then keep
# the input in fuzz/corpus/<target>/ so ./test.sh replays it.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
# The normal build's packages (the project configures as a whole) and clang with libFuzzer.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

total=${1:-60}
if ! [[ $total =~ ^[0-9]+$ ]] || [ "$total" -lt 1 ]; then
    echo "usage: ./fuzz.sh [seconds]" >&2
    exit 2
fi

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 \
    -DSKILLEDITOR_FUZZ=ON -DSKILLEDITOR_TESTS=OFF -DSKILLEDITOR_BENCH=OFF >/dev/null
nice cmake --build "$build" --target fuzzers

# The target list is kept once, in fuzz/Targets.cmake.
mapfile -t targets < <(sed -n '/^set(SKILLEDITOR_FUZZ_TARGETS/,/^)/{/^  [a-z_]*$/s/ //gp}' fuzz/Targets.cmake)
each=$(( total / ${#targets[@]} ))
[ "$each" -ge 1 ] || each=1

# The longest input each target is given. Every reader needs only a small multiple of its input
# (a table's records take up to about 12 times the bytes they are read from; the decoder has two
# fixed 256 KB buffers), so a single allocation above 8 MB, hundreds of times what the longest
# input needs, is a finding; so is a process above 2 GB (AddressSanitizer's own bookkeeping
# takes a few hundred MB).
max_len() {
    case $1 in
        float_roundtrip) echo 4 ;;
        cell_int|cell_float) echo 512 ;;
        codec_decode) echo 8192 ;;
        *) echo 16384 ;;
    esac
}

found=()
for t in "${targets[@]}"; do
    work=$build/corpus/$t
    findings=$build/findings/$t
    log=$build/logs/$t.log
    mkdir -p "$work" "$findings" "$build/logs"
    dict=()
    [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
    echo "fuzz $t: ${each}s"
    if nice "$build/bin/fuzz_$t" "${dict[@]}" \
        -max_total_time="$each" -max_len="$(max_len "$t")" -timeout=10 \
        -malloc_limit_mb=8 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$log" | sed 's/^/    /' || true
    else
        echo "    FOUND: see $log; inputs in $findings/" >&2
        tail -n 40 "$log" >&2
        found+=("$t")
    fi
done

if [ ${#found[@]} -ne 0 ]; then
    echo "fuzz.sh: findings in: ${found[*]}" >&2
    exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets, ${each}s each, nothing found"
