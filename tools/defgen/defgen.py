#!/usr/bin/env python3
"""Writes the text-definition elements of a form part in the house conventions
(resources/definitions/README.md) so that hand-added parts keep the geometry of the rest.

The .def files stay the source the build packs: this script prints a part, whose output is
pasted into the file and read, or rewrites a file in place (shift, dress, spread), whose diff
is read.

    tools/defgen/defgen.py partf PIT38_8      # part F of PIT-38 (45-57) on page 2
    tools/defgen/defgen.py partf PIT39_4      # part F of PIT-39 (38-50) on page 2
    tools/defgen/defgen.py shift FILE PAGE FROM_Y DY   # moves a page's elements at or below FROM_Y
    tools/defgen/defgen.py dress FILE         # palette, heading bands, office cells, text boxes
    tools/defgen/defgen.py spread FILE [PAGE ...]      # rows taller until the parts reach 2850

Text widths come from the metrics of Liberation Sans (those of Arial) plus 3.5 %, as the
definitions measure them.
"""

import struct
import sys

FONT_DIR = "/usr/share/fonts/truetype/liberation2/"


class Metrics:
    def __init__(self, path):
        data = open(path, "rb").read()
        tables = {}
        count = struct.unpack(">H", data[4:6])[0]
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            tables[tag.decode()] = data[offset:offset + length]
        self.em = struct.unpack(">H", tables["head"][18:20])[0]
        hhea = tables["hhea"]
        ascent, descent = struct.unpack(">hh", hhea[4:8])
        self.cell = (ascent - descent) / self.em
        metrics_count = struct.unpack(">H", hhea[34:36])[0]
        hmtx = tables["hmtx"]
        advances = [struct.unpack(">H", hmtx[4 * i:4 * i + 2])[0] for i in range(metrics_count)]
        self.glyph_of = self._cmap(tables["cmap"])
        self.advance = lambda g: advances[min(g, metrics_count - 1)]

    @staticmethod
    def _cmap(cmap):
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if platform == 3 and encoding == 1:
                sub = cmap[offset:]
                seg2 = struct.unpack(">H", sub[6:8])[0]
                ends = struct.unpack(">%dH" % (seg2 // 2), sub[14:14 + seg2])
                starts = struct.unpack(">%dH" % (seg2 // 2), sub[16 + seg2:16 + 2 * seg2])
                deltas = struct.unpack(">%dh" % (seg2 // 2), sub[16 + 2 * seg2:16 + 3 * seg2])
                range_at = 16 + 3 * seg2
                ranges = struct.unpack(">%dH" % (seg2 // 2), sub[range_at:range_at + seg2])

                def glyph(ch):
                    c = ord(ch)
                    for k, end in enumerate(ends):
                        if c <= end:
                            if c < starts[k]:
                                return 0
                            if ranges[k] == 0:
                                return (c + deltas[k]) & 0xFFFF
                            at = range_at + 2 * k + ranges[k] + 2 * (c - starts[k])
                            g = struct.unpack(">H", sub[at:at + 2])[0]
                            return (g + deltas[k]) & 0xFFFF if g else 0
                    return 0

                return glyph
        raise ValueError("no Unicode cmap")

    def width(self, text, height):
        """Width in 0.1 mm of text whose cell is height high, with the margin the sources keep."""
        size = height / self.cell
        units = sum(self.advance(self.glyph_of(ch)) for ch in text)
        return int(units * size / self.em * 1.035) + 1


REGULAR = Metrics(FONT_DIR + "LiberationSans-Regular.ttf")
BOLD = Metrics(FONT_DIR + "LiberationSans-Bold.ttf")


def wrap(text, width, height=25):
    lines, line = [], ""
    for word in text.split(" "):
        candidate = (line + " " + word).strip()
        if line and REGULAR.width(candidate, height) > width:
            lines.append(line)
            line = word
        else:
            line = candidate
    return lines + [line]


class Page:
    def __init__(self, number):
        self.number = number
        self.out = []

    def element(self, section, x, y, w, h, **keys):
        lines = ["[%s]" % section, "NRSTR=%d" % self.number, "P1.X=%d" % x, "P1.Y=%d" % y,
                 "SZER=%d" % w, "WYS=%d" % h]
        lines += ["%s=%s" % (k, v) for k, v in keys.items()]
        self.out.append("\n".join(lines) + "\n")

    def comment(self, text):
        self.out.append("; %s\n" % text)

    def area(self, x, y, w, h, colour):
        self.element("OBSZAR", x, y, w, h, NRKOLORU=colour)

    def text(self, x, y, text, height=25, bold=False, field=None, width=None):
        metrics = BOLD if bold else REGULAR
        keys = {"NAPIS": text}
        if bold:
            keys["GR"] = 700
        if field is not None:
            keys["POLA"] = field
        self.element("NAPIS", x, y, width or metrics.width(text, height), height, **keys)

    def centred_text(self, x, y, w, text, height=25):
        tw = REGULAR.width(text, height)
        self.text(x + (w - tw) // 2, y, text, height)

    def field(self, x, y, w, number, kind, decimals=None):
        keys = {"NRP": number, "TYPPOLA": kind}
        if decimals is not None:
            keys["DOKL"] = decimals
        keys.update({"WYR": 2 if kind != 0 else 0, "WSPMARG": 10, "MAXLINII": 1})
        self.element("POLE", x, y, w, 46, **keys)

    def numbered_cell(self, x, y, w, number, kind, decimals=None, h=83):
        """A table cell: white, the number at its top left, the field at its bottom."""
        self.comment("poz. %d" % number)
        self.out.append("\n")
        self.area(x, y, w, h, 9)
        self.out.append("\n")
        self.text(x + 8, y + 4, "%d." % number)
        self.out.append("\n")
        self.field(x + 4, y + h - 5 - 46, w - 8, number, kind, decimals)
        self.out.append("\n")

    def text_block(self):
        return "".join(self.out)


# Part F of PIT-38 and PIT-39: the lump-sum tax by kind of revenue, which the part E caption
# keeps apart from its own lump-sum position.
PART_F_ROWS = [
    ("Odsetki i dyskonto, o których mowa w art. 30a ust. 1 pkt 1-3 ustawy", 2),
    ("Dywidendy i inne przychody z tytułu udziału w zyskach osób prawnych (art. 30a ust. 1 pkt 4 ustawy)", 0),
    ("Dochody z tytułu udziału w funduszach kapitałowych (art. 30a ust. 1 pkt 5 ustawy)", 0),
    ("Inne przychody (dochody) opodatkowane zryczałtowanym podatkiem (art. 29 i 30 ustawy)", 0),
]
PART_F_HEADING = "F. ZRYCZAŁTOWANY PODATEK DOCHODOWY WEDŁUG RODZAJÓW PRZYCHODÓW (DOCHODÓW)"
PART_F_FIRST = {"PIT38_8": 45, "PIT39_4": 38}
PART_F_TOP = 860


def part_f(symbol):
    first = PART_F_FIRST[symbol]
    p = Page(2)
    top = PART_F_TOP
    columns = [(996, 400, "Przychód (dochód)"), (1404, 200, "Stawka (%)"), (1612, 400, "Zryczałtowany podatek")]
    row_h, step = 83, 91
    rows_top = top + 75
    bottom = rows_top + step * (len(PART_F_ROWS) + 1) - 8 + 8
    p.comment("--- " + PART_F_HEADING)
    p.out.append("\n")
    p.area(80, top, 1940, bottom - top, 2)
    p.out.append("\n")
    p.text(88, top + 6, PART_F_HEADING, height=30, bold=True)
    p.out.append("\n")
    for x, w, head in columns:
        p.centred_text(x, top + 42, w, head)
        p.out.append("\n")
    number = first
    for i, (caption, tax_decimals) in enumerate(PART_F_ROWS):
        y = rows_top + i * step
        lines = wrap(caption, 980 - 92)
        for k, line in enumerate(lines):
            p.text(92, y + 4 + 25 * k, line, field="%d,%d,%d" % (number, number + 1, number + 2))
            p.out.append("\n")
        p.numbered_cell(columns[0][0], y, columns[0][1], number, 1, 2)
        p.numbered_cell(columns[1][0], y, columns[1][1], number + 1, 2, 0)
        p.numbered_cell(columns[2][0], y, columns[2][1], number + 2, 1, tax_decimals)
        number += 3
    y = rows_top + len(PART_F_ROWS) * step
    taxes = [first + 2 + 3 * i for i in range(len(PART_F_ROWS))]
    total = "Razem zryczałtowany podatek (suma kwot z poz. %s i %d)" % (", ".join(map(str, taxes[:-1])), taxes[-1])
    p.text(92, y + 4, total, field=number)
    p.out.append("\n")
    p.numbered_cell(columns[2][0], y, columns[2][1], number, 1, 2)
    return p.text_block(), bottom - top


def shift(path, page, from_y, dy):
    """Moves every element of a page whose top lies at or below from_y (and above the footer)."""
    out, block = [], []

    def flush():
        keys = dict(l.split("=", 1) for l in block if "=" in l and not l.startswith(";"))
        moved = keys.get("NRSTR") == str(page) and "P1.Y" in keys and from_y <= int(keys["P1.Y"]) < 2850
        for l in block:
            out.append("P1.Y=%d" % (int(keys["P1.Y"]) + dy) if moved and l.startswith("P1.Y=") else l)
        block.clear()

    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("[") or line.startswith(";") or not line:
            flush()
            out.append(line)
        else:
            block.append(line)
    flush()
    open(path, "w", encoding="utf-8").write("\n".join(out))


# The palette of the finished pages: the parser's default colours 1-10, then the band under
# a part's heading (11) and the office positions (12). Colours are 0x00BBGGRR.
def grey(v):
    return v * 0x010101


PALETTE = [grey(110), grey(220), 0xEFEEFF, 0xEFEEFF, 0x8080FF, 0x8080FF, grey(220), grey(110), grey(255),
           0x8080FF, grey(190), grey(165)]
BAND, OFFICE, WHITE, PART = 11, 12, 9, 2
RAW_SECTIONS = ("[OPIS]", "[ZESTAW]", "[HELPINDEX]", "[KOREKTY]", "[KOLORY]")


def read_chunks(path):
    """Comment and blank lines as text; elements as [section, [key, value] ...]; the data
    sections as text, line by line."""
    chunks, element, raw = [], None, False
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("["):
            raw = line in RAW_SECTIONS
            element = None if raw else [line]
            chunks.append(line if raw else element)
        elif raw or element is None or not line or line.startswith(";"):
            element = None if not raw else element
            chunks.append(line)
        else:
            k, v = line.split("=", 1)
            element.append([k, v])
    return chunks


def write_chunks(path, chunks):
    out = []
    for c in chunks:
        if isinstance(c, str):
            out.append(c)
        else:
            out.append(c[0])
            out += ["%s=%s" % (k, v) for k, v in c[1:]]
    open(path, "w", encoding="utf-8").write("\n".join(out))


def get(e, key, default=None):
    for k, v in e[1:]:
        if k == key:
            return v
    return default


def put(e, key, value):
    for kv in e[1:]:
        if kv[0] == key:
            kv[1] = str(value)
            return
    e.append([key, str(value)])


def rect(e):
    x, y = int(get(e, "P1.X")), int(get(e, "P1.Y"))
    return x, y, x + int(get(e, "SZER")) - 1, y + int(get(e, "WYS")) - 1


def inside(a, b):
    return b[0] <= a[0] and b[1] <= a[1] and a[2] <= b[2] and a[3] <= b[3]


def overlaps(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def area(page, x, y, w, h, colour):
    return ["[OBSZAR]", ["NRSTR", str(page)], ["P1.X", str(x)], ["P1.Y", str(y)], ["SZER", str(w)],
            ["WYS", str(h)], ["NRKOLORU", str(colour)]]


def dress(path):
    chunks = read_chunks(path)
    elements = [c for c in chunks if not isinstance(c, str)]
    if "[KOLORY]" not in chunks:
        # the palette takes every line up to the next header, so no comment may follow it
        at = chunks.index("[OPIS]")
        chunks[at:at] = ["[KOLORY]"] + ["%d=%d" % (n + 1, c) for n, c in enumerate(PALETTE)] + [""]
    areas = [e for e in elements if e[0] == "[OBSZAR]"]
    texts = [e for e in elements if e[0] == "[NAPIS]"]
    marks = [e for e in elements if e[0] == "[PRZELACZNIK]" and get(e, "TYP") == "5"]
    inserts = []
    for t in texts:
        page, r = get(t, "NRSTR"), rect(t)
        if get(t, "GR") == "700" and get(t, "WYS") == "30":
            part = [a for a in areas if get(a, "NRSTR") == page and get(a, "NRKOLORU") == str(PART) and inside(r, rect(a))]
            if part and not any(get(a, "NRKOLORU") == str(BAND) and inside(r, rect(a)) for a in areas):
                p = rect(part[0])
                # the band ends 4 below the heading, or above the first cell or text under it
                below = [rect(e)[1] for e in elements if e is not t and get(e, "NRSTR") == page and
                         e[0] not in ("[KARTKA]",) and get(e, "P1.Y") is not None and
                         not (e[0] == "[NAPIS]" and get(e, "GR") == "700" and get(e, "WYS") == "30") and
                         inside(rect(e), p) and rect(e) != p and rect(e)[1] > r[1]]
                bottom = min([r[3] + 4] + [y - 1 for y in below])
                lines = [b for _, b in inserts if b[0] == "[OBSZAR]" and get(b, "NRSTR") == page and rect(b)[:3] == p[:3]]
                if lines:
                    put(lines[0], "WYS", bottom - p[1] + 1)  # the next line of a heading
                else:
                    band = area(page, p[0], p[1], p[2] - p[0] + 1, bottom - p[1] + 1, BAND)
                    inserts.append((t, band))
        elif int(get(t, "WYS")) >= 60 and get(t, "NAPIS").startswith("PIT"):
            if not any(get(a, "NRKOLORU") == str(WHITE) and inside(r, rect(a)) for a in areas):
                inserts.append((t, area(page, r[0] - 4, r[1] - 4, r[2] - r[0] + 9, r[3] - r[1] + 9, WHITE)))
        # a box wider than its text spreads the letters over it, a narrower one condenses the
        # font: fit the box to the text (a narrow one only where the wider box stays in its
        # area and clear of the other elements)
        text = get(t, "NAPIS")
        metrics = BOLD if get(t, "GR") == "700" else REGULAR
        natural, width = metrics.width(text, int(get(t, "WYS"))), int(get(t, "SZER"))
        if width < natural:
            shift = {"1": (width - natural) // 2, "2": width - natural}.get(get(t, "WYR", "0"), 0)
            wide = (r[0] + shift, r[1], r[0] + shift + natural - 1, r[3])
            holders = [a for a in areas if get(a, "NRSTR") == page and inside(r, rect(a))]
            holder = min(holders, key=lambda a: (rect(a)[2] - rect(a)[0]) * (rect(a)[3] - rect(a)[1]), default=None)
            clear = all(e is t or get(e, "NRSTR") != page or e[0] in ("[OBSZAR]", "[KARTKA]") or not overlaps(wide, rect(e))
                        for e in elements if get(e, "P1.X") is not None)
            if holder is not None and inside(wide, rect(holder)) and clear:
                put(t, "P1.X", wide[0])
                put(t, "SZER", natural)
        elif len(text) > 1 and width > natural * 1.03 + 2:
            shift = {"1": (width - natural) // 2, "2": width - natural}.get(get(t, "WYR", "0"), 0)
            for m in marks:
                if get(m, "NRSTR") == page and get(m, "P1.X") == get(t, "P1.X") and get(m, "SZER") == get(t, "SZER"):
                    put(m, "P1.X", r[0] + shift)
                    put(m, "SZER", natural)
            put(t, "P1.X", r[0] + shift)
            put(t, "SZER", natural)
    for e in elements:
        if e[0] == "[POLE]" and (get(e, "NRTX") or "").startswith("-"):
            r = rect(e)
            for a in areas:
                if get(a, "NRSTR") == get(e, "NRSTR") and get(a, "NRKOLORU") == str(WHITE) and inside(r, rect(a)):
                    put(a, "NRKOLORU", OFFICE)
    for t, band in inserts:
        chunks[chunks.index(t):chunks.index(t)] = [band, ""]
    write_chunks(path, chunks)


# The parts of a page flow from y 80 down to 2850, just above the footer at 2885.
PARTS_END = 2850


def is_fixed_box(e, texts):
    """A white box around the form symbol: it stays 4 larger than its text."""
    return any(int(get(t, "WYS")) >= 60 and inside(rect(t), rect(e)) for t in texts)


def anchors_bottom(e):
    return e[0] == "[POLE]" or (e[0] == "[PRZELACZNIK]" and get(e, "TYP") != "5")


def is_caption(text, numbers):
    """Whether a text is the caption of one of the positions: it begins with its number."""
    words = (get(text, "NAPIS") or "").split(" ")
    return words[0][:-1] in numbers and words[0].endswith(".")


def spread_page(elements, page, end=PARTS_END):
    """Gives every row of cells of a page the same extra height, so that the last part ends
    just above end. Captions keep to the top of their cell, fields and boxes (with the texts
    on their lines) to its bottom; texts and boxes on the grey beside a row stay centred on
    it; headings, bands and everything between rows move with the rows above them. A row
    whose caption stands on the line of its boxes ("97. Miesiące - podatnik: [] I [] II")
    keeps its height, so that the line stays whole.
    Returns (rows, extra height per row), or None for a page without parts."""
    on_page = [e for e in elements if get(e, "NRSTR") == str(page) and e[0] != "[KARTKA]" and
               get(e, "P1.Y") is not None and get(e, "UKRYTE") != "1" and int(get(e, "P1.Y")) < end]
    texts = [e for e in on_page if e[0] == "[NAPIS]"]
    parts = [e for e in on_page if e[0] == "[OBSZAR]" and get(e, "NRKOLORU") == str(PART)]
    cells = [e for e in on_page if e[0] == "[OBSZAR]" and get(e, "NRKOLORU") in (str(WHITE), str(OFFICE))
             and not is_fixed_box(e, texts)]
    if not parts:
        return None

    def smallest(holders, r):
        around = [h for h in holders if inside(r, rect(h))]
        return min(around, key=lambda h: (rect(h)[2] - rect(h)[0]) * (rect(h)[3] - rect(h)[1]), default=None)

    # the line where a cell's fields and boxes begin; texts reaching it keep to the bottom
    level, inline = {}, set()
    for c in cells:
        inner = [x for x in on_page if x is not c and smallest(cells, rect(x)) is c]
        low = [x for x in inner if anchors_bottom(x)]
        level[id(c)] = min((rect(x)[1] for x in low), default=None)
        numbers = {get(x, "NRP") for x in low}
        if low and any(is_caption(t, numbers) and rect(t)[3] >= level[id(c)] for t in inner if t[0] == "[NAPIS]"):
            inline.add(rect(c)[3])
    rows = sorted(set(rect(c)[3] for c in cells) - inline)
    last = max(rect(e)[3] for e in on_page)
    extra = max(0, (end - 1 - last) // len(rows)) if rows else 0
    if extra == 0:
        return len(rows), 0

    def offset(y):
        return extra * sum(1 for b in rows if b <= y)

    areas = {id(e) for e in parts + cells}  # these grow; everything else keeps its size
    moves = {}
    for e in on_page:
        r = rect(e)
        if id(e) in areas:
            continue
        cell = smallest(cells, r)
        if cell is not None:
            c = rect(cell)
            at = level[id(cell)]
            low = anchors_bottom(e) or (e[0] == "[NAPIS]" and at is not None and r[3] >= at)
            moves[id(e)] = offset(c[3]) if low else offset(c[1])
            continue
        part = smallest(parts, r)
        beside = [rect(x) for x in cells if part is not None and inside(rect(x), rect(part)) and
                  rect(x)[1] <= r[3] and r[1] <= rect(x)[3]]
        if beside:
            top, bottom = min(b[1] for b in beside), max(b[3] for b in beside)
            moves[id(e)] = (offset(top) + offset(bottom)) // 2
        else:
            moves[id(e)] = offset(r[1])
    # a mark over a word goes with the word
    for e in on_page:
        if e[0] == "[PRZELACZNIK]" and get(e, "TYP") == "5":
            word = [t for t in texts if inside(rect(e), rect(t))]
            if word:
                moves[id(e)] = moves[id(word[0])]
    for e in on_page:
        r = rect(e)
        if id(e) in areas:
            put(e, "P1.Y", r[1] + offset(r[1]))
            put(e, "WYS", r[3] + offset(r[3]) - r[1] - offset(r[1]) + 1)
        else:
            put(e, "P1.Y", r[1] + moves[id(e)])
    if inline:
        sys.stderr.write("page %d: rows kept whole at %s\n" % (page, ", ".join(map(str, sorted(inline)))))
    return len(rows), extra


def spread(path, pages=None):
    chunks = read_chunks(path)
    elements = [c for c in chunks if not isinstance(c, str)]
    sheets = sorted(int(get(e, "NRSTR")) for e in elements if e[0] == "[KARTKA]")
    for page in pages or sheets:
        done = spread_page(elements, page)
        if done:
            sys.stderr.write("page %d: %d rows, %d higher each\n" % (page, done[0], done[1]))
    write_chunks(path, chunks)


if __name__ == "__main__":
    if sys.argv[1:2] == ["partf"]:
        text, height = part_f(sys.argv[2])
        sys.stdout.write(text)
        sys.stderr.write("part height %d\n" % height)
    elif sys.argv[1:2] == ["shift"]:
        shift(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif sys.argv[1:2] == ["dress"]:
        dress(sys.argv[2])
    elif sys.argv[1:2] == ["spread"]:
        spread(sys.argv[2], [int(p) for p in sys.argv[3:]])
    elif sys.argv[1:2] == ["width"]:
        print(REGULAR.width(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 25))
    else:
        sys.exit(__doc__)
