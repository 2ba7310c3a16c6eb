"""Around the NUVA folder: two windows started in one folder each show
their own pages and fragments; a set home that cannot be saved keeps the
old home and says so in the window; a NUVA folder that cannot be used is
explained by a page in the window, drawn with the installed font and icons,
and nothing is written through a SYS link."""
import contextlib
import functools
import glob
import http.server
import os
import shutil
import subprocess
import tempfile
import threading

import pictures
import winlib
from test_install import install_tree


def notice_over(page):
    """A check that a notice stands where the download message does, in
    black letters on its band, with `page` unchanged above it."""
    def check(image):
        page_above = not pictures.differences(image, page, region=(0, 0, 494, 311), limit=1)
        band = image.pixel(5, 330) == pictures.PALETTE[7]
        text = any(image.pixel(x, y) == pictures.PALETTE[0]
                   for x in range(10, 170) for y in range(322, 338))
        return page_above and band and text
    return check

class Server:
    """Serves `pages` ({path: text}) on the loopback, from a thread."""

    def __init__(self, pages):
        self.root = tempfile.mkdtemp(prefix="nuva-site-")
        for name, text in pages.items():
            with open(os.path.join(self.root, name), "w") as f:
                f.write(text)
        handler = functools.partial(Quiet, directory=self.root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], name)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.root, ignore_errors=True)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def long_page(letter, fragment_url):
    """60 rows naming `letter`, with a fragment on the first row and on a
    row that only a scroll brings into the window."""
    lines = []
    for row in range(60):
        if row in (1, 20):
            lines.append('"' + fragment_url)
        else:
            lines.append("$%s page, row %d" % (letter * 3, row))
        lines.append("|")
    return "\n".join(lines) + "\n"


def own_window(r):
    """The window of `r`, found by its process, so that neither a second
    nuva nor one a test before has just ended is taken for it; focused."""
    def found():
        if not r.alive():
            raise AssertionError("nuva ended (%s): %s" % (r.proc.returncode, r.stderr()))
        # --all: every condition must hold, not any one of them.
        ids = r.xvfb.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(r.pid),
                          "--name", "^nuva$"], check=False).split()
        return int(ids[0]) if ids else None
    r.wid = winlib.wait_until(found, 10, "the window of nuva %d" % r.pid)
    r.xvfb.run(["xdotool", "windowfocus", "--sync", str(r.wid)], check=False)
    return r.wid


class TwoWindowsInOneFolder(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        self.server = Server({"fa.txt": "fragment of the first page\n",
                              "fb.txt": "fragment of the second page\n"})
        for letter, fragment in (("a", "fa.txt"), ("b", "fb.txt")):
            with open(os.path.join(self.server.root, letter + ".vek"), "w") as f:
                f.write(long_page(letter.upper(), self.server.url(fragment)))

    def tearDown(self):
        super().tearDown()
        self.server.stop()

    def start_in(self, work, home):
        with open(os.path.join(work, "SYS", "VEK.INI"), "w") as f:
            f.write(home + "\r\n")
        logs = tempfile.mkdtemp(prefix="nuva-logs-")
        self._dirs.append(logs)
        r = winlib.Running(self.xvfb, [winlib.program("nuva")], work, logs=logs)
        self._running.append(r)
        return r


    def place(self, r, x):
        # Two windows without a window manager open at one place.
        self.xvfb.run(["xdotool", "windowmove", "--sync", str(r.wid), str(x), "0"])
        self.xvfb.run(["xdotool", "windowfocus", "--sync", str(r.wid)], check=False)

    def expected(self, url, *options):
        return winlib.shot(self.workdir(), list(options) + [url],
                           out=os.path.join(self.workdir(), "expected.png"))

    def two_windows(self, a, b):
        """Two windows in one folder, side by side, on pages a and b."""
        work = self.workdir()
        first = self.start_in(work, a)
        own_window(first)
        self.place(first, 0)
        first.wait_screen(pictures.matches(self.expected(a)), timeout=10, what="the first page")
        second = self.start_in(work, b)
        own_window(second)
        self.place(second, 520)
        second.wait_screen(pictures.matches(self.expected(b)), timeout=10, what="the second page")
        return work, first, second

    def test_each_window_keeps_its_own_page_and_fragments(self):
        a, b = self.server.url("a.vek"), self.server.url("b.vek")
        work, first, second = self.two_windows(a, b)

        # nuva-shot in the same folder fetches into names of its own too.
        winlib.shot(work, [b], out=os.path.join(self.workdir(), "b.png"))

        # Scrolling reads the fetched page and fragments again: the first
        # window's, never what the second or nuva-shot fetched meanwhile.
        self.place(first, 0)
        first.key("Down")
        first.wait_screen(pictures.matches(self.expected(a, "--scroll", "16")), timeout=10,
                          what="the first page scrolled, with its own fragment")
        self.place(second, 520)
        second.key("Down")
        second.wait_screen(pictures.matches(self.expected(b, "--scroll", "16")), timeout=10,
                           what="the second page scrolled, with its own fragment")

        # The second window's files go when it ends; the first keeps the
        # usual names, as a lone window always has.
        second.hold_key("Escape")
        self.assertEqual(second.wait_exit(5), 0)
        sys_dir = os.path.join(work, "SYS")
        self.assertEqual(sorted(glob.glob(os.path.join(sys_dir, "VEKT0?-*"))), [])
        self.assertTrue(os.path.isfile(os.path.join(sys_dir, "VEKT00.VEK")))
        self.assertEqual(first.stderr() + second.stderr(), "")

    def test_files_of_a_killed_window_are_removed_by_a_later_start(self):
        a, b = self.server.url("a.vek"), self.server.url("b.vek")
        work, first, second = self.two_windows(a, b)
        left = sorted(glob.glob(os.path.join(work, "SYS", "VEKT0?-1.VEK")))
        self.assertEqual(len(left), 2, "the second window's page and fragment")
        second.kill()
        self.place(first, 0)
        first.hold_key("Escape")
        self.assertEqual(first.wait_exit(5), 0)
        self.assertTrue(all(os.path.exists(p) for p in left), "a kill leaves them")

        third = self.start_in(work, a)
        own_window(third)
        third.wait_screen(pictures.matches(self.expected(a)), timeout=10, what="the first page")
        self.assertEqual(sorted(glob.glob(os.path.join(work, "SYS", "VEKT0?-*"))), [])


@contextlib.contextmanager
def small_disk(test, path, what):
    """A 64 KiB tmpfs on `path` for the body of the `with`, unmounted after;
    the test is skipped, saying so, where mounting is refused."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path],
                          capture_output=True, timeout=30)
    if done.returncode != 0:
        test.skipTest("cannot mount a 64 KiB tmpfs for %s: %s" % (
            what, done.stderr.decode(errors="replace").strip() or "mount failed"))
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], capture_output=True, timeout=30)


def fill_up(folder):
    """Writes into `folder` until its disk is full."""
    f = open(os.path.join(folder, "filler"), "wb", buffering=0)
    try:
        while True:
            f.write(b"x" * 4096)
    except OSError:
        pass
    finally:
        try:
            f.close()
        except OSError:
            pass


ADDRESS_BAR, GO = (100, 424), (358, 424)

HOME_PAGES = {"home.vek": "$the home page\n|\n_another page>other.vek\n",
              "other.vek": "$another page\n"}


class SetHomeThatFails(winlib.ProgramTest):
    def run_case(self, work, break_it):
        home = winlib.shot(self.workdir(HOME_PAGES), ["home.vek"])
        other = winlib.shot(self.workdir(HOME_PAGES), ["other.vek"])
        r = self.start(cwd=work)
        own_window(r)
        r.wait_screen(pictures.matches(home), timeout=10, what="the home page")
        r.click(8, 12)
        r.wait_screen(pictures.matches(other), timeout=10, what="the other page")
        break_it()
        r.click(80, 400)

        r.wait_screen(notice_over(other), timeout=10, what="the page with a notice below")
        r.click(50, 400)
        r.wait_screen(pictures.matches(home), timeout=10, what="Home still going to the old home")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        leftovers = [n for n in os.listdir(os.path.join(work, "SYS")) if n.startswith("VEK.INI.")]
        self.assertEqual(leftovers, [])

    def test_settings_file_that_is_a_folder(self):
        work = self.workdir(HOME_PAGES, ini="home.vek")
        settings = os.path.join(work, "SYS", "VEK.INI")

        def make_it_a_folder():
            os.remove(settings)
            os.mkdir(settings)
        self.run_case(work, make_it_a_folder)
        self.assertTrue(os.path.isdir(settings))

    def test_full_disk(self):
        work = self.workdir(HOME_PAGES, ini="home.vek")
        sys_dir = os.path.join(work, "SYS")
        shutil.move(sys_dir, sys_dir + ".real")
        os.mkdir(sys_dir)
        with small_disk(self, sys_dir, "the full disk"):
            for name in os.listdir(sys_dir + ".real"):
                shutil.copy(os.path.join(sys_dir + ".real", name), sys_dir)
            self.run_case(work, lambda: fill_up(sys_dir))
            with open(os.path.join(sys_dir, "VEK.INI"), "rb") as f:
                self.assertEqual(f.read(), b"home.vek\r\n")


class InstalledNuva(winlib.ProgramTest):
    """Tests of the installed nuva: one install for the class, removed after."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.stage, cls.prefix = install_tree()
        cls.assets = os.path.join(cls.prefix, "share", "nuva")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)
        super().tearDownClass()


class BrokenFolder(InstalledNuva):
    """The installed nuva, started from the menu (in an empty folder) with a
    data folder it cannot use."""

    def fresh(self):
        path = tempfile.mkdtemp(prefix="nuva-fresh-")
        self._dirs.append(path)
        return path

    def run_broken(self, data_home, where, then=None):
        """Starts nuva with `data_home`; checks the page that explains, and
        the line on stderr, both naming `where`; runs then(r, page, shot)
        with the window, the page's location and a nuva-shot of a location
        drawn with the installed assets; returns the page's text."""
        start, tmp = self.fresh(), self.fresh()
        # What a killed nuva left in its private folder goes at this start.
        stale = os.path.join(tmp, "nuva-private-stale0")
        os.mkdir(stale, 0o700)
        open(os.path.join(stale, "problem.vek"), "w").close()
        r = winlib.Running(self.xvfb, [os.path.join(self.prefix, "bin", "nuva")], start,
                           env={"XDG_DATA_HOME": data_home, "HOME": self.fresh(), "TMPDIR": tmp},
                           logs=self.fresh())
        self._running.append(r)
        own_window(r)
        pages = glob.glob(os.path.join(tmp, "nuva-private-*", "problem.vek"))
        self.assertEqual(len(pages), 1, os.listdir(tmp))
        with open(pages[0]) as f:
            text = f.read()
        for part in ("What is wrong: ", "Where: " + where, "What to do: "):
            self.assertIn(part, text)
        # Drawn with the installed font and icons, as nuva-shot draws the page.
        drawer = self.fresh()
        shutil.copytree(os.path.join(self.assets, "SYS"), os.path.join(drawer, "SYS"))
        expected = winlib.shot(drawer, [pages[0]], out=os.path.join(self.fresh(), "e.png"),
                               nuva_shot=os.path.join(self.prefix, "bin", "nuva-shot"))
        r.wait_screen(pictures.matches(expected), timeout=10, what="the page saying what is wrong")
        if then:
            then(r, pages[0], lambda location: winlib.shot(
                drawer, [location], out=os.path.join(self.fresh(), "e.png"),
                nuva_shot=os.path.join(self.prefix, "bin", "nuva-shot")))
        message = r.stderr()
        self.assertTrue(message.startswith("nuva: "), message)
        self.assertEqual(message.count("\n"), 1, message)
        self.assertIn(where, message)
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        self.assertEqual(os.listdir(start), [], "nuva wrote where it was started")
        self.assertEqual(os.listdir(tmp), [], "its private folder goes when it ends")
        return text

    def test_a_file_where_the_folder_would_be(self):
        home = self.fresh()
        blocked = os.path.join(home, "blocked")
        with open(blocked, "w") as f:
            f.write("a file where a folder would be made")
        server = Server({"r.vek": "$a remote page\n"})
        self.addCleanup(server.stop)

        def open_a_remote_page(r, page, shot):
            # Its fetch files are private ones: remote pages still open.
            r.click(*ADDRESS_BAR)
            r.key(*["BackSpace"] * len(page))
            r.type_text(server.url("r.vek"))
            r.click(*GO, hold=0.1)
            r.wait_screen(pictures.matches(shot(server.url("r.vek"))), timeout=10,
                          what="the remote page typed in")
        text = self.run_broken(blocked, blocked, open_a_remote_page)
        self.assertIn("a file stands in the way", text)

    def test_a_data_folder_on_a_read_only_disk(self):
        with small_disk(self, self.fresh(), "the read-only folder") as disk:
            subprocess.run(["mount", "-o", "remount,ro", disk], check=True, timeout=30)
            text = self.run_broken(disk, os.path.join(disk, "nuva", "SYS"))
            self.assertIn("Read-only file system", text)

    def test_first_start_on_a_full_disk_then_with_room(self):
        with small_disk(self, self.fresh(), "the full disk") as disk:
            own = os.path.join(disk, "nuva")
            text = self.run_broken(disk, own)
            # The copy, or the settings after it, finds the disk full.
            self.assertIn("Free some space", text)
            settings = os.path.join(own, "SYS", "VEK.INI")
            self.assertFalse(os.path.exists(settings) and os.path.getsize(settings) == 0,
                             "an empty settings file would blank every later start")
            subprocess.run(["mount", "-o", "remount,size=4m", disk], check=True, timeout=30)
            r = winlib.Running(self.xvfb, [os.path.join(self.prefix, "bin", "nuva")], self.fresh(),
                               env={"XDG_DATA_HOME": disk, "HOME": self.fresh()},
                               logs=self.fresh())
            self._running.append(r)
            own_window(r)
            welcome = winlib.shot(own, ["welcome.vek"], out=os.path.join(self.fresh(), "w.png"),
                                  nuva_shot=os.path.join(self.prefix, "bin", "nuva-shot"))
            r.wait_screen(pictures.matches(welcome), timeout=10, what="the welcome page")
            with open(settings, "rb") as f:
                self.assertEqual(f.read(), b"welcome.vek\r\n")
            r.hold_key("Escape")
            self.assertEqual(r.wait_exit(5), 0)
            self.assertEqual(r.stderr(), "")

    def test_sys_a_link_is_never_written_through(self):
        data = self.fresh()
        elsewhere = os.path.join(self.fresh(), "elsewhere")
        for target_exists in (False, True):
            with self.subTest(target_exists=target_exists):
                own = os.path.join(data, "nuva")
                shutil.rmtree(own, ignore_errors=True)
                shutil.rmtree(elsewhere, ignore_errors=True)
                os.makedirs(own)
                if target_exists:
                    os.makedirs(elsewhere)
                os.symlink(elsewhere, os.path.join(own, "SYS"))
                text = self.run_broken(data, os.path.join(own, "SYS"))
                self.assertIn("SYS is a link to " + elsewhere, text)
                self.assertEqual(os.path.exists(elsewhere), target_exists)
                if target_exists:
                    self.assertEqual(os.listdir(elsewhere), [])
                self.assertEqual(sorted(os.listdir(own)), ["SYS"])

    def test_settings_file_that_is_a_folder(self):
        data = self.fresh()
        own = os.path.join(data, "nuva")
        shutil.copytree(self.assets, own)
        settings = os.path.join(own, "SYS", "VEK.INI")
        os.mkdir(settings)
        text = self.run_broken(data, settings)
        # The rest of the folder still serves: its welcome page is offered.
        self.assertIn("_Open the welcome page>welcome.vek", text)
        self.assertTrue(os.path.isdir(settings))


if __name__ == "__main__":
    winlib.main()
