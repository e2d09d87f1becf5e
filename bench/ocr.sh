#!/usr/bin/env bash
# Searchable text against the tesseract command line: words found on pages whose text is known
# (English and Chinese documentation pages, 1080 px wide, drawn by pagimo_maketext), the time of
# pagimo-export --ocr against tesseract's own PDF output at its best, the size the text adds,
# and whether every word lies inside the place of its band on its page. One alternating run. Installs what it
# needs from Debian; prints the table and writes it to bench/out/ocr.md.
#   bench/ocr.sh [ROUNDS] [SECTIONS]     (default 2 rounds; 90 sections, about 23 000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2}
sections=${2:-90}
out=bench/out/ocr
mkdir -p "$out"

. bench/packages.sh
install_missing tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim poppler-utils qpdf python3-pil time

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel --target pagimo-export pagimo_maketext >/dev/null
export QT_QPA_PLATFORM=offscreen
declare -A languages=([en]=eng [zh]=chi_sim+eng)
for kind in en zh; do
    build-bench/bench/pagimo_maketext "$kind" 1080 "$out/$kind.png" "$out/$kind.txt" "$sections" >/dev/null 2>&1
    /usr/bin/python3 -c "
from PIL import Image
Image.open('$out/$kind.png').crop((0, 0, 1080, 2000)).save('$out/$kind-2000.png')"
done
seconds() { # COMMAND...: its wall time
    local f
    f=$(mktemp)
    /usr/bin/time -f %e -o "$f" "$@" >/dev/null 2>&1 || true
    cat "$f"
    rm -f "$f"
}
# tesseract's default threads against one thread, once, on the top 2000 rows: its best.
for kind in en zh; do
    echo "$kind crop default $(seconds tesseract "$out/$kind-2000.png" "$out/crop-default" -l "${languages[$kind]}" pdf)"
    echo "$kind crop one $(seconds env OMP_THREAD_LIMIT=1 tesseract "$out/$kind-2000.png" "$out/crop-one" -l "${languages[$kind]}" pdf)"
done > "$out/crop.log"

log=$out/ocr.log
: > "$log"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
    for kind in en zh; do
        echo "$kind pagimo $(seconds build-bench/pagimo-export --ocr --ocr-languages "${languages[$kind]}" "$out/$kind.png" "$out/$kind-pagimo.pdf")" >> "$log"
        echo "$kind tesseract $(seconds env OMP_THREAD_LIMIT=1 tesseract "$out/$kind.png" "$out/$kind-tesseract" -l "${languages[$kind]}" pdf)" >> "$log"
    done
    echo "round $round done" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
build-bench/pagimo-export "$out/en.png" "$out/en-plain.pdf" 2>/dev/null
build-bench/pagimo-export "$out/zh.png" "$out/zh-plain.pdf" 2>/dev/null

# Every word's box (pdftotext -bbox) within the place of a band's image on its page, give or take
# half a point: the images' places come from the pages' drawing (qpdf --qdf writes it plain).
inside() {
    /usr/bin/python3 - "$1" <<'PY'
import re, subprocess, sys, tempfile, os
pdf = sys.argv[1]
xml = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True).stdout.decode()
pages = xml.split("<page ")[1:]
with tempfile.TemporaryDirectory() as tmp:
    plain = os.path.join(tmp, "plain.pdf")
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, plain], check=True)
    data = open(plain, "rb").read().decode("latin-1")
contents = re.split(r"%% Contents for page \d+", data)[1:]
number = r"(-?[\d.]+)"
cm = re.compile(" ".join([number] * 6) + r" cm")
def times(a, b):
    return [a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]]
outside = total = 0
for page, content in zip(pages, contents):
    height = float(re.search(r'height="([\d.]+)"', page).group(1))
    stream = content.split("stream\n", 1)[1].split("endstream", 1)[0]
    places = []
    # The page's own transformation comes first, outside any q ... Q.
    base = [1, 0, 0, 1, 0, 0]
    for found in cm.finditer(stream.split("q\n", 1)[0]):
        base = times([float(v) for v in found.groups()], base)
    # Each image is drawn in a q ... Q of its own: the cm's between its q and its Do.
    for block in [part.rsplit("q\n", 1)[-1] for part in stream.split("\nQ") if " Do" in part]:
        m = base
        for found in cm.finditer(block):
            m = times([float(v) for v in found.groups()], m)
        xs = [m[4], m[0] + m[4], m[2] + m[4], m[0] + m[2] + m[4]]
        ys = [m[5], m[1] + m[5], m[3] + m[5], m[1] + m[3] + m[5]]
        places.append((min(xs), height - max(ys), max(xs), height - min(ys)))
    for w in re.finditer(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)"', page):
        x0, y0, x1, y1 = map(float, w.groups())
        total += 1
        if not any(x0 >= p[0] - 0.5 and y0 >= p[1] - 0.5 and x1 <= p[2] + 0.5 and y1 <= p[3] + 0.5
                   for p in places):
            outside += 1
print(f"{total - outside}/{total}")
PY
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { paste <(grep "^$1 pagimo " "$log" | cut -d' ' -f3) <(grep "^$1 tesseract " "$log" | cut -d' ' -f3) | awk '{ printf "%.2f\n", $1 / $2 }' | median; }
size() { stat -c %s "$1"; }
{
    echo "Machine: $(nproc) cores; $(date +%F); load average $load_before before, $load_after after."
    echo "Pages of $sections sections, 1080 px wide: en $(/usr/bin/python3 -c "from PIL import Image; print(Image.open('$out/en.png').height)") rows, zh $(/usr/bin/python3 -c "from PIL import Image; print(Image.open('$out/zh.png').height)") rows. $rounds rounds, pagimo-export --ocr and tesseract (one thread) in turn; medians, and the median of the per-round ratios."
    echo "tesseract on the top 2000 rows, default threads against one thread (s): $(tr '\n' ' ' < "$out/crop.log")"
    echo
    echo "| page | languages | pagimo-export --ocr (s) | tesseract, one thread (s) | pagimo / tesseract | words found: pagimo | tesseract | PDF without text → with (bytes) | added | words inside their band's place |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for kind in en zh; do
        plain=$(size "$out/$kind-plain.pdf")
        with=$(size "$out/$kind-pagimo.pdf")
        echo "| $kind | ${languages[$kind]} | $(grep "^$kind pagimo " "$log" | cut -d' ' -f3 | median) | $(grep "^$kind tesseract " "$log" | cut -d' ' -f3 | median) | $(ratio "$kind") | $(bench/textscore.py "$kind" "$out/$kind.txt" "$out/$kind-pagimo.pdf") | $(bench/textscore.py "$kind" "$out/$kind.txt" "$out/$kind-tesseract.pdf") | $plain → $with | $(awk -v a="$plain" -v b="$with" 'BEGIN { printf "%.1f %%", 100 * (b - a) / a }') | $(inside "$out/$kind-pagimo.pdf") |"
    done
} | tee "$out/../ocr.md"
