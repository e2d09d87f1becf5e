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
for test in "${tests[@]}"; do
    echo "$test (sanitized)"
    build-asan/tests/"$test"
done
