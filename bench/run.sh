#!/usr/bin/env bash
# Measures pagimo-export against the tools people would otherwise use and against the release
# before it, on one tall picture; scores cut placement; runs the micro-benchmarks. Installs what
# it needs from Debian; prints the tables and writes them to bench/out/results.md.
#   bench/run.sh [ROUNDS] [BASELINE] [LARGE_ROUNDS]
#   (default 5 rounds; baseline: the commit to compare with; 3 rounds of the large pictures)
# Every round runs each command once, in turn, so a machine whose speed drifts slows all of them
# alike: the medians and the per-round ratios are the figures to quote.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
baseline=${2:-91f2295}
large_rounds=${3:-3}
out=bench/out
mkdir -p "$out"

packages=(build-essential cmake ninja-build pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools
          libqt5svg5-dev libpoppler-qt5-dev libdeflate-dev libspng-dev libisal-dev libqpdf-dev
          libturbojpeg0-dev libjpeg62-turbo-dev libtiff-dev liblz4-dev fonts-noto-cjk fonts-liberation imagemagick img2pdf time poppler-utils libbenchmark-dev python3-pil)
. bench/packages.sh
install_missing "${packages[@]}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel >/dev/null
bin=build-bench
# The release before, built the same way, for "today's" figures and pages.
base=build-bench/baseline
if [ ! -x "$base/build/pagimo-export" ]; then
    rm -rf "$base" && mkdir -p "$base/src"
    git archive "$baseline" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$base/build" --parallel --target pagimo-export >/dev/null
fi

export QT_QPA_PLATFORM=offscreen
width=1242
height=60000
picture="$out/tall.png"
[ -f "$picture" ] || "$bin/bench/pagimo_makepicture" $width $height "$picture" 2>/dev/null
band=$(awk -v w=$width 'BEGIN { printf "%d", w / 0.7 }')
export MAGICK_CONFIGURE_PATH="$PWD/bench/imagemagick"
cat >"$out/pillow_decode.py" <<'PY'
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
with Image.open(sys.argv[1]) as image:
    image.load()
PY

names=(pagimo baseline imagemagick pillow qt)
declare -A commands=(
    [pagimo]="$bin/pagimo-export $picture $out/pagimo.pdf"
    [baseline]="$base/build/pagimo-export $picture $out/baseline.pdf"
    [imagemagick]="bash -c 'rm -f $out/bands/*.png && convert $picture -crop ${width}x${band} +repage $out/bands/band_%03d.png && img2pdf --pagesize A4 $out/bands/band_*.png -o $out/imagemagick.pdf'"
    [pillow]="/usr/bin/python3 $out/pillow_decode.py $picture"
    [qt]="$bin/bench/pagimo_decodefloor $picture qt"
)
rm -rf "$out/bands" && mkdir -p "$out/bands"
for name in "${names[@]}"; do : >"$out/$name.times"; done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$rounds"); do
    for name in "${names[@]}"; do
        eval /usr/bin/time -f '"%e %M"' -o "$out/$name.one" "${commands[$name]}" >/dev/null 2>&1
        cat "$out/$name.one" >>"$out/$name.times"
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { cut -d' ' -f1 "$out/$1.times" | median; }
megabytes() { cut -d' ' -f2 "$out/$1.times" | median | awk '{ printf "%.0f", $1 / 1024 }'; }
# The median of the round-by-round ratios a / b.
ratio() { paste -d' ' <(cut -d' ' -f1 "$out/$1.times") <(cut -d' ' -f1 "$out/$2.times") | awk '{ printf "%.4f\n", $1 / $2 }' | median | awk '{ printf "%.2f", $1 }'; }
size() { stat -c %s "$1"; }
decoded_mb=$(awk -v w=$width -v h=$height 'BEGIN { printf "%.0f", w * h * 4 / 1048576 }')

# Pages against the release before: every page rendered, and the first page's image as stored.
pdftoppm -r 30 "$out/pagimo.pdf" "$out/render-new" && pdftoppm -r 30 "$out/baseline.pdf" "$out/render-old"
same_renders=yes
for old in "$out"/render-old-*.ppm; do
    cmp -s "$old" "${old/render-old/render-new}" || same_renders=no
done
rm -f "$out"/render-*.ppm "$out"/img-*.png
pdfimages -png -f 1 -l 1 "$out/pagimo.pdf" "$out/img-new" && pdfimages -png -f 1 -l 1 "$out/baseline.pdf" "$out/img-old"
same_images=$(compare -metric AE "$out/img-new-000.png" "$out/img-old-000.png" null: 2>&1 || true)

{
    echo "Picture: ${width} x ${height} px ($(size "$picture") bytes PNG, $decoded_mb MB decoded); bands of $band rows."
    echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo); $(date -u +%Y-%m-%d); load average $load_before before, $load_after after."
    echo "$rounds rounds, each command once a round in turn; medians, and medians of the per-round ratios."
    echo
    echo "| command | time (s) | pagimo-export / this | peak memory (MB) | output (bytes) |"
    echo "|---|---|---|---|---|"
    echo "| pagimo-export | $(seconds pagimo) | 1.00 | $(megabytes pagimo) | $(size "$out/pagimo.pdf") |"
    echo "| pagimo-export of the release before ($baseline) | $(seconds baseline) | $(ratio pagimo baseline) | $(megabytes baseline) | $(size "$out/baseline.pdf") |"
    echo "| ImageMagick crop + img2pdf | $(seconds imagemagick) | $(ratio pagimo imagemagick) | $(megabytes imagemagick) | $(size "$out/imagemagick.pdf") |"
    echo "| Pillow: decode the PNG | $(seconds pillow) | $(ratio pagimo pillow) | $(megabytes pillow) | — |"
    echo "| Qt's reader: decode the PNG | $(seconds qt) | $(ratio pagimo qt) | $(megabytes qt) | — |"
    echo
    echo "Targets:"
    echo "- against ImageMagick's crop to PDF: $(ratio pagimo imagemagick) (at most 0.35)"
    echo "- against Pillow's decode: $(ratio pagimo pillow) (at most 0.6)"
    echo "- peak memory: $(megabytes pagimo) MB (at most 1.5 x $decoded_mb + 100 = $(awk -v d="$decoded_mb" 'BEGIN { printf "%.0f", 1.5 * d + 100 }') MB)"
    echo "- PDF size against the release before: $(size "$out/pagimo.pdf") / $(size "$out/baseline.pdf") bytes (no larger)"
    echo "- pages against the release before: every page rendered alike: $same_renders; first page's stored image, pixels differing: $same_images"
    echo
    echo "Peak memory against height and width: $large_rounds rounds, each picture's commands in turn (pagimo-export, Pillow's decode, the release before); medians, and the median of the per-round ratios to Pillow. Pages: the PDF's page count; same pages: every page rendered alike (pdftoppm) and the PDF no larger than the release before's."
    echo
    echo "| picture | PNG (MB) | pagimo-export (s) | / Pillow | peak (MB) | pages | Pillow (s) | Pillow peak (MB) | release before: peak (MB) | same pages |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    # One row of the table: label, picture.
    large_row() {
        local large=$2
        for name in big bigpillow bigbase; do : >"$out/$name.times"; done
        for _ in $(seq "$large_rounds"); do
            /usr/bin/time -f '%e %M' -o "$out/big.one" "$bin/pagimo-export" "$large" "$out/big.pdf" >/dev/null 2>&1 || echo "0 0" >"$out/big.one"
            cat "$out/big.one" >>"$out/big.times"
            /usr/bin/time -f '%e %M' -o "$out/big.one" /usr/bin/python3 "$out/pillow_decode.py" "$large" >/dev/null 2>&1
            cat "$out/big.one" >>"$out/bigpillow.times"
            if /usr/bin/time -f '%e %M' -o "$out/big.one" "$base/build/pagimo-export" "$large" "$out/bigbase.pdf" >/dev/null 2>&1; then
                cat "$out/big.one" >>"$out/bigbase.times"
            fi
        done
        pages=$(pdfinfo "$out/big.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
        if [ -s "$out/bigbase.times" ]; then
            before=$(megabytes bigbase)
            same=no
            [ "$(size "$out/big.pdf")" -le "$(size "$out/bigbase.pdf")" ] && same="no larger"
            pdftoppm -r 20 "$out/big.pdf" "$out/render-new" && pdftoppm -r 20 "$out/bigbase.pdf" "$out/render-old"
            for old in "$out"/render-old-*.ppm; do
                cmp -s "$old" "${old/render-old/render-new}" || same=no
            done
            rm -f "$out"/render-*.ppm
            [ "$same" = "no larger" ] && same="yes, $(size "$out/big.pdf") / $(size "$out/bigbase.pdf") bytes"
        else
            before="refused"
            same="—"
        fi
        echo "| $1 | $(size "$large" | awk '{ printf "%.0f", $1 / 1048576 }') | $(seconds big) | $(ratio big bigpillow) | $(megabytes big) | $pages | $(seconds bigpillow) | $(megabytes bigpillow) | $before | $same |"
        rm -f "$out/big.pdf" "$out/bigbase.pdf"
    }
    for size in 1242x20000 1242x60000 1242x200000 1242x400000 2500x40000 5000x40000; do
        large="$out/large-$size.png"
        [ -f "$large" ] || "$bin/bench/pagimo_makepicture" "${size%x*}" "${size#*x}" "$large" 2>/dev/null
        large_row "${size/x/ x }" "$large"
    done
    # Noise makes the PNG and the PDF large: memory must not grow with them either.
    noisy="$out/noisy-1242x60000.png"
    [ -f "$noisy" ] || convert "$out/large-1242x60000.png" -attenuate 0.4 +noise Gaussian -depth 8 "$noisy"
    large_row "1242 x 60000, noisy" "$noisy"
    echo
    echo "Cut placement (pagimo_cutscore; columns: picture, size, placement, cuts, cuts slicing text, cuts touching ink, most text pixels on one cut, largest band / band height):"
    echo
    "$bin/bench/pagimo_makepage" light 1080 "$out/docs-light.png" >/dev/null
    "$bin/bench/pagimo_makepage" dark 1080 "$out/docs-dark.png" >/dev/null
    convert "$out/docs-light.png" -quality 85 "$out/docs-light.jpg"
    convert "$out/docs-dark.png" -quality 85 "$out/docs-dark.jpg"
    convert "$out/docs-dark.png" -colors 64 "$out/docs-dark.gif"
    "$bin/bench/pagimo_makepicture" 1242 12000 "$out/chat.png" 2>/dev/null
    echo "| picture | size | placement | cuts | slice text | touch ink | most text px | largest band |"
    echo "|---|---|---|---|---|---|---|---|"
    for p in chat.png docs-light.png docs-light.jpg docs-dark.png docs-dark.jpg docs-dark.gif; do
        "$bin/bench/pagimo_cutscore" "$out/$p" none light breaks 2>/dev/null
    done
    echo
    echo "Joining screenshots (pagimo_stitchbench):"
    echo
    "$bin/bench/pagimo_stitchbench" 9 2>/dev/null
    echo
    echo "The window's event loop while it loads, saves and prints $picture (pagimo_stalls, 3 runs):"
    echo
    echo '```'
    for run in 1 2 3; do "$bin/bench/pagimo_stalls" "$picture" "$out"; done
    echo '```'
    echo
    echo "Micro-benchmarks:"
    echo
    echo '```'
    "$bin/bench/pagimo_microbench" "$picture" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(Benchmark|-|[a-zA-Z])"
    echo '```'
} | tee "$out/results.md"
