#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# and runs each for a set time on the seed corpus.
#   fuzz/run.sh [SECONDS] [TARGET...]    default: 60 seconds each, every target
# A crash, a leak or a sanitizer report stops with a non-zero exit; the input that caused it is
# left in build-fuzz/ as crash-* (or leak-*, timeout-*), to replay with: build-fuzz/fuzz/TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pngdecoder picture stitcher feed jpegcrop placedtext picturestore orientation)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPAGIMO_BUILD_FUZZERS=ON -DPAGIMO_BUILD_TESTS=OFF -DPAGIMO_HARDENING=OFF >/dev/null
cmake --build build-fuzz --target fuzzers

corpus=build-fuzz/corpus
build-fuzz/fuzz/pagimo_fuzz_seeds "$corpus/seeds"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
    echo "fuzz_$target: ${seconds} s"
    mkdir -p "$corpus/$target"
    # Runs grow the target's own corpus; the seeds are read, never written.
    log=build-fuzz/fuzz_$target.log
    status=0
    (cd build-fuzz && exec ./fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=3072 -print_final_stats=1 "corpus/$target" "corpus/seeds/$target") \
        >"$log" 2>&1 || status=$?
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz_$target failed (exit $status); the input is in build-fuzz/" >&2
        exit 1
    fi
done
