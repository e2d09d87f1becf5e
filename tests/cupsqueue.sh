#!/usr/bin/env bash
# Makes a CUPS queue that prints to PDF files (cups-pdf), for the tests that print through a
# real queue: starts the scheduler when it is not running (as root), adds the queue PagimoPDF
# when it is missing, and prints the folder its PDFs land in. Prints nothing, and exits 1, when
# no queue can be had here; those tests then skip.
set -u
queue=PagimoPDF
command -v lpstat >/dev/null && [ -x /usr/lib/cups/backend/cups-pdf ] || exit 1
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/cupsd ] || exit 1
    /usr/sbin/cupsd || exit 1
    for _ in $(seq 50); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        sleep 0.1
    done
fi
if ! lpstat -v "$queue" >/dev/null 2>&1; then
    lpadmin -p "$queue" -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
        -o printer-error-policy=abort-job >/dev/null 2>&1 || exit 1
fi
# cups-pdf writes to the PDF folder in the home of the user who prints.
out="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
mkdir -p "$out"
echo "$out"
