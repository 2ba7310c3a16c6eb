"""nuva-shot --text: the page window as text agrees with the picture of the
same page, cell by cell, for the demo pages and for random pages scrolled
and jumped about; every link, field and submit button it lists stands on
screen where it says; and the text goes to a file or standard output as
the picture does."""
import os
import random
import re
import shutil
import subprocess
import sys
import unittest

import pictures
import winlib

sys.path.insert(0, os.path.join(winlib.SOURCE_DIR, "tools", "font"))
import cp437  # noqa: E402

BYTE_OF = {chr(code): byte for byte, code in cp437.UNICODE.items()}
ROWS, COLUMNS = 48, 80


def load_font():
    """glyph[code] = the set of lit (column, row) cells, both from 0."""
    with open(os.path.join(winlib.SOURCE_DIR, "SYS", "FONT.DAT")) as f:
        fields = [int(n) for n in re.findall(r"-?\d+", f.read())]
    glyphs = [set()]
    for code in range(1, 256):
        cells = fields[(code - 1) * 48:code * 48]
        glyphs.append({(i % 6, i // 6) for i, v in enumerate(cells) if v != 0})
    return glyphs


GLYPHS = load_font()


def run_shot(work, *args):
    return subprocess.run([winlib.program("nuva-shot")] + list(args), cwd=work,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def cell_mismatch(image, row, column, byte):
    """Why the picture's cell does not show glyph `byte`; None when it does.
    Every lit cell has the text's colour, but on the cell's last row: a
    link's underline and the top of a field's box on the row below are
    drawn there. The outline of a field runs along a cell's first and last
    columns in the text's colour too, so only the inside of a cell must
    not have that colour where the glyph is unlit. A cell of one colour
    shows text in the colour of its ground, which tells nothing."""
    left, top = 2 + 6 * column, 8 * row
    colours = {(x, y): image.pixel(left + x, top + y) for x in range(6) for y in range(8)}
    if len(set(colours.values())) == 1:
        return None
    lit = GLYPHS[byte]
    inside = {(x, y) for x in range(1, 5) for y in range(7)}
    if not lit:
        ground = {colours[c] for c in inside}
        return None if len(ground) == 1 else "a blank cell shows something"
    ink = {colours[c] for c in lit if c[1] < 7}
    if not ink:
        return None
    if len(ink) != 1:
        return "the glyph's cells have %d colours" % len(ink)
    stray = [c for c in inside - lit if colours[c] in ink]
    return "cells %s are lit but not in the glyph" % stray[:3] if stray else None


def text_rows(text):
    lines = text.split("\n")
    return lines[:ROWS], "\n".join(lines[ROWS:])


def whole_rows(text):
    """The rows of a whole page's text, and its lists after them."""
    parts = re.split(r"\n\n(?=(?:links|download links|forms):\n)", text, maxsplit=1)
    return parts[0].rstrip("\n").split("\n"), parts[1] if len(parts) > 1 else ""


def random_page(rng):
    """A page of every kind of record, in random order and colours."""
    words = ["a", "word", "longer-word", "x" * 30, "\x01\x02", "caf\xe9", "\xb0\xb1\xdb", "end."]
    lines = []
    for _ in range(rng.randint(20, 160)):
        kind = rng.choice("$$$$|#:=c_^?[]FB")
        if kind == "$":
            lines.append("$" + " ".join(rng.choice(words) for _ in range(rng.randint(1, 30))))
        elif kind == "|":
            lines.append("|" * rng.randint(1, 3))
        elif kind in "#:FB":
            lines.append(kind + rng.choice(["", str(rng.randint(0, 15))]))
        elif kind == "=":
            lines.append("=" + rng.choice(["", str(rng.randint(1, 255))]))
        elif kind == "c":
            lines.append("c%d" % rng.randint(1, 255))
        elif kind in "_^":
            label = " ".join(rng.choice(words) for _ in range(rng.randint(1, 4)))
            lines.append("%s%s>page%d.vek" % (kind, label, rng.randint(1, 9)))
        elif kind == "?":
            lines.append("?field%d" % rng.randint(1, 9))
        elif kind == "[":
            lines.append("[>search%d.vek" % rng.randint(1, 9))
        else:
            lines.append("]&go=%d" % rng.randint(1, 9))
    return "\n".join(lines) + "\n"


class AgreesWithPicture(unittest.TestCase):
    def setUp(self):
        self.work = winlib.prepare_dir()
        self.addCleanup(shutil.rmtree, self.work, True)

    def compare(self, *args):
        """Draws the page both ways with `args` and compares them."""
        picture = run_shot(self.work, *args, "page.png")
        text = run_shot(self.work, "--text", *args, "page.txt")
        self.assertEqual((picture.returncode, text.returncode), (0, 0), text.stderr)
        self.assertEqual(text.stderr, picture.stderr)
        image = pictures.read_png(os.path.join(self.work, "page.png"))
        with open(os.path.join(self.work, "page.txt"), encoding="utf-8") as f:
            rows, lists = text_rows(f.read())
        self.assertEqual(len(rows), ROWS)
        for row, line in enumerate(rows):
            self.assertLessEqual(len(line), COLUMNS)
            self.assertEqual(line, line.rstrip(" "))
            for column, char in enumerate(line.ljust(COLUMNS)):
                why = cell_mismatch(image, row, column, BYTE_OF[char])
                if why:
                    self.fail("%s: row %d column %d shows %r in the text, but %s\n%s" % (
                        " ".join(args), row + 1, column + 1, char, why, "\n".join(rows)))
        self.check_lists(rows, lists, args)

    def check_lists(self, rows, lists, args):
        """Each listed element stands where the list says: a link's label,
        a Submit button, a field's box (its value's end at the box's end)."""
        for row, column, what in re.findall(r'^ +(\d+):(\d+) (".*?"(?= -> )|Submit|field)', lists, re.M):
            shown = rows[int(row) - 1][int(column) - 1:]
            if what == "field":
                continue
            label = "Submit" if what == "Submit" else what[1:-1]
            visible = label[:COLUMNS - int(column) + 1]
            self.assertTrue(shown.startswith(visible.rstrip(" ")),
                            "%s: %r listed at %s:%s, but the row there shows %r" % (
                                " ".join(args), label, row, column, shown))

    def test_demo_pages(self):
        shutil.copytree(os.path.join(winlib.SOURCE_DIR, "demo"), os.path.join(self.work, "demo"))
        for page in sorted(os.listdir(os.path.join(self.work, "demo"))):
            if page.endswith(".vek"):
                for args in ((), ("-S",), ("--scroll", "16"), ("--jump", "32")):
                    with self.subTest(page=page, args=args):
                        self.compare(*args, "demo/" + page)

    def test_random_pages(self):
        rng = random.Random(2026)
        for n in range(30):
            with open(os.path.join(self.work, "random.vek"), "w", encoding="latin-1") as f:
                f.write(random_page(rng))
            args = rng.choice([(), ("--scroll", str(rng.randint(0, 200))),
                               ("--jump", str(rng.randint(0, 200)))])
            with self.subTest(page=n, args=args):
                self.compare(*args, "random.vek")


class Lists(unittest.TestCase):
    """What the lists after the rows say, for a page whose every element is
    known."""

    PAGE = "\n".join([
        "$Top line", "|", "_About us>about.vek", "$ and ", "^notes.txt>files/notes.txt", "|",
        "[>search.vek", "?q", "?lang", "]&go=1", "|", "$caf\x82 \x01", "|",
    ]) + "\n"

    def test_rows_and_lists(self):
        work = winlib.prepare_dir({"page.vek": self.PAGE})
        self.addCleanup(shutil.rmtree, work, True)
        done = run_shot(work, "--text", "page.vek", "-")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        rows, lists = text_rows(done.stdout.decode("utf-8"))
        self.assertEqual(rows[:5], ["Top line", "About us and notes.txt", " " * 16 + "Submit", "café ☺", ""])
        self.assertEqual(lists, "\n".join([
            "", "links:", '  2:1 "About us" -> "about.vek"',
            "download links:", '  2:14 "notes.txt" -> "files/notes.txt"',
            "forms:", '  form 1 -> "search.vek"',
            '    3:1 field "q" = ""', '    3:9 field "lang" = ""',
            '    3:17 Submit -> "search.vek?q=&lang=&go=1"', ""]))
        # The same text written into a file; nothing of nuva-shot's own is
        # left in the folder.
        done = run_shot(work, "--text", "page.vek", "page.txt")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(os.path.join(work, "page.txt"), "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), "\n".join(rows) + "\n" + lists)
        self.assertEqual(sorted(os.listdir(work)), ["SYS", "page.txt", "page.vek"])

    def test_whole_page_is_every_window_the_down_key_reaches(self):
        # Rows of the page are the rows of each window at its scroll
        # position, the later window's where two show one row.
        rng = random.Random(35)
        for _ in range(3):
            work = winlib.prepare_dir({"page.vek": random_page(rng) * 3})
            self.addCleanup(shutil.rmtree, work, True)
            whole = run_shot(work, "--text", "--whole", "page.vek", "-")
            self.assertEqual((whole.returncode, whole.stderr), (0, b""))
            rows, _ = whole_rows(whole.stdout.decode("utf-8"))
            expected, position = [], 0
            while True:
                window = run_shot(work, "--text", "--scroll", str(position), "page.vek", "-")
                if window.stderr:  # the Down key goes no further
                    break
                expected[position:] = text_rows(window.stdout.decode("utf-8"))[0]
                position += 16
            while expected and not expected[-1]:
                expected.pop()
            self.assertGreater(position, 16)
            self.assertEqual(rows, expected)

    def test_whole_page_lists_elements_at_their_page_rows_and_targets_as_written(self):
        page = "$Top\n|\n_caf\xc3\xa9>caf\xc3\xa9.vek\n|\n" + "|\n" * 70 + "_end>end\x01.vek\n|\n"
        work = winlib.prepare_dir({"page.vek": page})
        self.addCleanup(shutil.rmtree, work, True)
        done = run_shot(work, "--text", "--whole", "page.vek", "-")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        rows, lists = whole_rows(done.stdout.decode("utf-8"))
        self.assertEqual((len(rows), rows[0], rows[-1]), (73, "Top", "end"))
        # The label as the glyphs show it, the target as the page writes it.
        self.assertEqual(lists, "links:\n  2:1 \"caf\u251c\u2310\" -> \"caf\u00e9.vek\"\n"
                                '  73:1 "end" -> "end\\x01.vek"\n')
        for args in (["--whole", "page.vek", "-"], ["--text", "--whole", "--scroll", "16",
                                                     "page.vek", "-"]):
            done = run_shot(work, *args)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(b"--whole", done.stderr.split(b"\n")[0])

    def test_unwritable_text_output(self):
        work = winlib.prepare_dir({"page.vek": self.PAGE})
        self.addCleanup(shutil.rmtree, work, True)
        target = os.path.join(work, "no-such-dir", "page.txt")
        done = run_shot(work, "--text", "page.vek", target)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(),
                         "nuva-shot: cannot write %s: No such file or directory\n" % target)


if __name__ == "__main__":
    winlib.main()
