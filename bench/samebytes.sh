#!/usr/bin/env bash
# Writes the same PDFs with pagimo-export of an earlier commit and of the working tree, and says
# for each whether they are the same to the byte, the moment they were written aside (the
# CreationDate, and the /ID a vector page's file takes from the clock). Then times both on a
# tall picture, in turn, for export time and peak memory. Installs what it needs from Debian.
#   bench/samebytes.sh [COMMIT] [PAIRS]     (default: 13203ce, 7 alternating pairs)
# PAGIMO_EXPORT=path uses that exporter for the working tree instead of building one.
# Exits 1 when any PDF differs.
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=${1:-13203ce}
pairs=${2:-7}
out=bench/out/samebytes
mkdir -p "$out/in" "$out/pdf"

. bench/packages.sh
install_missing imagemagick poppler-utils time python3 libtasn1-doc

# The earlier commit's exporter, built as a release is.
base=build-bench/samebytes-$baseline
if [ ! -x "$base/build/pagimo-export" ]; then
    rm -rf "$base" && mkdir -p "$base/src"
    git archive "$baseline" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DPAGIMO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$base/build" --parallel --target pagimo-export >/dev/null
fi
before=$base/build/pagimo-export
# The working tree's, built the same way, and the picture maker from the benchmarks.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON \
    -DPAGIMO_BUILD_TESTS=OFF >/dev/null
if [ -n "${PAGIMO_EXPORT:-}" ]; then
    now=$PAGIMO_EXPORT
    cmake --build build-bench --parallel --target pagimo_makepicture >/dev/null
else
    now=build-bench/pagimo-export
    cmake --build build-bench --parallel --target pagimo-export pagimo_makepicture >/dev/null
fi

export QT_QPA_PLATFORM=offscreen OMP_THREAD_LIMIT=1
# ImageMagick with room for tall pictures.
export MAGICK_CONFIGURE_PATH="$PWD/bench/imagemagick"
in=$out/in
[ -f "$in/chat.png" ] || build-bench/bench/pagimo_makepicture 1242 20000 "$in/chat.png" 2>/dev/null
[ -f "$in/tall.png" ] || build-bench/bench/pagimo_makepicture 1242 60000 "$in/tall.png" 2>/dev/null
# A photo stored sideways (EXIF orientation 6), a GIF, a palette BMP, a small page to read.
if [ ! -f "$in/rotated.jpg" ]; then
    convert "$in/chat.png" -crop 1242x5000+0+0 +repage -rotate 270 -quality 90 "$in/sideways.jpg"
    # An EXIF block whose one entry says: turn 90 degrees clockwise to stand upright (6).
    python3 - "$in/sideways.jpg" "$in/rotated.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1) \
    + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack(">I", 0)
app1 = b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + data[2:])
PY
fi
[ -f "$in/chat.gif" ] || convert "$in/chat.png" -crop 1242x6000+0+0 +repage -colors 200 "$in/chat.gif"
[ -f "$in/palette.bmp" ] || convert "$in/chat.png" -crop 1242x6000+0+0 +repage -colors 16 \
    -type Palette BMP3:"$in/palette.bmp"
[ -f "$in/small.png" ] || convert "$in/chat.png" -crop 1242x1800+0+0 +repage "$in/small.png"
# A tall vector page: lines of text from top to foot, and rules between them.
[ -f "$in/vector.pdf" ] || python3 - "$in/vector.pdf" <<'PY'
import sys
lines = []
for i in range(180):
    y = 2980 - i * 16.5
    lines.append("BT /F1 11 Tf 24 %.1f Td (Line %d of the tall page: the quick brown fox jumps over the lazy dog) Tj ET" % (y, i + 1))
    if i % 10 == 9:
        lines.append("0.5 w 24 %.1f m 376 %.1f l S" % (y - 5, y - 5))
content = "\n".join(lines).encode()
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 3000] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
pdf = bytearray(b"%PDF-1.4\n")
offsets = []
for n, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % n + body + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    pdf += b"%010d 00000 n \n" % offset
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(pdf)
PY
debian_pdf=/usr/share/doc/libtasn1-doc/libtasn1.pdf

# name | options | inputs
cases=(
    "png|--|$in/chat.png"
    "png-breaks|--cuts breaks|$in/chat.png"
    "jpeg-exif6|--|$in/rotated.jpg"
    "gif|--|$in/chat.gif"
    "bmp-palette|--|$in/palette.bmp"
    "vector-pdf|--|$in/vector.pdf"
    "debian-pdf|--|$debian_pdf"
    "four-numbered-25|--layout four --page-numbers --margins 25|$in/chat.png"
    "letter|--paper letter|$in/chat.png"
    "ocr|--ocr --ocr-languages eng|$in/small.png"
)
# The PDF without what the clock puts in it.
normalized() {
    python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"/CreationDate \(D:[0-9]{14}Z\)", b"/CreationDate (D:00000000000000Z)", data)
data = re.sub(rb"/ID \[ ?<[0-9a-f]+> ?<[0-9a-f]+> ?\]", b"/ID []", data)
sys.stdout.buffer.write(data)
PY
}
differ=0
echo "| PDF | options | bytes | the same to the byte |"
echo "|---|---|---|---|"
for entry in "${cases[@]}"; do
    IFS='|' read -r name options input <<<"$entry"
    [ "$options" = "--" ] && options=""
    # shellcheck disable=SC2086
    "$before" $options "$input" "$out/pdf/$name-before.pdf" >/dev/null 2>&1 || true
    # shellcheck disable=SC2086
    "$now" $options "$input" "$out/pdf/$name-now.pdf" >/dev/null 2>&1 || true
    if [ ! -s "$out/pdf/$name-before.pdf" ] || [ ! -s "$out/pdf/$name-now.pdf" ]; then
        same="no PDF written"
        differ=1
    elif cmp -s <(normalized "$out/pdf/$name-before.pdf") <(normalized "$out/pdf/$name-now.pdf"); then
        same=yes
    else
        same=no
        differ=1
    fi
    echo "| $name | ${options:-(defaults)} | $(stat -c %s "$out/pdf/$name-now.pdf" 2>/dev/null || echo 0) | $same |"
done

# Export time and peak memory, the two builds in turn on the tall picture.
: >"$out/before.times"
: >"$out/now.times"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$pairs"); do
    /usr/bin/time -f '%e %M' -a -o "$out/before.times" "$before" "$in/tall.png" "$out/pdf/tall-before.pdf" >/dev/null 2>&1
    /usr/bin/time -f '%e %M' -a -o "$out/now.times" "$now" "$in/tall.png" "$out/pdf/tall-now.pdf" >/dev/null 2>&1
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { paste -d' ' <(cut -d' ' -f"$1" "$out/now.times") <(cut -d' ' -f"$1" "$out/before.times") | awk '{ printf "%.4f\n", $1 / $2 }' | median; }
echo
echo "1242 x 60000 PNG, $pairs pairs in turn; load average $load_before before, $load_after after."
echo "| build | time (s) | peak memory (MB) |"
echo "|---|---|---|"
echo "| $baseline | $(cut -d' ' -f1 "$out/before.times" | median) | $(cut -d' ' -f2 "$out/before.times" | median | awk '{ printf "%.0f", $1 / 1024 }') |"
echo "| working tree | $(cut -d' ' -f1 "$out/now.times" | median) | $(cut -d' ' -f2 "$out/now.times" | median | awk '{ printf "%.0f", $1 / 1024 }') |"
echo "| ratio (median of pairs) | $(ratios 1) | $(ratios 2) |"
exit $differ
