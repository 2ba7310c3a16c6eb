"""The markup's reference, doc/man/vek.5: groff formats it without a
warning, and every example in it does what the text says. Each example
follows a roff comment that names the file it is saved as and what
nuva-check says of it ("clean", or "warning" and a piece of its one
warning); every example is saved, checked with nuva-check and drawn with
nuva-shot, in a folder where all of them stand side by side, so that the
examples' links to each other lead somewhere. A wget of the test's own
stands in for the real one, so that no example reaches a network.

Run by `make test` and by `make check-doc`."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pictures
import winlib

MAN_PAGE = os.path.join(winlib.SOURCE_DIR, "doc", "man", "vek.5")
TAGS = set('$"|#FB:=c_^?[]~')
MARKER = re.compile(r'^\.\\" example(?: (?P<name>\S+))?: (?P<verdict>.+)$')
# The escapes an example may use, for characters that roff would otherwise
# show differently or take for its own.
ESCAPES = {r"\(ha": "^", r"\(ti": "~", r"\(aq": "'", r"\(dq": '"', r"\-": "-", r"\e": "\\",
           r"\&": ""}
FRAGMENT_LINE = "a line fetched as a fragment"
FAKE_WGET = """#!/bin/sh
for a in "$@"; do
    case "$a" in --output-document=*) out="${a#--output-document=}" ;; esac
done
printf '%s\\n' '""" + FRAGMENT_LINE + """' > "$out"
"""


class Example:
    def __init__(self, name, verdict, lines, line_number):
        self.name, self.verdict, self.lines, self.line_number = name, verdict, lines, line_number

    def __repr__(self):
        return "example %s (vek.5 line %d)" % (self.name or "-", self.line_number)


def unescape(line, number):
    out = ""
    i = 0
    while i < len(line):
        if line[i] != "\\":
            out += line[i]
            i += 1
            continue
        for escape, text in ESCAPES.items():
            if line.startswith(escape, i):
                out += text
                i += len(escape)
                break
        else:
            raise AssertionError("vek.5 line %d: an escape the examples may not use: %r"
                                 % (number, line[i:i + 4]))
    return out


def read_examples(source):
    """Every .EX block with the marker before it; fails on a block without
    one, so that no example goes unchecked."""
    lines = source.split("\n")
    examples = []
    for i, line in enumerate(lines):
        if line != ".EX":
            continue
        marker = MARKER.match(lines[i - 1]) if i > 0 else None
        if marker is None:
            raise AssertionError("vek.5 line %d: an example without a comment saying what "
                                 "nuva-check says of it" % (i + 1))
        end = lines.index(".EE", i)
        body = [unescape(text, i + 2 + k) for k, text in enumerate(lines[i + 1:end])]
        examples.append(Example(marker.group("name"), marker.group("verdict"), body, i + 1))
    return examples


def run(argv, cwd, env=None):
    return subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MAN_PAGE, encoding="utf-8") as f:
            cls.source = f.read()
        cls.examples = read_examples(cls.source)
        cls.pages = [e for e in cls.examples if e.verdict != "not a page"]
        cls.work = winlib.prepare_dir()
        for example in cls.pages:
            path = os.path.join(cls.work, example.name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(("\n".join(example.lines) + "\n").encode("latin-1"))
        bin_dir = os.path.join(cls.work, "fake-bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "wget"), "w") as f:
            f.write(FAKE_WGET)
        os.chmod(os.path.join(bin_dir, "wget"), 0o755)
        cls.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_groff_formats_it_without_a_warning(self):
        for device in ("utf8", "ascii"):
            with self.subTest(device=device):
                done = subprocess.run(["groff", "-man", "-t", "-ww", "-T" + device, MAN_PAGE],
                                      capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
                self.assertIn(b"vek - the line-tagged page markup", done.stdout)

    def test_every_record_kind_has_an_example(self):
        first_bytes = {line[:1] for e in self.pages for line in e.lines}
        self.assertEqual(TAGS - first_bytes, set())
        names = [e.name for e in self.pages]
        self.assertEqual(len(names), len(set(names)), "two examples saved under one name")

    def test_each_example_gets_from_nuva_check_what_the_text_says(self):
        self.assertTrue(self.pages)
        for example in self.pages:
            with self.subTest(example=example):
                done = run([winlib.program("nuva-check"), example.name], self.work, self.env)
                out = done.stdout.decode("latin-1")
                if example.verdict == "clean":
                    self.assertEqual((done.returncode, out, done.stderr), (0, "", b""))
                    continue
                self.assertTrue(example.verdict.startswith("warning "), example.verdict)
                expected = example.verdict[len("warning "):]
                findings = out.splitlines()
                self.assertEqual((done.returncode, len(findings)), (1, 1), out)
                self.assertTrue(findings[0].startswith(example.name + ":"), findings[0])
                self.assertIn(": warning: ", findings[0])
                self.assertIn(expected, findings[0])

    def test_each_example_is_drawn_by_nuva_shot(self):
        for example in self.pages:
            with self.subTest(example=example):
                out = os.path.join(self.work, "shot.png")
                if os.path.exists(out):
                    os.remove(out)
                done = run([winlib.program("nuva-shot"), example.name, out], self.work, self.env)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                image = pictures.read_png(out)
                self.assertEqual((image.width, image.height), (495, 430))


class Extraction(unittest.TestCase):
    """The extractor itself, on a small source: a block without a marker
    and an escape it does not know must stop the check, not slip by."""

    def test_a_block_without_a_marker_fails(self):
        with self.assertRaises(AssertionError):
            read_examples('.PP\n.EX\n$text\n.EE\n')

    def test_an_unknown_escape_fails(self):
        with self.assertRaises(AssertionError):
            read_examples('.\\" example a.vek: clean\n.EX\n$\\fBbold\n.EE\n')

    def test_escapes_give_the_bytes_a_page_holds(self):
        examples = read_examples('.\\" example a.vek: warning some text\n.EX\n'
                                 '\\(ti5>x\n\\(ha\\-a>b\\(aq\\e\n\\&.\n.EE\n')
        self.assertEqual(len(examples), 1)
        self.assertEqual((examples[0].name, examples[0].verdict), ("a.vek", "warning some text"))
        self.assertEqual(examples[0].lines, ["~5>x", "^-a>b'\\", "."])


if __name__ == "__main__":
    winlib.finish(unittest.main(exit=False, verbosity=2).result)
