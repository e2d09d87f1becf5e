#!/usr/bin/python3
"""How much of a page's known text a PDF's text holds: words of three or more letters (English)
or Han characters (Chinese), counted with repeats, found / known.
Usage: textscore.py en|zh TRUTH.txt PDF"""
import collections
import re
import subprocess
import sys

kind, truth_path, pdf = sys.argv[1:4]
truth = open(truth_path, encoding="utf-8").read()
found = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                       check=True).stdout.decode("utf-8")
if kind == "en":
    def units(text):
        return [w.lower() for w in re.findall(r"[A-Za-z]{3,}", text)]
else:
    def units(text):
        return re.findall(r"[\u4e00-\u9fff]", text)
known = collections.Counter(units(truth))
got = collections.Counter(units(found))
hit = sum(min(n, got[u]) for u, n in known.items())
total = sum(known.values())
print(f"{hit}/{total} {100.0 * hit / total:.1f}%")
