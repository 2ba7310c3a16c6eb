"""nuva-check as its users run it: on a terminal, where a long check shows
how far it has come, and with its output going to a file or a pipe, where
nothing but the findings appears; over a whole site; and asking loopback
servers about remote targets."""
import http.server
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import winlib

CHECK = winlib.program("nuva-check")


def run_on_terminal(argv, cwd, timeout=300):
    """Runs argv with standard error on a terminal of its own and standard
    output on a pipe; returns (stdout, what the terminal showed, status)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=slave)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            if proc.poll() is not None:
                break
            continue
        try:
            block = os.read(master, 65536)
        except OSError:  # the last writer has gone
            break
        if not block:
            break
        shown += block
    os.close(master)
    out = proc.stdout.read()
    status = proc.wait(timeout=max(1, deadline - time.monotonic()))
    return out, shown, status


# Its page is laid out on one thread for seconds, which ThreadSanitizer
# makes minutes and has nothing to look at in; the plain run checks it.
@unittest.skipIf(os.environ.get("NUVA_UNDER_THREAD_SANITIZER"),
                 "one thread for minutes under ThreadSanitizer")
class LongCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="nuva-check-test-")
        # Three million line breaks, a window to draw every 16 of them,
        # which takes this checker several seconds, and then a fault, so
        # that there is a finding to print.
        with open(os.path.join(cls.dir, "large.vek"), "wb") as f:
            f.write(b"|\n" * 3000000 + b"f1\n")
        cls.lines = 3000001

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_progress_on_a_terminal_only(self):
        started = time.monotonic()
        out, shown, status = run_on_terminal([CHECK, "large.vek"], self.dir)
        took = time.monotonic() - started
        finding = b"large.vek:%d:1: warning: 'f' is not a tag" % self.lines
        self.assertTrue(out.startswith(finding), out[:200])
        self.assertEqual(status, 1)
        self.assertGreater(took, 2, "the page is too small to show progress on this machine")
        self.assertIn(b"nuva-check: large.vek: ", shown)
        self.assertIn(b"% laid out", shown)
        # The progress line is rubbed out at the end.
        self.assertTrue(shown.endswith(b"\r\x1b[K"), shown[-80:])

        piped = subprocess.run([CHECK, "large.vek"], cwd=self.dir, capture_output=True,
                               timeout=300)
        self.assertEqual(piped.stdout, out)
        self.assertEqual(piped.stderr, b"")


class Answering(http.server.BaseHTTPRequestHandler):
    """A server where /here and /frag (a fragment saved as UTF-8) exist,
    /asleep never answers (until the test ends) and everything else is not
    found; it counts the requests for each path."""
    asked = {}
    ended = threading.Event()
    BODIES = {"/here": b"ok", "/frag": "Nouvelles du caf\u00e9\n".encode()}

    def do_HEAD(self):
        Answering.asked[self.path] = Answering.asked.get(self.path, 0) + 1
        if self.path == "/asleep":
            Answering.ended.wait(60)
            return None
        body = self.BODIES.get(self.path)
        self.send_response(200 if body else 404)
        self.send_header("Content-Length", str(len(body or b"")))
        self.end_headers()
        return body

    def do_GET(self):
        body = self.do_HEAD()
        if body:
            self.wfile.write(body)

    def log_message(self, *args):
        pass


class RemoteTargets(unittest.TestCase):
    def setUp(self):
        Answering.asked = {}
        Answering.ended.clear()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Answering)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        # Accepts connections and never answers them.
        self.silent = socket.socket()
        self.silent.bind(("127.0.0.1", 0))
        self.silent.listen(16)
        self.dir = tempfile.mkdtemp(prefix="nuva-check-test-")
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)

    def tearDown(self):
        Answering.ended.set()
        self.server.shutdown()
        self.server.server_close()
        self.silent.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def check(self, *args):
        env = dict(os.environ, TMPDIR=self.tmp)
        started = time.monotonic()
        done = subprocess.run([CHECK] + list(args), cwd=self.dir, env=env, capture_output=True,
                              timeout=120)
        return done, time.monotonic() - started

    def test_each_target_once_with_wget_reason_and_bounded(self):
        port, silent = self.server.server_address[1], self.silent.getsockname()[1]
        here = "http://127.0.0.1:%d/here" % port
        gone = "http://127.0.0.1:%d/gone" % port
        never = "http://127.0.0.1:%d/never" % silent
        refused = "http://127.0.0.1:1/x"
        with open(os.path.join(self.dir, "page.vek"), "w") as f:
            f.write("_a>%s\n_b>%s\n\"%s\n^c>%s\n~9>%s\n[f>%s\n|\n" %
                    (here, gone, never, gone, refused, here))
        done, took = self.check("--remote", "page.vek")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, b"")
        self.assertEqual(done.stdout.decode().splitlines(), [
            'page.vek:2:4: warning: "%s" cannot be had: not found (404 Not Found)' % gone,
            'page.vek:3:2: warning: "%s" cannot be had: no answer' % never,
            'page.vek:4:4: warning: "%s" cannot be had: not found (404 Not Found)' % gone,
            'page.vek:5:4: warning: "%s" cannot be had: cannot connect (Connection refused)' % refused,
        ])
        # Each distinct target once, though two lines name each.
        self.assertEqual(Answering.asked, {"/here": 1, "/gone": 1})
        # The silent server is given up on after the transfers' read time-out,
        # while the others are asked at the same time.
        self.assertLess(took, 40)
        # Nothing is left anywhere: not beside the page, not in TMPDIR.
        self.assertEqual(sorted(os.listdir(self.dir)), ["page.vek", "tmp"])
        self.assertEqual(os.listdir(self.tmp), [])

    def test_one_silent_path_leaves_the_others_of_its_server_asked(self):
        port = self.server.server_address[1]
        # Targets are asked in the order of their locations: the silent one
        # first.
        silent, gone = ("http://127.0.0.1:%d/%s" % (port, path) for path in ("asleep", "gone"))
        with open(os.path.join(self.dir, "page.vek"), "w") as f:
            f.write("_s>%s\n_h>http://127.0.0.1:%d/here\n_g>%s\n|\n" % (silent, port, gone))
        done, _ = self.check("--remote", "page.vek")
        self.assertEqual(done.stdout.decode().splitlines(), [
            'page.vek:1:4: warning: "%s" cannot be had: no answer' % silent,
            'page.vek:3:4: warning: "%s" cannot be had: not found (404 Not Found)' % gone,
        ])
        self.assertEqual(Answering.asked, {"/asleep": 1, "/here": 1, "/gone": 1})

    def test_a_server_that_never_answers_is_asked_within_a_bound(self):
        # Accepts every connection, counts it and keeps it open unanswered.
        accepted = []

        def hold():
            while True:
                try:
                    accepted.append(self.silent.accept()[0])
                except OSError:  # closed at the end of the test
                    return

        threading.Thread(target=hold, daemon=True).start()
        port, silent = self.server.server_address[1], self.silent.getsockname()[1]
        lines = ["_%d>http://127.0.0.1:%d/p%d.vek" % (i, silent, i) for i in range(1000)]
        lines += ["_r%d>http://127.0.0.1:1/r%d" % (i, i) for i in range(3)]
        lines += ["_g>http://127.0.0.1:%d/gone" % port, "_h>http://127.0.0.1:%d/here" % port]
        with open(os.path.join(self.dir, "page.vek"), "w") as f:
            f.write("\n".join(lines) + "\n|\n")
        done, took = self.check("--remote", "page.vek")
        for sock in accepted:
            sock.close()
        found = [l for l in done.stdout.decode().splitlines() if "cannot be had" in l]
        reasons = {}
        for line in found:
            host = line.split('"http://127.0.0.1:')[1].split("/")[0]
            reasons.setdefault(host, set()).add(line.split("cannot be had: ")[1])
        # Every target of the refused server with the reason its first gave;
        # the silent one's asked, or not asked once it had long said nothing.
        self.assertEqual(len(found), 1000 + 3 + 1, done.stdout[-300:])
        self.assertEqual(reasons[str(silent)], {
            "no answer", "no answer (its server answered nothing for 15 s, so it was not asked)"})
        self.assertEqual(reasons["1"], {"cannot connect (Connection refused)"})
        self.assertEqual(reasons[str(port)], {"not found (404 Not Found)"})
        self.assertEqual(Answering.asked, {"/here": 1, "/gone": 1})
        # Asked once alone, then 8 at a time while the bound lasts: a few
        # rounds, not 1,000 asks.
        self.assertGreater(len(accepted), 1)
        self.assertLessEqual(len(accepted), 1 + 8 * 2)
        self.assertLess(took, 30)

    def test_a_fragment_is_fetched_and_its_text_checked(self):
        port = self.server.server_address[1]
        with open(os.path.join(self.dir, "page.vek"), "w") as f:
            f.write('"http://127.0.0.1:%d/frag\n|\n' % port)
        done, _ = self.check("--remote", "page.vek")
        self.assertEqual(done.stdout.decode(),
                         'page.vek:1:2: warning: the fragment\'s first line, which the include '
                         'shows as text, is saved as UTF-8: "\u00e9" (bytes C3 A9); the '
                         "browser's font is code page 437, one byte a character, so the reader "
                         'sees "\u251c\u2310" for "\u00e9"; save the fragment as code page 437\n')
        self.assertEqual(done.returncode, 1)
        self.assertEqual(os.listdir(self.tmp), [])
        # Without the option it is read as the empty file an unreachable
        # one leaves, and never asked for.
        Answering.asked = {}
        done, _ = self.check("page.vek")
        self.assertEqual((done.returncode, done.stdout), (0, b""))
        self.assertEqual(Answering.asked, {})

    def test_without_the_option_nothing_is_asked(self):
        port = self.server.server_address[1]
        with open(os.path.join(self.dir, "page.vek"), "w") as f:
            f.write("_b>http://127.0.0.1:%d/gone\n|\n" % port)
        done, _ = self.check("page.vek")
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))


class WholeSite(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nuva-check-test-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_every_page_below_in_a_stable_order_with_a_count(self):
        self.write("site/b.vek", "f1\n")
        self.write("site/a.vek", "$clean\n_next>site/b.vek\n|\n")
        self.write("site/sub/c.vek", " $x\n_up>../a.vek\n")
        self.write("site/notes.txt", "f1\n")
        self.write("site/sub/z.vek.bak", "f1\n")
        done = subprocess.run([CHECK, "site"], cwd=self.dir, capture_output=True, timeout=60)
        lines = done.stdout.decode().splitlines()
        self.assertEqual([l.split(":")[0] for l in lines],
                         ["site/b.vek", "site/sub/c.vek", "site/sub/c.vek"])
        self.assertIn("site/sub/c.vek:2:5: warning: the link's target \"../a.vek\" names no file",
                      lines[2])
        self.assertIn("write \"site/a.vek\"", lines[2])
        self.assertEqual(done.stderr, b"nuva-check: 3 pages, 3 findings\n")
        self.assertEqual(done.returncode, 1)
        # Checked from inside the site, with it as the browser's folder.
        inside = subprocess.run([CHECK, "--root", "..", "."], cwd=os.path.join(self.dir, "site"),
                                capture_output=True, timeout=60)
        self.assertEqual(inside.stderr, b"nuva-check: 3 pages, 3 findings\n")

    def test_pages_named_in_upper_case_are_checked(self):
        self.write("site/INDEX.VEK", "f1\n")
        self.write("site/Notes.Vek", " $x\n")
        done = subprocess.run([CHECK, "site"], cwd=self.dir, capture_output=True, timeout=60)
        self.assertEqual([l.split(":")[0] for l in done.stdout.decode().splitlines()],
                         ["site/INDEX.VEK", "site/Notes.Vek"])
        self.assertEqual(done.stderr, b"nuva-check: 2 pages, 2 findings\n")

    def test_a_folder_is_counted_on_a_terminal(self):
        for n in range(40):
            self.write("site/p%02d.vek" % n, "$clean\n|\n" if n != 7 else "f1\n")
        out, shown, status = run_on_terminal([CHECK, "site"], self.dir, timeout=120)
        self.assertIn(b"nuva-check: 0 of 40 pages checked", shown)
        # The count is rubbed out before the end's count, and the findings
        # (on their own pipe here) are the findings alone.
        self.assertTrue(shown.endswith(b"\r\x1b[Knuva-check: 40 pages, 1 finding\r\n"), shown)
        self.assertEqual(out.decode().split(":")[0], "site/p07.vek")
        self.assertEqual(status, 1)

    def test_the_count_comes_last_in_one_pipe(self):
        # An editor or a log that takes both streams in one pipe reads the
        # findings first and the count after them, as a terminal shows them.
        self.write("site/a.vek", "f1\n")
        self.write("site/b.vek", " $x\n")
        done = subprocess.run([CHECK, "site", "site/missing.vek"], cwd=self.dir,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual(done.stdout.decode().splitlines()[1:], [
            "site/b.vek:1:1: warning: the line starts with a blank, so the browser ignores it; "
            "the tag must be the line's very first character",
            "nuva-check: site/missing.vek: cannot read: No such file or directory",
            "nuva-check: 3 pages, 2 findings",
        ])

    def test_a_clean_site_and_an_empty_folder(self):
        self.write("site/a.vek", "$clean\n|\n")
        os.makedirs(os.path.join(self.dir, "empty"))
        done = subprocess.run([CHECK, "site", "empty"], cwd=self.dir, capture_output=True,
                              timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b""))
        self.assertEqual(done.stderr, b"nuva-check: 1 page, 0 findings\n")


class SiteAsServed(unittest.TestCase):
    """A small site in a folder of its own with SYS/, as an author keeps it:
    checked from its parent and its sub-folder, as it will be published,
    and fetched from a loopback server."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="nuva-check-test-")
        site = {
            "good/index.vek": "$Home\n|\n_About>about.vek\n_Intro>docs/intro.vek\n"
                              "_Far>http://127.0.0.1:1/x\n|\n",
            "good/about.vek": "$About\n|\n_Home>index.vek\n|\n",
            "good/docs/intro.vek": "$Intro\n|\n_Home>index.vek\n_Next>docs/next.vek\n|\n",
            "good/docs/next.vek": "$Next\n|\n_Back>next.vek\n_Gone>gone.vek\n|\n",
        }
        for name, text in site.items():
            path = os.path.join(self.dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        os.makedirs(os.path.join(self.dir, "good", "SYS"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def check(self, args, cwd="."):
        return subprocess.run([CHECK] + args, cwd=os.path.join(self.dir, cwd),
                              capture_output=True, timeout=60)

    def test_the_folder_that_holds_sys_is_the_root(self):
        # Only docs/next.vek is wrong: its links are written from its own
        # folder. The advice works from the site's root, wherever it is run.
        wrong = [':3:7: warning: the link\'s target "next.vek" names no file in the folder '
                 'the browser runs in (%s); it is there beside the page, and locations are read '
                 'from the folder the browser runs in: write "docs/next.vek"',
                 ':4:7: warning: the link\'s target "gone.vek" names no file in the folder '
                 'the browser runs in (%s)']
        for cwd, args, page, root in [
            (".", ["good"], "good/docs/next.vek", "good"),
            (".", ["good/docs/next.vek", "good/about.vek"], "good/docs/next.vek", "good"),
            ("good/docs", ["."], "./next.vek", ".."),
            ("good", ["docs/next.vek", "index.vek"], "docs/next.vek", "the current folder"),
        ]:
            with self.subTest(cwd=cwd, args=args):
                done = self.check(args, cwd)
                self.assertEqual(done.stdout.decode().splitlines(),
                                 [page + line % root for line in wrong])
                told = b"nuva-check: locations are read from %s, the folder that holds SYS/ " \
                    b"(where the browser runs)\n" % root.encode()
                if root == "the current folder":
                    self.assertNotIn(b"locations are read", done.stderr)
                else:
                    self.assertEqual(done.stderr.count(told), 1, done.stderr)
        # --root still decides, and is not announced.
        done = self.check(["--root", ".", "good/about.vek"])
        self.assertIn(b'"index.vek" names no file in the folder the browser runs in (.)',
                      done.stdout)
        self.assertEqual(done.stderr, b"")

    def test_published_at_gives_every_local_location_its_http_one(self):
        done = self.check(["--published-at", "http://example.org/site", "good/index.vek",
                           "good/docs/next.vek"])
        self.assertEqual(done.stdout.decode().splitlines(), [
            'good/index.vek:3:8: warning: the link\'s target "about.vek" is a path on the '
            'reader\'s machine once the page is served from http://example.org/site/, as the '
            'browser uses locations exactly as written: write '
            '"http://example.org/site/about.vek"',
            'good/index.vek:4:8: warning: the link\'s target "docs/intro.vek" is a path on the '
            'reader\'s machine once the page is served from http://example.org/site/, as the '
            'browser uses locations exactly as written: write '
            '"http://example.org/site/docs/intro.vek"',
            'good/index.vek:5:6: warning: the link\'s target "http://127.0.0.1:1/x" names this '
            'machine (a loopback address, as a preview uses): a reader\'s NUVA asks their own '
            'machine for it; give its location under http://example.org/site/',
            'good/docs/next.vek:3:7: warning: the link\'s target "next.vek" is a path on the '
            'reader\'s machine once the page is served from http://example.org/site/, as the '
            'browser uses locations exactly as written: write '
            '"http://example.org/site/docs/next.vek"',
            'good/docs/next.vek:4:7: warning: the link\'s target "gone.vek" is a path on the '
            'reader\'s machine once the page is served from http://example.org/site/, as the '
            'browser uses locations exactly as written; it names no file of the site in good: '
            'give the file\'s http:// location',
        ])
        self.assertEqual(done.returncode, 1)
        # A site written for its server is clean.
        with open(os.path.join(self.dir, "good", "about.vek"), "w") as f:
            f.write("$About\n|\n_Home>http://example.org/site/index.vek\n|\n")
        done = self.check(["--published-at", "http://example.org/site/", "good/about.vek"])
        self.assertEqual((done.returncode, done.stdout), (0, b""))

    def test_published_locations_are_checked_offline_as_the_files_served(self):
        with open(os.path.join(self.dir, "good", "about.vek"), "w") as f:
            f.write("$About\n|\n_Home>http://example.org/site/index.vek\n"
                    "_Intro>http://example.org/site/docs/Intro.vek\n"
                    "_Gone>http://example.org/site/gone.vek\n|\n")
        done = self.check(["--published-at", "http://example.org/site/", "good/about.vek"])
        self.assertEqual(done.stdout.decode().splitlines(), [
            'good/about.vek:4:8: warning: the link\'s target '
            '"http://example.org/site/docs/Intro.vek" is served from "docs/Intro.vek", which '
            'names no file of the site in good; names are case-sensitive: did you mean '
            '"docs/intro.vek"?',
            'good/about.vek:5:7: warning: the link\'s target "http://example.org/site/gone.vek" '
            'is served from "gone.vek", which names no file of the site in good',
        ])
        self.assertEqual(done.returncode, 1)

    def test_a_served_page_is_fetched_and_checked_under_its_location(self):
        folder = os.path.join(self.dir, "good")

        class Site(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            base = "http://127.0.0.1:%d/" % server.server_address[1]
            env = dict(os.environ, TMPDIR=self.dir)
            done = subprocess.run([CHECK, base + "docs/intro.vek", base + "gone.vek"],
                                  cwd=self.dir, env=env, capture_output=True, timeout=60)
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(done.stdout.decode().splitlines(), [
            base + 'docs/intro.vek:3:7: warning: the link\'s target "index.vek" is a path on '
            'the reader\'s machine: the browser uses locations exactly as written, also in a '
            'served page; if the file is beside the page on its server, write "%sdocs/index.vek"'
            % base,
            base + 'docs/intro.vek:4:7: warning: the link\'s target "docs/next.vek" is a path on '
            'the reader\'s machine: the browser uses locations exactly as written, also in a '
            'served page; if the file is beside the page on its server, write '
            '"%sdocs/docs/next.vek"' % base,
        ])
        self.assertEqual(done.stderr.decode(),
                         "nuva-check: %sgone.vek: cannot fetch: not found (404 File not found)\n"
                         % base)
        self.assertEqual(done.returncode, 1)
        # Nothing of the fetch is left behind.
        self.assertEqual(sorted(os.listdir(self.dir)), ["good"])


def main():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    winlib.finish(result)


if __name__ == "__main__":
    main()
