#!/usr/bin/env bash
# How large pagimo-export's PDFs are against img2pdf's (--pagesize A4) and against the picture
# itself, for each kind of picture people put on paper; which image encodings the pages hold;
# and the time of a PNG export against the build before (one alternating run). Installs what it
# needs from Debian; prints the tables and writes them to bench/out/compact.md.
#   bench/compact.sh [ROUNDS] [BASELINE]     (default 5 rounds; the commit to compare with)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
baseline=${2:-b4afb88}
out=bench/out/compact
mkdir -p "$out"

packages=(imagemagick img2pdf webp poppler-utils time)
. bench/packages.sh
install_missing "${packages[@]}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel --target pagimo-export pagimo_makepicture pagimo_makepage >/dev/null
bin=build-bench
base=build-bench/compact-baseline
if [ ! -x "$base/build/pagimo-export" ]; then
    rm -rf "$base" && mkdir -p "$base/src"
    git archive "$baseline" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$base/build" --parallel --target pagimo-export >/dev/null
fi
export QT_QPA_PLATFORM=offscreen
export MAGICK_CONFIGURE_PATH="$PWD/bench/imagemagick"

# A JPEG stored sideways, as phones keep photos: its EXIF orientation tag says how to stand it up.
with_orientation() { # IN.jpg ORIENTATION OUT.jpg
    python3 - "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
tiff = b'MM\x00\x2a' + struct.pack('>IH', 8, 1) + struct.pack('>HHIHH', 0x112, 3, 1, int(sys.argv[2]), 0) + b'\x00' * 4
exif = b'Exif\x00\x00' + tiff
open(sys.argv[3], 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif + data[2:])
PY
}

# The pictures: a chat screenshot and the same as JPEG, GIF, palette BMP and WebP; a photo; a
# receipt photographed sideways; light and dark documentation pages.
"$bin/bench/pagimo_makepicture" 1080 16000 "$out/screenshot.png" >/dev/null 2>&1
convert "$out/screenshot.png" -quality 85 "$out/screenshot-q85.jpg"
convert "$out/screenshot.png" "$out/screenshot.gif"
convert "$out/screenshot.png" -colors 256 -compress RLE "BMP3:$out/screenshot-rle8.bmp"
cwebp -quiet -q 90 "$out/screenshot.png" -o "$out/screenshot.webp"
dwebp -quiet "$out/screenshot.webp" -o "$out/screenshot-webp.png"
convert -size 1500x2600 -seed 7 plasma:fractal -blur 0x2 -quality 90 "$out/photo.jpg"
convert -size 1200x3200 -seed 3 plasma:grey-white -colorspace Gray -blur 0x1 \
    -fill black -pointsize 36 -annotate +80+200 'RECEIPT  TOTAL 42.00' -rotate -90 -quality 88 \
    "$out/receipt-stored.jpg"
with_orientation "$out/receipt-stored.jpg" 6 "$out/receipt-exif6.jpg"
"$bin/bench/pagimo_makepage" light 1080 "$out/docs-light.png" >/dev/null 2>&1
"$bin/bench/pagimo_makepage" dark 1080 "$out/docs-dark.png" >/dev/null 2>&1

size() { stat -c %s "$1"; }
encodings() { pdfimages -list "$1" | awk 'NR > 2 { n[$9 "/" $6 "/" $8 "bit"]++ } END { for (k in n) printf "%s×%d ", k, n[k] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

{
echo "## PDF sizes ($(date -u +%Y-%m-%d), load average $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "| picture | picture bytes | pagimo-export | img2pdf | ÷ img2pdf | ÷ picture | before this round | page images |"
echo "|---|---|---|---|---|---|---|---|"
for picture in screenshot.png screenshot-q85.jpg photo.jpg receipt-exif6.jpg screenshot.gif \
               screenshot-rle8.bmp screenshot.webp docs-light.png docs-dark.png; do
    input="$out/$picture"
    "$bin/pagimo-export" "$input" "$input.pdf"
    "$base/build/pagimo-export" "$input" "$input.before.pdf"
    # img2pdf takes no WebP: it gets the WebP decoded to PNG.
    reference="$input"
    [ "$picture" = screenshot.webp ] && reference="$out/screenshot-webp.png"
    img2pdf --pagesize A4 -o "$input.img2pdf.pdf" "$reference" 2>/dev/null
    echo "| $picture | $(size "$input") | $(size "$input.pdf") | $(size "$input.img2pdf.pdf") |" \
         "$(ratio "$(size "$input.pdf")" "$(size "$input.img2pdf.pdf")") |" \
         "$(ratio "$(size "$input.pdf")" "$(size "$input")") | $(size "$input.before.pdf") |" \
         "$(encodings "$input.pdf")|"
done
echo
echo "## PNG export time, alternating with the build before ($baseline), $rounds rounds"
echo
convert -size 10x10 xc:white /dev/null >/dev/null 2>&1 || true
"$bin/bench/pagimo_makepicture" 1242 60000 "$out/tall.png" >/dev/null 2>&1
new=() old=()
for _ in $(seq "$rounds"); do
    old+=("$( { /usr/bin/time -f %e "$base/build/pagimo-export" "$out/tall.png" "$out/tall.before.pdf" >/dev/null; } 2>&1 | tail -1)")
    new+=("$( { /usr/bin/time -f %e "$bin/pagimo-export" "$out/tall.png" "$out/tall.pdf" >/dev/null; } 2>&1 | tail -1)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ratios=()
for i in "${!new[@]}"; do ratios+=("$(ratio "${new[$i]}" "${old[$i]}")"); done
echo "| 1242 × 60 000 PNG | before | now | now ÷ before (per round) |"
echo "|---|---|---|---|"
echo "| median seconds | $(median "${old[@]}") | $(median "${new[@]}") | $(median "${ratios[@]}") (${ratios[*]}) |"
echo "| PDF bytes | $(size "$out/tall.before.pdf") | $(size "$out/tall.pdf") | |"
} | tee bench/out/compact.md
