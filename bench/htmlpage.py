#!/usr/bin/python3
"""Documentation HTML as a screenshot shows it, and the text it shows.
Usage:
  htmlpage.py page SOURCE.html OUTPUT.html light|dark [SECTIONS]
      a copy that loads its stylesheet and images from SOURCE's folder, in the shipped (light) or a
      dark style, cut before its SECTIONS-th section (counting nested ones) when given; with
      MEASURE=1 in the environment it also writes the page's full height into its title, and
      with LINES=1 the text as the browser lays it out, a line per line it shows, into an element
      of its own (read back with "shown")
  htmlpage.py sections SOURCE.html
      how many sections the page has
  htmlpage.py truth PAGE.html TRUTH.txt
      the page's visible text, a line per block (paragraph, list item, table cell, heading, a
      preformatted line), white space collapsed as a browser does
  htmlpage.py shown DUMPED.html LINES.txt
      the text of a page written with LINES=1, from the browser's dump of its DOM
  htmlpage.py oneline en|zh LINES.txt PHRASES.txt
      of the phrases, those that stand on one line as the page shows it (a viewer's search within
      a line can find no other)
  htmlpage.py phrases en|zh TRUTH.txt COUNT PHRASES.txt
      COUNT phrases drawn with a fixed seed from the text: three words of letters separated by
      single spaces (en), or four Han characters with nothing between them (zh); a line each"""
import html.parser
import os
import random
import re
import sys

SECTION = '<div class="section">'
DARK = """<style>
html, body { background: #181a1b !important; color: #d8d4cf !important; }
* { background-color: transparent !important; color: #d8d4cf !important; border-color: #55595c !important; }
div.chapter, div.article, div.book { background-color: #1f2224 !important; }
pre, pre *, code, tt { background-color: #26292b !important; color: #e8e6e3 !important; }
table, th, td { background-color: #1f2224 !important; }
a[href], a[href] * { color: #8ab4f8 !important; }
h1, h1 *, h2, h2 *, h3, h3 *, h4, h4 * { color: #f28b82 !important; }
</style>"""
# Each character's box, through a range over it: a line ends where the next character stands
# lower by more than half its height, or in another block.
LINES = """<script>
(function () {
    const lines = [];
    let line = '', top = null, height = 0, block = null;
    const range = document.createRange();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const parent = node.parentElement;
        if (!parent || parent.closest('script, style')) continue;
        const here = parent.closest('p, li, td, th, dt, dd, pre, caption, h1, h2, h3, h4, h5, h6, div');
        for (let i = 0; i < node.data.length; ++i) {
            const c = node.data[i];
            if (/\\s/.test(c)) { line += ' '; continue; }
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const rects = range.getClientRects();
            if (!rects.length) continue;
            const box = rects[0];
            if (here !== block || top === null || box.top - top > height / 2) {
                lines.push(line);
                line = '';
                block = here;
                top = box.top;
                height = box.height;
            }
            line += c;
        }
    }
    lines.push(line);
    const out = document.createElement('pre');
    out.id = 'pagimo-lines';
    out.textContent = lines.map(l => l.replace(/\\s+/g, ' ').trim()).filter(l => l).join('\\n');
    document.body.appendChild(out);
})();
</script>"""
MEASURE = ("<script>document.title = 'height=' + Math.max(document.documentElement.scrollHeight, "
           "document.body.scrollHeight);</script>")


def page(source, output, theme, sections=None):
    text = open(source, encoding="utf-8").read()
    if sections is not None:
        starts = [m.start() for m in re.finditer(re.escape(SECTION), text)]
        if sections < len(starts):
            # The parser closes what the cut leaves open.
            text = text[:starts[sections]] + "\n</body>\n</html>\n"
    base = "file://" + os.path.dirname(os.path.abspath(source)) + "/"
    head = f'<base href="{base}"/>' + (DARK if theme == "dark" else "")
    text = re.sub(r"<head>", lambda m: m.group(0) + head, text, count=1)
    if os.environ.get("MEASURE") == "1":
        text = text.replace("</body>", MEASURE + "</body>", 1)
    if os.environ.get("LINES") == "1":
        text = text.replace("</body>", LINES + "</body>", 1)
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


BLOCKS = {"p", "div", "li", "ul", "ol", "dl", "dt", "dd", "td", "th", "tr", "table", "h1", "h2",
          "h3", "h4", "h5", "h6", "pre", "br", "hr", "blockquote", "caption", "body"}
HIDDEN = {"script", "style", "head", "title"}


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = [""]
        self.hidden = 0
        self.pre = 0

    def block(self):
        if self.lines[-1].strip():
            self.lines.append("")

    def handle_starttag(self, tag, attrs):
        if tag in HIDDEN:
            self.hidden += 1
        elif tag in BLOCKS:
            self.block()
        if tag == "pre":
            self.pre += 1

    def handle_startendtag(self, tag, attrs):
        if tag in BLOCKS:
            self.block()

    def handle_endtag(self, tag):
        if tag in HIDDEN:
            self.hidden = max(0, self.hidden - 1)
        elif tag in BLOCKS:
            self.block()
        if tag == "pre":
            self.pre = max(0, self.pre - 1)

    def handle_data(self, data):
        if self.hidden:
            return
        if self.pre:
            parts = data.split("\n")
            self.lines[-1] += parts[0]
            for part in parts[1:]:
                self.lines.append(part)
        else:
            self.lines[-1] += re.sub(r"\s+", " ", data)


def truth(page_path, output):
    parser = Text()
    parser.feed(open(page_path, encoding="utf-8").read())
    parser.close()
    lines = [re.sub(r"[ \t]+", " ", line).strip() for line in parser.lines]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(line for line in lines if line) + "\n")


class Shown(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.text = ""

    def handle_starttag(self, tag, attrs):
        self.inside = self.inside or (tag == "pre" and ("id", "pagimo-lines") in attrs)

    def handle_endtag(self, tag):
        if tag == "pre":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.text += data


def shown(dumped, output):
    parser = Shown()
    parser.feed(open(dumped, encoding="utf-8").read())
    parser.close()
    if not parser.text.strip():
        sys.exit(f"{dumped} holds no laid-out text")
    with open(output, "w", encoding="utf-8") as f:
        f.write(parser.text.strip() + "\n")


def candidates_of(kind, lines):
    candidates = set()
    for line in lines:
        if kind == "en":
            words = line.split(" ")
            for i in range(len(words) - 2):
                three = words[i:i + 3]
                if all(re.fullmatch(r"[A-Za-z]+", w) for w in three):
                    candidates.add(" ".join(three))
        else:
            for run in re.findall(r"[\u4e00-\u9fff]{4,}", line):
                for i in range(len(run) - 3):
                    candidates.add(run[i:i + 4])
    return candidates


def oneline(kind, lines_path, phrases_path):
    on_one_line = candidates_of(kind, (line.rstrip("\n") for line in open(lines_path, encoding="utf-8")))
    for phrase in open(phrases_path, encoding="utf-8").read().splitlines():
        if phrase in on_one_line:
            print(phrase)


def phrases(kind, truth_path, count, output):
    candidates = candidates_of(kind, open(truth_path, encoding="utf-8"))
    drawn = random.Random(2026).sample(sorted(candidates), min(count, len(candidates)))
    with open(output, "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in drawn))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "page":
        page(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]) if len(sys.argv) > 5 else None)
    elif command == "sections":
        print(open(sys.argv[2], encoding="utf-8").read().count(SECTION))
    elif command == "truth":
        truth(sys.argv[2], sys.argv[3])
    elif command == "shown":
        shown(sys.argv[2], sys.argv[3])
    elif command == "oneline":
        oneline(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "phrases":
        phrases(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    else:
        sys.exit(__doc__)
