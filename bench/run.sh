#!/usr/bin/env bash
# Measures pagimo-export against the tools people would otherwise use, on one tall picture, and
# runs the micro-benchmarks. Installs what it needs from Debian; prints a table and writes it to
# bench/out/results.md.
#   bench/run.sh [RUNS]      (default 5 runs per tool; the median counts)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
out=bench/out
mkdir -p "$out"

packages=(build-essential cmake ninja-build pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools
          libqt5svg5-dev libpoppler-qt5-dev fonts-noto-cjk fonts-liberation
          imagemagick img2pdf time poppler-utils libbenchmark-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel >/dev/null
bin=build-bench

export QT_QPA_PLATFORM=offscreen
width=1242
height=60000
picture="$out/tall.png"
[ -f "$picture" ] || "$bin/bench/pagimo_makepicture" $width $height "$picture" 2>/dev/null
band=$(awk -v w=$width 'BEGIN { printf "%d", w / 0.7 }')
export MAGICK_CONFIGURE_PATH="$PWD/bench/imagemagick"

# measure NAME COMMAND...: runs the command $runs times; records the median wall time (s) and
# the median peak resident size (KB) in $out/NAME.times.
measure() {
    local name=$1
    shift
    : >"$out/$name.times"
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o "$out/$name.one" "$@" >/dev/null 2>&1
        cat "$out/$name.one" >>"$out/$name.times"
    done
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { cut -d' ' -f1 "$out/$1.times" | median; }
megabytes() { cut -d' ' -f2 "$out/$1.times" | median | awk '{ printf "%.0f", $1 / 1024 }'; }

rm -rf "$out/bands" && mkdir -p "$out/bands"
measure pagimo "$bin/pagimo-export" "$picture" "$out/pagimo.pdf"
measure imagemagick bash -c "rm -f $out/bands/*.png && convert '$picture' -crop ${width}x${band} +repage $out/bands/band_%03d.png && img2pdf --pagesize A4 $out/bands/band_*.png -o $out/imagemagick.pdf"
measure img2pdf bash -c "img2pdf --pagesize A4 $out/bands/band_*.png -o $out/img2pdf.pdf"
measure floor "$bin/bench/pagimo_decodefloor" "$picture"

size() { stat -c %s "$1"; }
decoded_mb=$(awk -v w=$width -v h=$height 'BEGIN { printf "%.0f", w * h * 4 / 1048576 }')
p=$(seconds pagimo); m=$(seconds imagemagick); i=$(seconds img2pdf); f=$(seconds floor)
fastest=$(printf '%s\n%s\n' "$m" "$i" | sort -n | head -1)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

{
    echo "Picture: ${width} x ${height} px ($(size "$picture") bytes PNG, $decoded_mb MB decoded); bands of $band rows; $runs runs each, medians."
    echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo); $(date -u +%Y-%m-%d)."
    echo
    echo "| tool | time (s) | time / pagimo-export | peak memory (MB) | output (bytes) |"
    echo "|---|---|---|---|---|"
    echo "| pagimo-export | $p | 1.00 | $(megabytes pagimo) | $(size "$out/pagimo.pdf") |"
    echo "| ImageMagick crop + img2pdf | $m | $(ratio "$m" "$p") | $(megabytes imagemagick) | $(size "$out/imagemagick.pdf") |"
    echo "| img2pdf alone on the cropped bands | $i | $(ratio "$i" "$p") | $(megabytes img2pdf) | $(size "$out/img2pdf.pdf") |"
    echo "| decode floor (Qt reader, once) | $f | $(ratio "$f" "$p") | $(megabytes floor) | — |"
    echo
    echo "Targets:"
    echo "- time against the fastest peer: $(ratio "$p" "$fastest") (target at most 0.5)"
    echo "- time against the decode floor: $(ratio "$p" "$f") (target at most 2)"
    echo "- peak memory: $(megabytes pagimo) MB against 1.5 x $decoded_mb + 100 = $(awk -v d="$decoded_mb" 'BEGIN { printf "%.0f", 1.5 * d + 100 }') MB"
    echo "- output size against ImageMagick's lossless PDF: $(ratio "$(size "$out/pagimo.pdf")" "$(size "$out/imagemagick.pdf")") (target at most 1)"
    echo
    echo "PDF page encoding (the same bands, printPages only):"
    echo
    "$bin/bench/pagimo_bench_encoding" "$picture" "$out"
    echo
    echo "Micro-benchmarks:"
    echo
    echo '```'
    "$bin/bench/pagimo_microbench" "$picture" --benchmark_min_time=0.2 2>/dev/null | grep -E "^(Benchmark|-|[a-zA-Z])"
    echo '```'
} | tee "$out/results.md"
