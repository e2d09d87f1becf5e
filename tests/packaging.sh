#!/usr/bin/env bash
# Checks of what is installed beside the programs: the manual pages name exactly the options the
# programs' --help lists; the desktop entry, the AppStream file and the Debian package pass their
# validators.
#   packaging.sh man PROGRAM MANPAGE | desktop FILE | appstream FILE | deb BUILD_DIR
set -euo pipefail
case $1 in
    man)
        # --help lists long options as --name; the page writes them as \-\-name.
        from_help=$(QT_QPA_PLATFORM=offscreen "$2" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
        from_page=$(sed 's/\\-/-/g' "$3" | grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--' | sort -u)
        if [ "$from_help" != "$from_page" ]; then
            echo "options of $2 --help and of $3 differ:"
            diff <(echo "$from_help") <(echo "$from_page") || true
            exit 1
        fi
        echo "$(echo "$from_help" | wc -l) options agree" ;;
    desktop) desktop-file-validate "$2" ;;
    appstream) appstreamcli validate --no-net "$2" ;;
    deb)
        out=$(mktemp -d)
        trap 'rm -rf "$out"' EXIT
        (cd "$2" && cpack -G DEB -B "$out" >/dev/null)
        # Every tag fails, down to the pedantic ones; overrides carry their reasons.
        lintian -I --pedantic --fail-on error,warning,info,pedantic "$out"/pagimo_*.deb \
            "$out"/pagimo-ocr_*.deb ;;
    *) echo "usage: $0 man|desktop|appstream|deb ..." >&2; exit 2 ;;
esac
