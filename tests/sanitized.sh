#!/usr/bin/env bash
# Builds tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them headless: the
# jobs that outlive windows are checked for use after free.
#   tests/sanitized.sh [TEST...]     default: tst_jobs
set -euo pipefail
cd "$(dirname "$0")/.."

tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=(tst_jobs)

# Qt and fontconfig keep caches to the end of the process (the build runs sanitized tools too);
# what is looked for here is memory used after it was freed, not memory kept.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DPAGIMO_HARDENING=OFF >/dev/null
cmake --build build-asan --target "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
# Printing is checked here too, through the CUPS queue that build.sh test makes: its variables
# stay in that process, so the queue is found (or made) again unless they were handed on.
if [ -z "${PAGIMO_CUPS_QUEUE:-}" ]; then
    if cups_out=$(tests/cupsqueue.sh); then
        export PAGIMO_CUPS_QUEUE=PagimoPDF PAGIMO_CUPS_PDF_DIR="$cups_out"
    else
        echo "No CUPS queue here: the tests that print through one are skipped."
    fi
fi
for test in "${tests[@]}"; do
    echo "$test (sanitized)"
    build-asan/tests/"$test"
done
