"""Bookmarks and history in the real window, driven by keys alone: Ctrl+D
adds the page on screen to bookmarks.vek once, Ctrl+B shows it and Enter on
a bookmark opens its page; every page opened goes into history.vek, newest
first, at most 1,000, which Ctrl+H shows; a NUVA killed while it writes
leaves the old history whole; a read-only folder gets a notice and no file.
nuva-check finds nothing in either page."""
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import pictures
import test_window_folder as folder
import winlib

PAGES = {"home.vek": "$the home page\n|\n_page a>a.vek\n",
         "a.vek": "#10\n$page a\n",
         "b.vek": "#12\n$page b\n",
         "c.vek": "#14\n$page c\n"}
HEADING = b"#14\r\n$History: the pages you opened, newest first\r\n#15\r\n||\r\n"


def targets(path):
    """The targets of the link records in the file, in order."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    return [line.rstrip("\r").split(">", 1)[-1] for line in lines if line.startswith("_")]


def history_of(locations):
    """A history file holding `locations`, newest first, as NUVA writes it."""
    text = HEADING
    for location in locations:
        text += b"$2026-12-13 17:21  \r\n_%s>%s\r\n|\r\n" % (location.encode(), location.encode())
    return text


def nuva_check(work, *pages):
    done = subprocess.run([winlib.program("nuva-check")] + list(pages), cwd=work,
                          capture_output=True, timeout=60)
    return done.returncode, (done.stdout + done.stderr).decode(errors="replace")


class InOwnFolder(winlib.ProgramTest):
    """NUVA in the reader's own folder: $XDG_DATA_HOME/nuva, home.vek its home."""

    def own_folder(self, history=None):
        data = tempfile.mkdtemp(prefix="nuva-data-")
        self._dirs.append(data)
        work = os.path.join(data, "nuva")
        shutil.move(self.workdir(PAGES, ini="home.vek"), work)
        if history is not None:
            with open(os.path.join(work, "history.vek"), "wb") as f:
                f.write(history)
            # Pages that stand, so that nuva-check looks at the page alone.
            for location in targets(os.path.join(work, "history.vek")):
                with open(os.path.join(work, location), "a") as f:
                    f.write("$an older page\n")
        return data, work

    def start_own(self, data, work):
        r = self.start(cwd=work, env={"XDG_DATA_HOME": data})
        folder.own_window(r)
        return r

    def go_to(self, r, work, location):
        """Ctrl+L, the location, Enter; returns the page as drawn."""
        r.key("ctrl+l")
        r.type_text(location)
        r.key("Return")
        return r.wait_screen(pictures.matches(winlib.shot(work, [location])), timeout=10,
                             what="page " + location)

    def test_ctrl_d_bookmarks_once_and_ctrl_b_shows_the_bookmark_enter_opens(self):
        data, work = self.own_folder()
        bookmarks = os.path.join(work, "bookmarks.vek")
        r = self.start_own(data, work)
        r.wait_screen(pictures.matches(winlib.shot(work, ["home.vek"])), timeout=10,
                      what="the home page")
        self.assertFalse(os.path.exists(bookmarks), "nothing is written before Ctrl+D")
        a = self.go_to(r, work, "a.vek")
        r.key("ctrl+d")
        first = r.wait_screen(folder.notice_over(a), timeout=10, what="the notice Bookmarked")
        self.assertEqual(targets(bookmarks), ["a.vek"])
        # The second press says something else over the same page, and adds nothing.
        r.key("ctrl+d")
        r.wait_screen(lambda image: image.rgb != first.rgb and folder.notice_over(a)(image),
                      timeout=10, what="the notice Already bookmarked")
        self.assertEqual(targets(bookmarks), ["a.vek"])
        self.go_to(r, work, "b.vek")
        r.key("ctrl+b")
        r.wait_screen(pictures.matches(winlib.shot(work, ["bookmarks.vek"])), timeout=10,
                      what="the bookmarks page")
        self.assertEqual(nuva_check(work, "bookmarks.vek"), (0, ""))
        # The reader's own edit shows as any page's does.
        with open(bookmarks, "ab") as f:
            f.write(b"_page c>c.vek\r\n")
        r.wait_screen(pictures.matches(winlib.shot(work, ["bookmarks.vek"])), timeout=10,
                      what="the bookmarks page as edited")
        r.key("Tab", "Return")
        r.wait_screen(pictures.matches(a), timeout=10, what="page a from its bookmark")

    def test_ctrl_h_lists_the_pages_opened_newest_first_and_keeps_a_thousand(self):
        older = ["old%d.vek" % n for n in range(998)]
        data, work = self.own_folder(history_of(older))
        history = os.path.join(work, "history.vek")
        r = self.start_own(data, work)
        r.wait_screen(pictures.matches(winlib.shot(work, ["home.vek"])), timeout=10,
                      what="the home page")
        for location in ("a.vek", "b.vek", "c.vek"):
            self.go_to(r, work, location)
        newest = ["c.vek", "b.vek", "a.vek", "home.vek"]
        winlib.wait_until(lambda: targets(history)[:4] == newest, 10,
                          "the three pages and home in the history")
        r.key("ctrl+h")
        r.wait_screen(pictures.matches(winlib.shot(work, ["history.vek"])), timeout=10,
                      what="the history page, newest first")
        # The history page itself is not kept, and the oldest two went.
        self.assertEqual(targets(history), newest + older[:996])
        with open(history, "rb") as f:
            self.assertRegex(f.read().decode(), r"\$\d{4}-\d\d-\d\d \d\d:\d\d  \r\n_c\.vek>c\.vek")
        self.assertEqual(nuva_check(work, "history.vek"), (0, ""))

    def test_killed_while_it_writes_the_history_leaves_the_old_file_whole(self):
        older = ["old%d.vek" % n for n in range(1000)]
        data, work = self.own_folder(history_of(older))
        history = os.path.join(work, "history.vek")
        r = self.start_own(data, work)
        winlib.wait_until(lambda: targets(history)[0] == "home.vek", 10, "home in the history")
        self.go_to(r, work, "a.vek")
        winlib.wait_until(lambda: targets(history)[0] == "a.vek", 10, "a in the history")
        # Back and forth between two pages, a press every 25 ms: each page
        # opened is written once the window waits again, and the kill comes
        # as soon as one write has landed, while the next ones go on.
        written = os.stat(history).st_mtime_ns
        keys = subprocess.Popen(["xdotool", "key", "--delay", "25"] + ["alt+Left"] * 40,
                                env=self.xvfb.env)
        self.addCleanup(keys.wait)
        winlib.wait_until(lambda: os.stat(history).st_mtime_ns != written, 10,
                          "a write of the history", interval=0.001)
        os.kill(r.pid, signal.SIGKILL)
        r.proc.wait()
        with open(history, "rb") as f:
            text = f.read()
        self.assertTrue(text.startswith(HEADING), text[:200])
        self.assertTrue(text.endswith(b"\r\n|\r\n"), text[-200:])
        kept = targets(history)
        self.assertEqual(len(kept), 1000)
        # The pages opened, newest first, then the oldest that are left, in order.
        left = len(kept) - kept.index("old0.vek")
        self.assertEqual(kept[-left:], older[:left])
        self.assertEqual(set(kept[:-left]), {"a.vek", "home.vek"})


class SiteFolder(winlib.ProgramTest):
    def test_pages_opened_outside_the_readers_own_folder_are_not_kept(self):
        work, tmp = self.workdir(PAGES, ini="home.vek"), tempfile.mkdtemp(prefix="nuva-tmp-")
        self._dirs.append(tmp)
        r = self.start(cwd=work, env={"XDG_DATA_HOME": self.workdir(), "TMPDIR": tmp})
        folder.own_window(r)
        r.wait_screen(pictures.matches(winlib.shot(work, ["home.vek"])), timeout=10,
                      what="the home page")
        r.key("Tab", "Return")
        r.wait_screen(pictures.matches(winlib.shot(work, ["a.vek"])), timeout=10, what="page a")
        # Ctrl+H, after the pages before it would have been written, shows
        # NUVA's own page saying why there is no history.
        r.key("ctrl+h")
        pages = winlib.wait_until(lambda: glob.glob(os.path.join(tmp, "nuva-private-*",
                                                                 "history.vek")), 10,
                                  "the page saying why there is no history")
        r.wait_screen(pictures.matches(winlib.shot(self.workdir(), [pages[0]])), timeout=10,
                      what="the page saying why there is no history")
        with open(pages[0]) as f:
            self.assertIn("only in your own NUVA folder", f.read())
        self.assertEqual(nuva_check(os.path.dirname(pages[0]), "history.vek"), (0, ""))
        written = {"history.vek", "bookmarks.vek"} & set(os.listdir(work))
        self.assertEqual(written, set())


class ReadOnlyFolder(winlib.ProgramTest):
    def test_ctrl_d_gives_a_notice_and_nothing_is_written(self):
        data = tempfile.mkdtemp(prefix="nuva-data-")
        tmp = tempfile.mkdtemp(prefix="nuva-tmp-")
        self._dirs += [tmp, data]
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", data],
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            self.skipTest("cannot mount a tmpfs: %s" % done.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", data], capture_output=True, timeout=30)
        work = os.path.join(data, "nuva")
        shutil.copytree(self.workdir(PAGES, ini="home.vek"), work)
        subprocess.run(["mount", "-o", "remount,ro", data], check=True, timeout=30)
        before = sorted(os.listdir(work))
        logs = tempfile.mkdtemp(prefix="nuva-logs-")
        self._dirs.append(logs)
        r = winlib.Running(self.xvfb, [winlib.program("nuva")], work,
                           env={"XDG_DATA_HOME": data, "TMPDIR": tmp}, logs=logs)
        self._running.append(r)
        folder.own_window(r)
        expected = winlib.shot(work, ["home.vek"], out=os.path.join(logs, "home.png"))
        home = r.wait_screen(pictures.matches(expected), timeout=10,
                             what="the home page")
        r.key("ctrl+d")
        r.wait_screen(pictures.notice_over(home, "Not bookmarked:", "its folder is read-only"),
                      timeout=10, what="the notice Not bookmarked, and why")
        # Ctrl+B then shows NUVA's own page saying how to add one.
        r.key("ctrl+b")
        pages = winlib.wait_until(
            lambda: glob.glob(os.path.join(tmp, "nuva-private-*", "bookmarks.vek")), 10,
            "the page saying how to add a bookmark")
        r.wait_screen(pictures.matches(winlib.shot(self.workdir(), [pages[0]])), timeout=10,
                      what="the page saying how to add a bookmark")
        with open(pages[0]) as f:
            self.assertIn("Ctrl+D", f.read())
        self.assertEqual(nuva_check(os.path.dirname(pages[0]), "bookmarks.vek"), (0, ""))
        self.assertEqual(sorted(os.listdir(work)), before)


if __name__ == "__main__":
    winlib.main()
