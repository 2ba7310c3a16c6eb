"""nuva-shot on odd input and output: the picture written into a FIFO, a
device or standard output without replacing them; pages that cannot be
read and transfers that fail drawn as the browser shows them, with a
warning that names what failed and why and exit status 0; and the browser
itself on a page that is a FIFO."""
import fcntl
import http.server
import os
import shutil
import socket
import stat
import subprocess
import threading
import unittest

import pictures
import winlib

PAGE = "#14\n$A page with a rule\n|\n=\n#\n$and some text.\n"
# wget's messages in their own words, whatever the machine's language, and
# straight from the loopback server, never through a proxy.
ENV = dict({k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")},
           LC_ALL="C", LANGUAGE="")


def run_shot(work, *args, stdout=subprocess.PIPE):
    return subprocess.run([winlib.program("nuva-shot")] + list(args), cwd=work, env=ENV,
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=30)


def warnings(done):
    return done.stderr.decode(errors="replace").splitlines()


class Output(unittest.TestCase):
    """The same bytes whatever OUT is; only a regular file is replaced."""

    def setUp(self):
        self.work = winlib.prepare_dir({"page.vek": PAGE})
        self.addCleanup(shutil.rmtree, self.work, True)
        done = run_shot(self.work, "page.vek", "file.png")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(os.path.join(self.work, "file.png"), "rb") as f:
            self.picture = f.read()

    def test_standard_output(self):
        done = run_shot(self.work, "page.vek", "-")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, self.picture)
        self.assertFalse(os.path.exists(os.path.join(self.work, "-")))

    def test_fifo_gets_the_picture_and_stays(self):
        fifo = os.path.join(self.work, "out.fifo")
        os.mkfifo(fifo)
        # A reader that would wait for ever if the FIFO were replaced is
        # stopped by the time-out and the test fails instead.
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
        self.addCleanup(reader.kill)
        done = run_shot(self.work, "page.vek", fifo)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        try:
            received, _ = reader.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("nothing came through the FIFO")
        self.assertEqual(received, self.picture)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO was replaced")
        self.assertEqual(sorted(os.listdir(self.work)), ["SYS", "file.png", "out.fifo", "page.vek"])

    def test_devices_are_written_in_place(self):
        full = self.full_device()
        before = os.lstat(full)
        done = run_shot(self.work, "page.vek", full)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(warnings(done), ["nuva-shot: cannot write %s: No space left on device" % full])
        after = os.lstat(full)
        self.assertTrue(stat.S_ISCHR(after.st_mode), "the device was replaced")
        self.assertEqual((after.st_ino, after.st_rdev), (before.st_ino, before.st_rdev))
        # No copy was left beside it. As a user the folder is the machine's
        # /dev, so only names made from the device's own are looked at.
        name = os.path.basename(full)
        beside = [n for n in os.listdir(os.path.dirname(full)) if n.startswith(name)]
        self.assertEqual(beside, [name])
        done = run_shot(self.work, "page.vek", "/dev/null")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertTrue(stat.S_ISCHR(os.lstat("/dev/null").st_mode))

    def full_device(self):
        """A device that refuses every write. As root, a copy of /dev/full
        made in a folder of the test's own, so that a program that renames
        over its output cannot replace the machine's; otherwise /dev/full
        itself, whose folder only root may change."""
        if os.geteuid() != 0:
            return "/dev/full"
        folder = os.path.join(self.work, "dev")
        os.mkdir(folder)
        path = os.path.join(folder, "full")
        try:
            os.mknod(path, 0o666 | stat.S_IFCHR, os.lstat("/dev/full").st_rdev)
        except OSError as e:
            self.skipTest("cannot make a device node here: %s" % e)
        return path

    def test_a_reader_that_goes_away_is_a_failure_not_a_silent_end(self):
        # The reading end is closed before the program starts, so no write
        # can ever land.
        gone, out = os.pipe()
        os.close(gone)
        try:
            done = run_shot(self.work, "page.vek", "-", stdout=out)
        finally:
            os.close(out)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, b"nuva-shot: cannot write standard output: Broken pipe\n")

    def test_the_copy_a_killed_writer_left_is_removed_by_the_next_one(self):
        # Beside the target: the temporary copy a nuva-shot killed outright
        # while writing leaves, which nobody holds any more; the one a
        # running nuva-shot holds; and files of the user's own.
        dead, live = "out.png.0123abcd", "out.png.89abcdef"
        users = ["out.png.bak", "out.png.0123abcz", "out.png.0123abc"]
        for name in [dead, live] + users:
            with open(os.path.join(self.work, name), "wb") as f:
                f.write(self.picture[:100])
        holder = open(os.path.join(self.work, live), "rb")
        self.addCleanup(holder.close)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        done = run_shot(self.work, "page.vek", "out.png")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open(os.path.join(self.work, "out.png"), "rb") as f:
            self.assertEqual(f.read(), self.picture)
        self.assertEqual(sorted(n for n in os.listdir(self.work) if n.startswith("out.png.")),
                         sorted([live] + users))


# 70 MB of page, over the 64 MiB a page may have: a text record, then line
# breaks.
BIG_PAGE = (b"$A big page\n" + b"|" * 70000000)[:70000000]


class Handler(http.server.BaseHTTPRequestHandler):
    """/page.vek and /fragment.txt whole, /big.vek the big page, /missing a
    404, /cut announces 100,000 bytes and closes after a few."""

    def do_GET(self):
        bodies = {"/page.vek": b"$A fetched page\n", "/fragment.txt": b"fetched fragment\n",
                  "/big.vek": BIG_PAGE}
        if self.path in bodies:
            self.answer(200, bodies[self.path], len(bodies[self.path]))
        elif self.path == "/cut":
            self.answer(200, b"what arrived\n", 100000)
        else:
            self.answer(404, b"", 0)

    def answer(self, code, body, length):
        self.send_response(code)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class UnreadableInput(unittest.TestCase):
    """What the browser would show, one warning a failure, status 0."""

    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.addClassCleanup(cls.server.server_close)
        cls.addClassCleanup(cls.server.shutdown)
        cls.remote = "http://127.0.0.1:%d" % cls.server.server_address[1]
        # A port nothing listens on: bound, never listening.
        cls.closed = socket.socket()
        cls.closed.bind(("127.0.0.1", 0))
        cls.addClassCleanup(cls.closed.close)
        cls.refused = "http://127.0.0.1:%d/page.vek" % cls.closed.getsockname()[1]

    def setUp(self):
        self.work = winlib.prepare_dir({"empty.vek": ""})
        self.addCleanup(shutil.rmtree, self.work, True)
        self.tmp = os.path.join(self.work, "tmp")
        os.mkdir(self.tmp)
        self.sys_files = sorted(os.listdir(os.path.join(self.work, "SYS")))

    def shot(self, location, pages=None, env=None):
        """The picture and the warnings for `location`, with `pages` written
        first; nothing may be left in the temporary folder, nor anything of
        nuva-shot's own (a lock, fetched pages) in the folder's SYS/, which
        an author publishing a site would otherwise find there."""
        for name, text in (pages or {}).items():
            with open(os.path.join(self.work, name), "w") as f:
                f.write(text)
        out = os.path.join(self.work, "out.png")
        done = subprocess.run([winlib.program("nuva-shot"), location, out], cwd=self.work,
                              env=dict(ENV, TMPDIR=self.tmp, **(env or {})), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, "SYS"))), self.sys_files)
        return pictures.read_png(out), warnings(done)

    def expect_one_warning(self, lines, *parts):
        self.assertEqual(len(lines), 1, lines)
        for part in parts:
            self.assertIn(part, lines[0])

    def test_local_pages_that_cannot_be_read_show_empty(self):
        os.mkdir(os.path.join(self.work, "folder.vek"))
        os.mkfifo(os.path.join(self.work, "fifo.vek"))
        os.symlink("/dev/zero", os.path.join(self.work, "device.vek"))
        cases = (
            ("missing.vek", "No such file or directory"),
            ("folder.vek", "Is a directory"),
            # Opened for reading, a FIFO would wait for a writer for ever.
            ("fifo.vek", "FIFO"),
            ("device.vek", "Not a regular file"),
        )
        for location, reason in cases:
            with self.subTest(location=location):
                picture, lines = self.shot(location)
                self.expect_one_warning(lines, "nuva-shot: cannot read page %s: " % location, reason)
                # The browser shows such a page as it shows an empty one.
                path = os.path.join(self.work, location)
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                elif os.path.lexists(path):
                    os.remove(path)
                expected, lines = self.shot(location, {location: ""})
                self.assertEqual(lines, [])
                pictures.assert_same(picture, expected, label="unreadable-page")

    def test_failed_transfers_show_what_arrived(self):
        fragments = ["%s/fragment.txt" % self.remote, "%s/missing" % self.remote,
                     "%s/cut" % self.remote, self.refused]
        page = "$Fragments:\n|\n" + "".join('"%s\n|\n' % f for f in fragments)
        picture, lines = self.shot("page.vek", {"page.vek": page})
        reasons = [(fragments[1], "not found (404 Not Found)"),
                   (fragments[2], "cut short (Connection closed at byte 13)"),
                   (fragments[3], "cannot connect (Connection refused)")]
        self.assertEqual(len(lines), len(reasons), lines)
        for line, (location, reason) in zip(lines, reasons):
            self.assertTrue(line.startswith("nuva-shot: cannot fetch fragment %s: " % location), line)
            self.assertIn(reason, line)
        # Each fragment shows its file's first line: what arrived, or nothing.
        shown = "$Fragments:\n|\n$fetched fragment\n|\n$\n|\n$what arrived\n|\n$\n|\n"
        expected, lines = self.shot("page.vek", {"page.vek": shown})
        self.assertEqual(lines, [])
        pictures.assert_same(picture, expected, label="failed-fragments")

    def test_failed_page_fetches(self):
        cases = (
            ("%s/missing" % self.remote, "not found (404 Not Found)"),
            ("%s/cut" % self.remote, "cut short (Connection closed at byte 13)"),
            (self.refused, "cannot connect (Connection refused)"),
        )
        for location, reason in cases:
            with self.subTest(location=location):
                _, lines = self.shot(location)
                self.expect_one_warning(lines, "nuva-shot: cannot fetch page %s: " % location, reason)
        _, lines = self.shot("%s/page.vek" % self.remote)
        self.assertEqual(lines, [])

    def test_a_page_over_the_size_bound_is_drawn_cut_there(self):
        location = "%s/big.vek" % self.remote
        picture, lines = self.shot(location)
        # The bound's doing, not the disk's: what arrived is drawn.
        self.assertEqual(lines, ["nuva-shot: cannot fetch page %s: cut short (stopped at 64 MiB)"
                                 % location])
        expected, lines = self.shot("cut.vek", {"cut.vek": BIG_PAGE[:64 << 20].decode()})
        self.assertEqual(lines, [])
        # The same page window; the address bars show their locations.
        pictures.assert_same(picture, expected, region=(0, 0, 494, 383),
                             label="page-over-the-bound")

    def test_without_wget(self):
        location = "%s/page.vek" % self.remote
        empty_path = os.path.join(self.work, "no-programs")
        os.mkdir(empty_path)
        _, lines = self.shot(location, env={"PATH": empty_path})
        self.assertEqual(lines, ["nuva-shot: cannot fetch page %s: wget could not be started" % location])


class InASitesSubFolder(unittest.TestCase):
    """Run in a sub-folder of a site, nuva-shot draws from the folder above
    that holds SYS/, as nuva and nuva-check read it."""

    def setUp(self):
        self.site = winlib.prepare_dir({
            "blog/post.vek": "$A post\n|\n_Next>blog/next.vek\n|\n",
            "blog/next.vek": "$Next\n|\n",
        })
        self.addCleanup(shutil.rmtree, self.site, True)
        self.blog = os.path.join(self.site, "blog")

    def test_a_page_and_a_remote_location_from_a_sub_folder(self):
        done = run_shot(self.blog, "post.vek", "post.png")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(pictures.read_png(os.path.join(self.blog, "post.png")).width, 495)
        from_root = run_shot(self.site, "blog/post.vek", "-")
        with open(os.path.join(self.blog, "post.png"), "rb") as f:
            self.assertEqual(f.read(), from_root.stdout)
        done = run_shot(self.blog, "--text", "post.vek", "-")
        self.assertIn(b'"Next" -> "blog/next.vek"', done.stdout)
        # A location that is no file: the font still comes from the site.
        done = run_shot(self.blog, "http://127.0.0.1:1/x.vek", "refused.png")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.blog, "refused.png")))
        self.assertEqual(sorted(os.listdir(self.site)), ["SYS", "blog"])

    def test_the_hint_names_the_site_never_a_nested_folder(self):
        os.remove(os.path.join(self.site, "SYS", "FONT.DAT"))
        done = run_shot(self.blog, "post.vek", "post.png")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"SYS/FONT.DAT in %s is missing" % self.site.encode(), done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.blog, "SYS")))


class SlotFilesLeftInSys(unittest.TestCase):
    def test_an_include_without_a_location_shows_what_the_window_would(self):
        # An earlier NUVA here left a fragment in the first slot; the window
        # shows it for an include without a location, and so does the shot.
        work = winlib.prepare_dir({"page.vek": "\"\n|\n\"http://127.0.0.1:1/f\n|\n",
                                   "SYS/VEKT01.VEK": "Left by an earlier NUVA\n",
                                   "SYS/VEKT02.VEK": "Second slot\n"})
        self.addCleanup(shutil.rmtree, work, True)
        before = {n: os.stat(os.path.join(work, "SYS", n)).st_mtime_ns
                  for n in os.listdir(os.path.join(work, "SYS"))}
        done = run_shot(work, "--text", "page.vek", "-")
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = done.stdout.decode().split("\n")
        # The fetch that fails then empties that slot's copy, never SYS/'s.
        self.assertEqual(rows[:2], ["Left by an earlier NUVA", ""])
        after = {n: os.stat(os.path.join(work, "SYS", n)).st_mtime_ns
                 for n in os.listdir(os.path.join(work, "SYS"))}
        self.assertEqual(after, before)
        with open(os.path.join(work, "SYS", "VEKT02.VEK")) as f:
            self.assertEqual(f.read(), "Second slot\n")


class BrowserOnAFifo(winlib.ProgramTest):
    def test_a_fifo_home_page_shows_empty_and_the_window_works(self):
        work = self.workdir({"page.vek": PAGE}, ini="fifo.vek")
        os.mkfifo(os.path.join(work, "fifo.vek"))
        expected = winlib.shot(work, ("fifo.vek",), out=os.path.join(work, "fifo.png"))
        r = self.start((), work)
        r.wait_window()
        # The page is shown as an empty one is, with a notice over it that
        # says why, in nuva-shot's words.
        r.wait_screen(pictures.notice_over(expected, "Cannot open: Is a FIFO, not a file", "fifo.vek"),
                      timeout=5, what="the FIFO shown as an empty page, with the reason over it")
        r.hold_key("Escape", 0.1)
        self.assertEqual(r.wait_exit(5), 0, "Escape did not end the program")


if __name__ == "__main__":
    winlib.main()
