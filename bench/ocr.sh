#!/usr/bin/env bash
# Searchable text against the tesseract command line, on real screenshots: a chapter of the Debian
# Reference in English and in Simplified Chinese as shipped by Debian, in its own (light) style and
# a dark one, each a 1080 px wide screenshot of the whole page taken by headless Chromium. For each
# page: the words of the page's own text found in the PDF's text, the phrases a PDF viewer's search
# (poppler) finds, the time of pagimo-export --ocr against tesseract's own PDF output at its best,
# the size the text adds, and whether every word lies inside the place of its band on its page.
# One alternating run. Installs what it needs from Debian; prints the table and writes it to
# bench/out/ocr.md.
#   bench/ocr.sh [ROUNDS] [PAGES] [SECTIONS]
#     ROUNDS    timed rounds (default 1: the command line takes minutes a page)
#     PAGES     which pages, comma-separated (default en-light,en-dark,zh-light,zh-dark)
#     SECTIONS  cut the chapter before this section, counting nested ones, for a shorter run
#               (default: the whole chapter, cut only if it would be taller than 25 000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-1}
IFS=, read -r -a pages <<< "${2:-en-light,en-dark,zh-light,zh-dark}"
sections=${3:-}
chapter=ch12
max_rows=25000
phrase_count=300
out=bench/out/ocr
mkdir -p "$out"

. bench/packages.sh
install_missing chromium debian-reference-en debian-reference-zh-cn fonts-noto-cjk tesseract-ocr \
    tesseract-ocr-eng tesseract-ocr-chi-sim poppler-utils qpdf python3-pil time

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_BENCH=ON -DPAGIMO_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --parallel --target pagimo-export pagimo_phrasesearch >/dev/null
export QT_QPA_PLATFORM=offscreen
declare -A languages=([en]=eng [zh]=chi_sim+eng)
declare -A sources=([en]=/usr/share/doc/debian-reference-en/docs/$chapter.en.html
                    [zh]=/usr/share/doc/debian-reference-zh-cn/docs/$chapter.zh-cn.html)

# Headless Chromium on a file:// page, with a profile of its own that it leaves behind.
chrome() {
    local profile status=0
    profile=$(mktemp -d)
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$profile" --hide-scrollbars "$@" 2>/dev/null || status=$?
    rm -rf "$profile"
    return $status
}
# PAGE KIND THEME [SECTIONS]: writes $out/PAGE.html; prints its full height at 1080 px wide.
prepare() {
    local page=$1 kind=$2 theme=$3
    MEASURE=1 bench/htmlpage.py page "${sources[$kind]}" "$out/$page-measure.html" "$theme" ${4:+"$4"}
    bench/htmlpage.py page "${sources[$kind]}" "$out/$page.html" "$theme" ${4:+"$4"}
    chrome --window-size=1080,1000 --dump-dom "file://$PWD/$out/$page-measure.html" \
        | grep -o 'height=[0-9]*' | head -1 | cut -d= -f2
}
for page in "${pages[@]}"; do
    kind=${page%-*}
    theme=${page#*-}
    cut=$sections
    height=$(prepare "$page" "$kind" "$theme" $cut)
    if [ -z "$cut" ] && [ "$height" -gt "$max_rows" ]; then
        cut=$(bench/htmlpage.py sections "${sources[$kind]}")
        while [ "$height" -gt "$max_rows" ] && [ "$cut" -gt 1 ]; do
            cut=$((cut - 1))
            height=$(prepare "$page" "$kind" "$theme" "$cut")
        done
    fi
    chrome --window-size=1080,"$height" --screenshot="$PWD/$out/$page.png" "file://$PWD/$out/$page.html" >/dev/null
    bench/htmlpage.py truth "$out/$page.html" "$out/$page.txt"
    bench/htmlpage.py phrases "$kind" "$out/$page.txt" "$phrase_count" "$out/$page-phrases.txt"
    # The phrases the page shows on one line (at the screenshot's width): a search within a line
    # can find no other, however well the text is read.
    LINES=1 bench/htmlpage.py page "${sources[$kind]}" "$out/$page-lines.html" "$theme" ${cut:+"$cut"}
    chrome --window-size=1080,1000 --dump-dom "file://$PWD/$out/$page-lines.html" > "$out/$page-dumped.html"
    bench/htmlpage.py shown "$out/$page-dumped.html" "$out/$page-shown.txt"
    bench/htmlpage.py oneline "$kind" "$out/$page-shown.txt" "$out/$page-phrases.txt" > "$out/$page-oneline.txt"
    # The whole page, not a blank or cut-off one: its size, and ink at its foot. Its top and foot
    # are kept as PNGs to look at.
    /usr/bin/python3 - "$out/$page" "$height" <<'PY'
import sys
from PIL import Image
stem, height = sys.argv[1], int(sys.argv[2])
image = Image.open(stem + ".png").convert("L")
assert image.size == (1080, height), f"{stem}.png is {image.size}, not 1080 x {height}"
for top in range(0, height - 1000, 1000):
    low, high = image.crop((0, top, 1080, top + 1000)).getextrema()
    assert high - low > 100, f"{stem}.png has no text in rows {top}-{top + 1000}"
image.crop((0, 0, 1080, 1500)).save(stem + "-top.png")
image.crop((0, height - 1500, 1080, height)).save(stem + "-foot.png")
PY
    echo "$page ${cut:-all} $height" >&2
done

seconds() { # COMMAND...: its wall time
    local f
    f=$(mktemp)
    /usr/bin/time -f %e -o "$f" "$@" >/dev/null 2>&1 || true
    cat "$f"
    rm -f "$f"
}
# tesseract's default threads against one thread, once, on the top 2000 rows of the first page of
# each language: the faster is its best.
declare -A threads
: > "$out/crop.log"
for kind in en zh; do
    page=
    for p in "${pages[@]}"; do [ "${p%-*}" = "$kind" ] && { page=$p; break; }; done
    [ -n "$page" ] || continue
    /usr/bin/python3 -c "
from PIL import Image
Image.open('$out/$page.png').crop((0, 0, 1080, 2000)).save('$out/$kind-2000.png')"
    default=$(seconds tesseract "$out/$kind-2000.png" "$out/crop-default" -l "${languages[$kind]}" pdf)
    one=$(seconds env OMP_THREAD_LIMIT=1 tesseract "$out/$kind-2000.png" "$out/crop-one" -l "${languages[$kind]}" pdf)
    echo "$kind: $default s default, $one s one thread" >> "$out/crop.log"
    if awk -v d="$default" -v o="$one" 'BEGIN { exit !(o < d) }'; then threads[$kind]=1; else threads[$kind]=; fi
done

log=$out/ocr.log
: > "$log"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
    for page in "${pages[@]}"; do
        kind=${page%-*}
        echo "$page pagimo $(seconds build-bench/pagimo-export --ocr --ocr-languages "${languages[$kind]}" "$out/$page.png" "$out/$page-pagimo.pdf")" >> "$log"
        if [ -n "${threads[$kind]:-}" ]; then
            t=$(seconds env OMP_THREAD_LIMIT=1 tesseract "$out/$page.png" "$out/$page-tesseract" -l "${languages[$kind]}" pdf)
        else
            t=$(seconds tesseract "$out/$page.png" "$out/$page-tesseract" -l "${languages[$kind]}" pdf)
        fi
        echo "$page tesseract $t" >> "$log"
        echo "round $round $page done" >&2
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
for page in "${pages[@]}"; do
    build-bench/pagimo-export "$out/$page.png" "$out/$page-plain.pdf" 2>/dev/null
done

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
# Phrases the search finds: "within a line [of those the page shows on one line] (across
# lines)", the missed ones kept in files.
phrases() { # PAGE PDF
    local result shown
    result=$(build-bench/bench/pagimo_phrasesearch "$2" "$out/$1-phrases.txt" "${2%.pdf}-missed.txt" "${2%.pdf}-missed-in-line.txt" 2>/dev/null)
    shown=$(wc -l < "$out/$1-oneline.txt")
    echo "${result% *} [$((shown - $(grep -cxF -f "${2%.pdf}-missed-in-line.txt" "$out/$1-oneline.txt" || true)))/$shown on one line] (${result#* } across lines)"
}
# Of the phrases no search finds, how many the PDF's text holds once white space is taken out of
# both: the reader saw the characters but spaced them otherwise.
spacing() { # PDF
    /usr/bin/python3 - "$1" "${1%.pdf}-missed.txt" <<'PY'
import re, subprocess, sys
text = subprocess.run(["pdftotext", "-enc", "UTF-8", sys.argv[1], "-"], capture_output=True,
                      check=True).stdout.decode("utf-8")
joined = re.sub(r"\s+", "", text)
missed = [line.rstrip("\n") for line in open(sys.argv[2], encoding="utf-8") if line.strip()]
spaced = sum(re.sub(r"\s+", "", p) in joined for p in missed)
print(f"{spaced} of {len(missed)}")
PY
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { paste <(grep "^$1 pagimo " "$log" | cut -d' ' -f3) <(grep "^$1 tesseract " "$log" | cut -d' ' -f3) | awk '{ printf "%.2f\n", $1 / $2 }' | median; }
size() { stat -c %s "$1"; }
rows() { /usr/bin/python3 -c "from PIL import Image; print(Image.open('$1').height)"; }
threads_said() { [ -n "${threads[$1]:-}" ] && echo "one thread" || echo "default threads"; }
{
    echo "Machine: $(nproc) cores; $(date +%F); load average $load_before before, $load_after after."
    echo "Chapter $chapter of the Debian Reference ($(dpkg-query -W -f='${Version}' debian-reference-en)), 1080 px wide screenshots by Chromium $(dpkg-query -W -f='${Version}' chromium)${sections:+, cut before section $sections}. Rounds: $rounds, pagimo-export --ocr and tesseract in turn; medians, and the median of the per-round ratios."
    echo "tesseract on the top 2000 rows: $(sed ':a;N;$!ba;s/\n/; /g' "$out/crop.log"); timed at its faster."
    echo "Phrases: $phrase_count a page drawn from its own text (three words, or four Han characters), found by poppler's Page::search with default flags (case-sensitive, within a line); in square brackets, of the phrases the page shows on one line at 1080 px (laid out by Chromium, read back from its DOM), those found within a line; in round brackets, also across lines."
    echo
    echo "| page | rows | languages | pagimo-export --ocr (s) | tesseract (s) | pagimo / tesseract | words found: pagimo | tesseract | phrases found: pagimo | tesseract | PDF without text → with (bytes) | added | words inside their band's place |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    for page in "${pages[@]}"; do
        kind=${page%-*}
        plain=$(size "$out/$page-plain.pdf")
        with=$(size "$out/$page-pagimo.pdf")
        echo "| $page | $(rows "$out/$page.png") | ${languages[$kind]} | $(grep "^$page pagimo " "$log" | cut -d' ' -f3 | median) | $(grep "^$page tesseract " "$log" | cut -d' ' -f3 | median) ($(threads_said "$kind")) | $(ratio "$page") | $(bench/textscore.py "$kind" "$out/$page.txt" "$out/$page-pagimo.pdf") | $(bench/textscore.py "$kind" "$out/$page.txt" "$out/$page-tesseract.pdf") | $(phrases "$page" "$out/$page-pagimo.pdf") | $(phrases "$page" "$out/$page-tesseract.pdf") | $plain → $with | $(awk -v a="$plain" -v b="$with" 'BEGIN { printf "%.1f %%", 100 * (b - a) / a }') | $(inside "$out/$page-pagimo.pdf") |"
    done
    echo
    echo "Phrases no search finds that the text holds once white space is taken out (spacing, not characters):"
    for page in "${pages[@]}"; do
        echo "- $page: pagimo $(spacing "$out/$page-pagimo.pdf"), tesseract $(spacing "$out/$page-tesseract.pdf")"
    done
} | tee "$out/../ocr.md"
