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
# Debian's ImageMagick policy refuses pictures this tall; the bench's own lifts the limit.
export MAGICK_CONFIGURE_PATH="$PWD/bench/imagemagick"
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

# A JPEG's bands: those that start on a block row are its own data, the others encoded again at
# its quality; each band against the same rows of the JPEG's decode (PSNR, ImageMagick).
jpeg="$out/tall-60000.jpg"
[ -f "$jpeg" ] || convert "$tall" -quality 85 -sampling-factor 2x2 "$jpeg"
rm -rf "$out/bands" && mkdir -p "$out/bands"
read -r jpeg_s jpeg_k < <(measure "$export" --pictures bands "$jpeg" "$out/bands/tall.jpg")
jpeg_rows=()
top=0
for band in "$out"/bands/tall-*.jpg; do
    height=$(identify -format '%h' "$band")
    convert "$jpeg" -crop "1242x$height+0+$top" +repage "$out/rows.ppm"
    psnr=$(compare -metric PSNR "$band" "$out/rows.ppm" null: 2>&1 | cut -d' ' -f1 || true)
    kind=$([ $((top % 16)) -eq 0 ] && echo "own data" || echo "encoded again")
    jpeg_rows+=("$kind $psnr $(stat -c %s "$band")")
    top=$((top + height))
done
jpeg_own=$(printf '%s\n' "${jpeg_rows[@]}" | grep -c '^own' || true)
jpeg_again=$(printf '%s\n' "${jpeg_rows[@]}" | grep -c '^encoded' || true)
jpeg_psnr=$(printf '%s\n' "${jpeg_rows[@]}" | awk '/^encoded/ { print $3 }' | median)
jpeg_own_psnr=$(printf '%s\n' "${jpeg_rows[@]}" | awk '/^own/ { print $3 }' | median)
jpeg_bytes=$(du -cb "$out"/bands/tall-*.jpg | tail -1 | cut -f1)
rm -rf "$out/bands" "$out/rows.ppm"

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
    echo
    echo "JPEG (the 60 000-row picture at quality 85, 4:2:0, $(stat -c %s "$jpeg") bytes): $jpeg_s s,"
    echo "$((jpeg_k / 1024)) MB; $jpeg_own bands of its own data (median PSNR against its decode"
    echo "$jpeg_own_psnr dB), $jpeg_again encoded again (median $jpeg_psnr dB); the bands hold $jpeg_bytes bytes."
} | tee "$out/pictures.md"
