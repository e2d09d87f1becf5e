#!/usr/bin/env bash
# Measures pagimo-export --pictures against the PDF export of the same picture, side by side in
# one run: on a 1242 x 60 000 chat picture each command once a round, in turn (bands, sheets at
# 300 dpi, the PDF), then peak memory at 1242 x 200 000 and 1242 x 400 000. Prints a table and
# writes it to bench/out/pictures.md.
#   bench/pictures.sh [ROUNDS] [BUILD]
#   (default 5 rounds; BUILD: a build folder with pagimo-export, default build-bench, built
#   Release with the benchmarks when missing; PAGIMO_MAKEPICTURE names another pagimo_makepicture)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
bin=${2:-build-bench}
out=bench/out
mkdir -p "$out"
makepicture=${PAGIMO_MAKEPICTURE:-$bin/bench/pagimo_makepicture}
if [ ! -x "$bin/pagimo-export" ] || [ ! -x "$makepicture" ]; then
    cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON \
        -DPAGIMO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$bin" --parallel --target pagimo-export pagimo_makepicture >/dev/null
fi
export QT_QPA_PLATFORM=offscreen
export="$bin/pagimo-export"

# Wall seconds and peak kilobytes of one command, from GNU time.
measure() {
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null 2>&1 || {
        echo "failed: $*" >&2
        exit 1
    }
    cat "$out/time.txt"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

picture() {
    local file="$out/tall-$1.png"
    [ -f "$file" ] || "$makepicture" 1242 "$1" "$file" 2>/dev/null
    echo "$file"
}

tall=$(picture 60000)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$out/pictures.rounds"
for round in $(seq "$rounds"); do
    rm -rf "$out/bands" "$out/sheets" && mkdir -p "$out/bands" "$out/sheets"
    read -r pdf_s pdf_k < <(measure "$export" "$tall" "$out/tall.pdf")
    read -r bands_s bands_k < <(measure "$export" --pictures bands "$tall" "$out/bands/tall.png")
    read -r sheets_s sheets_k < <(measure "$export" --pictures sheets "$tall" "$out/sheets/tall.png")
    echo "$round $pdf_s $pdf_k $bands_s $bands_k $sheets_s $sheets_k" >>"$out/pictures.rounds"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
col() { awk -v c="$1" '{ print $c }' "$out/pictures.rounds" | median; }
ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$out/pictures.rounds" | median; }
bands=$(ls "$out/bands" | wc -l)
sheets=$(ls "$out/sheets" | wc -l)

large=()
for height in 200000 400000; do
    file=$(picture "$height")
    rm -rf "$out/bands" && mkdir -p "$out/bands"
    read -r s k < <(measure "$export" --pictures bands "$file" "$out/bands/tall.png")
    read -r ps pk < <(measure "$export" "$file" "$out/tall.pdf")
    large+=("| 1242 × $height | $(ls "$out/bands" | wc -l) | $s | $((k / 1024)) | $ps | $((pk / 1024)) |")
done
rm -rf "$out/bands" "$out/sheets"

{
    echo "Picture: 1242 x 60000 px chat log ($bands bands, $sheets sheets); $rounds rounds, each"
    echo "command once a round in turn; medians, and medians of the per-round ratios."
    echo "Machine: $(nproc) cores; $(date -u +%F); load average $load_before before, $load_after after."
    echo
    echo "| command | time (s) | peak memory (MB) | time ÷ PDF |"
    echo "|---|---|---|---|"
    echo "| PDF | $(col 2) | $(( $(col 3 | cut -d. -f1) / 1024 )) | 1 |"
    echo "| --pictures bands (PNG) | $(col 4) | $(( $(col 5 | cut -d. -f1) / 1024 )) | $(ratio 4 2) |"
    echo "| --pictures sheets (PNG, 300 dpi) | $(col 6) | $(( $(col 7 | cut -d. -f1) / 1024 )) | $(ratio 6 2) |"
    echo
    echo "| picture | bands | --pictures bands: time (s) | peak (MB) | PDF: time (s) | peak (MB) |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${large[@]}"
} | tee "$out/pictures.md"
