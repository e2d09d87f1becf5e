#!/usr/bin/env bash
# Searchable text against the tesseract command line: words found on pages whose text is known
# (English and Chinese documentation pages, 1080 px wide, drawn by pagimo_maketext), the time of
# pagimo-export --ocr against tesseract's own PDF output at its best, the size the text adds,
# and whether every word lies over the ink of its page. One alternating run. Installs what it
# needs from Debian; prints the table and writes it to bench/out/ocr.md.
#   bench/ocr.sh [ROUNDS] [SECTIONS]     (default 2 rounds; 90 sections, about 23 000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2}
sections=${2:-90}
out=bench/out/ocr
mkdir -p "$out"

. bench/packages.sh
install_missing tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim poppler-utils python3-pil time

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

# Every word's box (pdftotext -bbox) within the ink of its page, as rendered, give or take 2 pt.
inside() {
    /usr/bin/python3 - "$1" <<'PY'
import re, subprocess, sys, tempfile, os
from PIL import Image
pdf = sys.argv[1]
xml = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True).stdout.decode()
pages = xml.split("<page ")[1:]
outside = total = 0
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["pdftoppm", "-r", "72", "-gray", pdf, os.path.join(tmp, "p")], check=True)
    files = sorted(os.listdir(tmp), key=lambda n: int(re.findall(r"\d+", n)[-1]))
    for page, name in zip(pages, files):
        image = Image.open(os.path.join(tmp, name)).point(lambda v: 255 if v < 250 else 0)
        box = image.getbbox()
        for m in re.finditer(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)"', page):
            x0, y0, x1, y1 = map(float, m.groups())
            total += 1
            if not box or x0 < box[0] - 2 or y0 < box[1] - 2 or x1 > box[2] + 2 or y1 > box[3] + 2:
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
    echo "| page | languages | pagimo-export --ocr (s) | tesseract, one thread (s) | pagimo / tesseract | words found: pagimo | tesseract | PDF without text → with (bytes) | added | words over ink |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for kind in en zh; do
        plain=$(size "$out/$kind-plain.pdf")
        with=$(size "$out/$kind-pagimo.pdf")
        echo "| $kind | ${languages[$kind]} | $(grep "^$kind pagimo " "$log" | cut -d' ' -f3 | median) | $(grep "^$kind tesseract " "$log" | cut -d' ' -f3 | median) | $(ratio "$kind") | $(bench/textscore.py "$kind" "$out/$kind.txt" "$out/$kind-pagimo.pdf") | $(bench/textscore.py "$kind" "$out/$kind.txt" "$out/$kind-tesseract.pdf") | $plain → $with | $(awk -v a="$plain" -v b="$with" 'BEGIN { printf "%.1f %%", 100 * (b - a) / a }') | $(inside "$out/$kind-pagimo.pdf") |"
    done
} | tee "$out/../ocr.md"
