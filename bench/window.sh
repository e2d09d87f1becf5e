#!/usr/bin/env bash
# The window with tall pictures: peak memory, the time until the first band and every band
# show, and the longest screen of scrolling (pagimo_windowbench), next to Pillow's mere decode,
# pagimo-export, and the window of the build before (which held the picture whole). One
# alternating run: each round runs every command on every picture in turn. Installs what it
# needs from Debian; prints the table and writes it to bench/out/window.md.
#   bench/window.sh [ROUNDS] [BASELINE]     (default 3 rounds; the commit to compare with)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
baseline=${2:-beccec6}
out=bench/out
mkdir -p "$out"

. bench/packages.sh
install_missing python3-pil time

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel --target pagimo-export pagimo_makepicture pagimo_windowbench >/dev/null
base=build-bench/window-baseline
if [ ! -x "$base/build/bench/pagimo_windowbench" ]; then
    rm -rf "$base" && mkdir -p "$base/src"
    git archive "$baseline" | tar -x -C "$base/src"
    # The same measuring program, built against the earlier tree.
    cp bench/windowmemory.cpp "$base/src/bench/"
    printf '\nadd_executable(pagimo_windowbench windowmemory.cpp)\ntarget_link_libraries(pagimo_windowbench PRIVATE pagimo_window pagimo_resources Qt5::Test)\n' \
        >> "$base/src/bench/CMakeLists.txt"
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_TESTS=OFF \
        -DPAGIMO_BUILD_BENCH=ON >/dev/null
    cmake --build "$base/build" --parallel --target pagimo_windowbench >/dev/null
fi
export QT_QPA_PLATFORM=offscreen

sizes=(1242x60000 1242x200000 1242x400000 5000x40000)
for size in "${sizes[@]}"; do
    [ -f "$out/window-$size.png" ] || build-bench/bench/pagimo_makepicture "${size%x*}" "${size#*x}" "$out/window-$size.png" 2>/dev/null
done

log=$out/window.log
: > "$log"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p"; }
for round in $(seq "$rounds"); do
    for size in "${sizes[@]}"; do
        picture=$out/window-$size.png
        echo "$size window $(build-bench/bench/pagimo_windowbench "$picture")" >> "$log"
        t=$( { /usr/bin/time -f '%e %M' /usr/bin/python3 -c "
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
Image.open('$picture').load()" >/dev/null; } 2>&1 | tail -1)
        echo "$size pillow seconds=${t% *} peak_mb=$(( ${t#* } / 1024 ))" >> "$log"
        echo "$size before $(timeout 300 "$base/build/bench/pagimo_windowbench" "$picture" || echo loaded=no)" >> "$log"
        t=$( { /usr/bin/time -f '%e %M' build-bench/pagimo-export "$picture" "$out/window-export.pdf" >/dev/null; } 2>&1 | tail -1)
        echo "$size export seconds=${t% *} peak_mb=$(( ${t#* } / 1024 ))" >> "$log"
    done
    echo "round $round done" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "—"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
values() { grep "^$1 $2 " "$log" | field "$3"; }
# The per-round ratio of the window's all-bands time to Pillow's decode, then their median.
ratios() {
    paste <(values "$1" window all_bands_ms) <(values "$1" pillow seconds) |
        awk '{ printf "%.2f\n", $1 / 1000 / $2 }' | median
}
{
    echo "Machine: $(nproc) cores, $(free -g | awk '/Mem:/ { print $2 }') GB; $(date +%F); load average $load_before before, $load_after after."
    echo "$rounds rounds, each picture's commands in turn (the window, Pillow's decode, the window of $baseline, pagimo-export); medians, and the median of the per-round ratios."
    echo
    echo "| picture | bands | window peak (MB) | first band (ms) | all bands (ms) | / Pillow | worst scroll step (ms) | compressed + reduced (MB) | Pillow (s, MB) | $baseline window peak (MB), all bands (ms) | pagimo-export (s, MB) |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
    for size in "${sizes[@]}"; do
        before_loaded=$(grep "^$size before " "$log" | head -1 | field loaded)
        if [ "$before_loaded" = yes ]; then
            before="$(values "$size" before peak_mb | median), $(values "$size" before all_bands_ms | median)"
        else
            before="refused"
        fi
        echo "| ${size/x/ × } | $(values "$size" window bands | head -1) | $(values "$size" window peak_mb | median) | $(values "$size" window first_band_ms | median) | $(values "$size" window all_bands_ms | median) | $(ratios "$size") | $(values "$size" window worst_step_ms | median) | $(values "$size" window compressed_mb | head -1) + $(values "$size" window thumbnail_mb | head -1) | $(values "$size" pillow seconds | median), $(values "$size" pillow peak_mb | median) | $before | $(values "$size" export seconds | median), $(values "$size" export peak_mb | median) |"
    done
} | tee "$out/window.md"
