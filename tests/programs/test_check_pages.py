"""nuva-check as its users run it: on a terminal, where a long check shows
how far it has come, and with its output going to a file or a pipe, where
nothing but the findings appears."""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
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


def main():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors)
    print("%d passed, %d failed" % (result.testsRun - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
