#!/usr/bin/env bash
# Builds Pagimo on Debian 12, installing the packages it is missing first.
#   ./build.sh run    build and start Pagimo
#   ./build.sh test   build and run the whole test suite (headless)
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
packages=(build-essential cmake ninja-build pkg-config qtbase5-dev qttools5-dev qttools5-dev-tools
          libqt5svg5-dev libpoppler-qt5-dev libdeflate-dev libspng-dev libisal-dev libqpdf-dev
          libturbojpeg0-dev libjpeg62-turbo-dev libtiff-dev liblz4-dev
          libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim
          qttranslations5-l10n qt5-image-formats-plugins kimageformat-plugins
          fonts-noto-cjk fonts-liberation)
case "$mode" in
    run) ;;
    test) packages+=(qpdf clang-format clang libclang-rt-14-dev desktop-file-utils appstream
                     lintian cups cups-client cups-bsd printer-driver-cups-pdf) ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Installing the packages Pagimo needs takes root, and there is no sudo here." >&2
            echo "As root, run:" >&2
            echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel

if [ "$mode" = run ]; then
    exec build/pagimo
fi
# The sources keep the checked-in formatting.
git ls-files -z -- '*.cpp' '*.h' 2>/dev/null | xargs -0 -r clang-format --dry-run --Werror
export QT_QPA_PLATFORM=offscreen
# Printing is tested through a real CUPS queue that writes PDFs, where one can be had.
if cups_out=$(tests/cupsqueue.sh); then
    export PAGIMO_CUPS_QUEUE=PagimoPDF PAGIMO_CUPS_PDF_DIR="$cups_out"
else
    echo "No CUPS queue here: the tests that print through one are skipped."
fi
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
