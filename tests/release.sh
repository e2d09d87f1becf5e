#!/usr/bin/env bash
# Builds the Debian package as a release is built (Release, SOURCE_DATE_EPOCH set, a domain of
# its own) and checks what a distribution checks in it.
#   tests/release.sh [BUILD_DIR]      default: build-release
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
domain=prints.example.net
export SOURCE_DATE_EPOCH=1700000000 # 2023-11-14 22:13:20 UTC
day=2023-11-14

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAGIMO_BUILD_TESTS=OFF \
    -DPAGIMO_ORGANIZATION_DOMAIN="$domain" >/dev/null
cmake --build "$build"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out/deb" >/dev/null)
deb=$(ls "$out"/deb/pagimo_*.deb)
ocr=$(ls "$out"/deb/pagimo-ocr_*.deb)
dpkg-deb -x "$deb" "$out/root"
root=$out/root

failures=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
field() { dpkg-deb -f "$deb" "$1"; }

check "depends on a CJK font" grep -q 'fonts-noto-cjk | fonts-wqy-microhei' <(field Depends)
check "recommends the image plugins" grep -q 'qt5-image-formats-plugins, kimageformat-plugins' <(field Recommends)
check "recommends the text reader" grep -q 'pagimo-ocr' <(field Recommends)
check "version with a Debian revision" grep -qE '^[0-9.]+-[0-9]+$' <(field Version)
check "lintian, pedantic, no tag" lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb"
check "pagimo-ocr: lintian, pedantic, no tag" lintian -I --pedantic --fail-on error,warning,info,pedantic "$ocr"
check "pagimo-ocr: depends on Tesseract" grep -q 'libtesseract5' <(dpkg-deb -f "$ocr" Depends)
check "pagimo-ocr: depends on the English and Chinese data" grep -q 'tesseract-ocr-eng, tesseract-ocr-chi-sim' <(dpkg-deb -f "$ocr" Depends)
check "pagimo-ocr: goes with this pagimo" grep -q "pagimo (= $(field Version))" <(dpkg-deb -f "$ocr" Depends)
module=$(dpkg-deb -c "$ocr" | grep -o '\./usr/lib/.*/pagimo_ocr\.so$' | head -n 1)
for program in pagimo pagimo-export; do
    binary=$root/usr/bin/$program
    check "$program: PIE" grep -q 'DYN' <(readelf -h "$binary")
    check "$program: BIND_NOW" grep -qE 'BIND_NOW|FLAGS_1.*NOW' <(readelf -d "$binary")
    check "$program: stack protector" grep -q '__stack_chk_fail' <(nm -D "$binary")
    check "$program: fortified calls" grep -qE '__[a-z]+_chk' <(nm -D "$binary")
    check "$program: does not link Tesseract" bash -c "! readelf -d '$binary' | grep -q 'libtesseract\|libgomp'"
done
# Without the reader, --ocr names its package; with it beside, the words are read.
picture=$out/receipt.png
convert -size 600x300 xc:white -font /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf -pointsize 36 -annotate +40+150 'Receipt total' \
    "$picture"
without() { QT_QPA_PLATFORM=offscreen "$root/usr/bin/pagimo-export" --ocr --ocr-languages eng "$picture" "$out/without.pdf" 2>&1; test $? -eq 4; }
check "without pagimo-ocr: --ocr exits 4 and names it" bash -c "$(declare -f without); out='$out' root='$root' picture='$picture' without | grep -q pagimo-ocr"
check "without pagimo-ocr: plain export works" env QT_QPA_PLATFORM=offscreen "$root/usr/bin/pagimo-export" "$picture" "$out/plain.pdf"
dpkg-deb -x "$ocr" "$root"
check "pagimo-ocr: installed where the programs look" test -f "$root/${module#./}"
check "with pagimo-ocr: the words are read" bash -c "QT_QPA_PLATFORM=offscreen '$root/usr/bin/pagimo-export' --ocr --ocr-languages eng '$picture' '$out/with.pdf' && pdftotext '$out/with.pdf' - | grep -q Receipt"
binary=$root/${module#./}
check "pagimo-ocr: BIND_NOW" grep -qE 'BIND_NOW|FLAGS_1.*NOW' <(readelf -d "$binary")
check "pagimo-ocr: stack protector" grep -q '__stack_chk_fail' <(nm -D "$binary")
icons=$root/usr/share/icons/hicolor
check "scalable icon" test -s "$icons/scalable/apps/pagimo.svg"
check "PNG icons in six sizes" test "$(ls "$icons"/*/apps/pagimo.png | wc -l)" -ge 6
desktop=$root/usr/share/applications/net.example.prints.Pagimo.desktop
check "desktop entry named by the domain" test -s "$desktop"
check "desktop entry Keywords" grep -q '^Keywords=' "$desktop"
check "desktop entry Chinese Keywords" grep -q '^Keywords\[zh_CN\]=' "$desktop"
metainfo=$root/usr/share/metainfo/net.example.prints.Pagimo.metainfo.xml
check "metainfo id" grep -q '<id>net.example.prints.Pagimo</id>' "$metainfo"
check "metainfo release date" grep -q "date=\"$day\"" "$metainfo"
check "metainfo screenshot" grep -q '<screenshot type="default">' "$metainfo"
check "metainfo content rating" grep -q '<content_rating' "$metainfo"
for page in pagimo pagimo-export; do
    check "$page(1) date" grep -q "\"$day\"" <(zcat "$root/usr/share/man/man1/$page.1.gz")
done
check "changelog date" grep -q 'Tue, 14 Nov 2023 22:13:20 +0000' <(zcat "$root/usr/share/doc/pagimo/changelog.Debian.gz")
check "copyright contact" grep -q "support@$domain" "$root/usr/share/doc/pagimo/copyright"
check "package contact" grep -q "support@$domain" <(field Maintainer)
check "package homepage" grep -q "https://$domain" <(field Homepage)
# Qt keeps string literals in UTF-16 as well as in 8 bits.
texts() { strings -a "$1"; strings -a -e l "$1"; }
check "program names the domain" grep -q "https://$domain" <(texts "$root/usr/bin/pagimo")
check "program asks the domain's feeds" grep -q "update-cn.$domain" <(texts "$root/usr/bin/pagimo")
# No file, binaries and compressed pages included, names the default domain.
stale=$(find "$root" -type f | while read -r f; do
            case $f in
                *.gz) zcat "$f" ;;
                *) texts "$f" ;;
            esac | grep -q 'pagimo\.example' && echo "${f#"$root"}"
        done || true)
check "no file names pagimo.example${stale:+ ($stale)}" test -z "$stale"

[ "$failures" -eq 0 ] && echo "release package: all checks passed" || { echo "release package: $failures failed"; exit 1; }
