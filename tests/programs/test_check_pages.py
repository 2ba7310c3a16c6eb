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
        finding = b"large.vek:%d: warning: 'f' is not a tag" % self.lines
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
    """A server where /here exists and everything else is not found; it
    counts the requests for each path."""
    asked = {}

    def do_HEAD(self):
        Answering.asked[self.path] = Answering.asked.get(self.path, 0) + 1
        found = self.path == "/here"
        self.send_response(200 if found else 404)
        self.send_header("Content-Length", "2" if found else "0")
        self.end_headers()
        return found

    def do_GET(self):
        if self.do_HEAD():
            self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


class RemoteTargets(unittest.TestCase):
    def setUp(self):
        Answering.asked = {}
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
            'page.vek:2: warning: "%s" cannot be had: not found (404 Not Found)' % gone,
            'page.vek:3: warning: "%s" cannot be had: no answer' % never,
            'page.vek:4: warning: "%s" cannot be had: not found (404 Not Found)' % gone,
            'page.vek:5: warning: "%s" cannot be had: cannot connect (Connection refused)' % refused,
        ])
        # Each distinct target once, though two lines name each.
        self.assertEqual(Answering.asked, {"/here": 1, "/gone": 1})
        # The silent server is given up on after the transfers' read time-out,
        # while the others are asked at the same time.
        self.assertLess(took, 40)
        # Nothing is left anywhere: not beside the page, not in TMPDIR.
        self.assertEqual(sorted(os.listdir(self.dir)), ["page.vek", "tmp"])
        self.assertEqual(os.listdir(self.tmp), [])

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
        self.assertIn("site/sub/c.vek:2: warning: the link's target \"../a.vek\" names no file",
                      lines[2])
        self.assertIn("write \"site/a.vek\"", lines[2])
        self.assertEqual(done.stderr, b"nuva-check: 3 pages, 3 findings\n")
        self.assertEqual(done.returncode, 1)
        # Checked from inside the site, with it as the browser's folder.
        inside = subprocess.run([CHECK, "--root", "..", "."], cwd=os.path.join(self.dir, "site"),
                                capture_output=True, timeout=60)
        self.assertEqual(inside.stderr, b"nuva-check: 3 pages, 3 findings\n")

    def test_a_clean_site_and_an_empty_folder(self):
        self.write("site/a.vek", "$clean\n|\n")
        os.makedirs(os.path.join(self.dir, "empty"))
        done = subprocess.run([CHECK, "site", "empty"], cwd=self.dir, capture_output=True,
                              timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b""))
        self.assertEqual(done.stderr, b"nuva-check: 1 page, 0 findings\n")


def main():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
