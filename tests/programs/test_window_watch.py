"""The window draws a local page again when its file changes on disk, at the
row the reader scrolled to, as nuva-shot draws that row: saved in place,
renamed over (as most editors save), deleted (an empty page, as a missing
file shows) and back again; and however else the page's path comes to name
other content: its folder removed and made again as a site generator
rebuilds it, the folder or the file renamed away, the page reached through
a link to a file or to a folder whose target is saved or changed."""
import os
import shutil

import pictures
import winlib

def page(title, rows=150):
    return "\n".join(["#14", "$" + title, "|"]
                     + ["#%d\n$%s, row %d\n|" % (1 + n % 15, title, n) for n in range(rows)]) + "\n"


ROW = 32  # two steps down


def write(work, name, title, rows=150):
    path = os.path.join(work, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(page(title, rows).encode())


def save_in_place(name, title):
    def act(work):
        with open(os.path.join(work, name), "r+b") as f:
            f.truncate(0)
            f.write(page(title, rows=90).encode())
    return act


def rename_over(name, title):
    def act(work):
        write(work, name + ".new", title)
        os.replace(os.path.join(work, name + ".new"), os.path.join(work, name))
    return act


def rebuild(folder, name, title):
    """As a site generator: rm -rf out; mkdir out; write out/page.vek."""
    def act(work):
        shutil.rmtree(os.path.join(work, folder))
        os.mkdir(os.path.join(work, folder))
        write(work, name, title)
    return act


def rename(old, new):
    return lambda work: os.rename(os.path.join(work, old), os.path.join(work, new))


def relink(target, link):
    """Points the link elsewhere at once, as ln -sfn does."""
    def act(work):
        os.symlink(target, os.path.join(work, link + ".new"))
        os.replace(os.path.join(work, link + ".new"), os.path.join(work, link))
    return act


# Each way: the files (and links: name -> target) the reader starts with,
# the location of the page on screen, and the changes made one after
# another, each with what the window then shows: always the page its
# location names at that moment.
WAYS = [
    ("its folder rebuilt", {"out/page.vek": "First"}, {}, "out/page.vek", [
        (rebuild("out", "out/page.vek", "Rebuilt version"), "the rebuilt page"),
        (save_in_place("out/page.vek", "Saved version"), "the page saved in the new folder"),
        (rebuild("out", "out/page.vek", "Rebuilt again"), "the page rebuilt once more"),
    ]),
    ("its folder removed, made again later", {"out/page.vek": "First"}, {}, "out/page.vek", [
        (lambda work: shutil.rmtree(os.path.join(work, "out")), "an empty page: no folder"),
        (lambda work: os.mkdir(os.path.join(work, "out")), "an empty page: no file yet"),
        (lambda work: write(work, "out/page.vek", "Written later"), "the page written later"),
    ]),
    ("its folder renamed away", {"out/page.vek": "First"}, {}, "out/page.vek", [
        (rename("out", "old"), "an empty page: the folder is gone"),
        (lambda work: write(work, "old/page.vek", "Old folder's"), "still empty"),
        (lambda work: write(work, "out/page.vek", "New folder's"), "the new folder's page"),
    ]),
    ("the file renamed away", {"pages/page.vek": "First"}, {}, "pages/page.vek", [
        (rename("pages/page.vek", "pages/gone.vek"), "an empty page: the file is gone"),
        (rename("pages/gone.vek", "pages/page.vek"), "the page renamed back"),
    ]),
    ("a link to a file", {"pages/target.vek": "First", "other/page.vek": "Other"},
     {"link.vek": "pages/target.vek"}, "link.vek", [
        (save_in_place("pages/target.vek", "Target saved"), "the target saved in place"),
        (rename_over("pages/target.vek", "Target renamed"), "the target renamed over"),
        (relink("other/page.vek", "link.vek"), "the link's new target"),
        (save_in_place("other/page.vek", "New target saved"), "the new target saved"),
    ]),
    ("a link to a folder", {"real/page.vek": "First", "more/page.vek": "More"},
     {"site": "real"}, "site/page.vek", [
        (save_in_place("real/page.vek", "Target saved"), "the page saved in the linked folder"),
        (relink("more", "site"), "the page in the link's new folder"),
        (rename_over("more/page.vek", "More renamed"), "that page renamed over"),
    ]),
]


class WatchedPage(winlib.ProgramTest):
    def start_scrolled(self):
        work = self.workdir({"pages/watched.vek": page("First version")}, ini="pages/watched.vek")
        r = self.start((), work)
        r.wait_window()
        r.key("Down", "Down")
        self.expect(r, work, "the first version two steps down")
        return r, work

    def expect(self, r, work, what):
        """The window shows the page's file as it is now, at ROW."""
        expected = winlib.shot(work, ["--jump", str(ROW), "pages/watched.vek"])
        r.wait_screen(pictures.matches(expected), what=what)

    def test_saved_in_place(self):
        r, work = self.start_scrolled()
        path = os.path.join(work, "pages", "watched.vek")
        with open(path, "r+b") as f:
            f.truncate(0)
            f.write(page("Second version", rows=90).encode())
        self.expect(r, work, "the saved version at the same row")

    def test_renamed_over(self):
        r, work = self.start_scrolled()
        path = os.path.join(work, "pages", "watched.vek")
        with open(path + ".new", "wb") as f:
            f.write(page("Renamed version").encode())
        os.replace(path + ".new", path)
        self.expect(r, work, "the renamed version at the same row")

    def test_deleted_then_back(self):
        r, work = self.start_scrolled()
        path = os.path.join(work, "pages", "watched.vek")
        os.remove(path)
        self.expect(r, work, "an empty page while the file is gone")
        with open(path, "wb") as f:
            f.write(page("Restored version").encode())
        self.expect(r, work, "the restored version at the same row")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0, r.stderr())


class EveryWayThePathChanges(WatchedPage):
    def test_ways(self):
        for name, files, links, location, changes in WAYS:
            with self.subTest(way=name):
                work = self.workdir({}, ini=location)
                for path, title in files.items():
                    write(work, path, title + " version")
                for link, target in links.items():
                    os.symlink(target, os.path.join(work, link))
                r = self.start((), work)
                try:
                    r.wait_window()
                    r.key("Down", "Down")
                    self.expect_at(r, work, location, name + ": the first version two steps down")
                    for act, what in changes:
                        act(work)
                        self.expect_at(r, work, location, name + ": " + what)
                    r.hold_key("Escape")
                    self.assertEqual(r.wait_exit(5), 0, r.stderr())
                finally:
                    # The next way's window must be the only one.
                    r.close()

    def expect_at(self, r, work, location, what):
        expected = winlib.shot(work, ["--jump", str(ROW), location])
        r.wait_screen(pictures.matches(expected), what=what)


class TheFolderNuvaRunsIn(WatchedPage):
    """A site generator removes the whole folder NUVA runs in and makes it
    again, or a new one is moved in under its name: NUVA follows its folder
    by its path, as it follows the page's."""

    def test_the_whole_folder_rebuilt_then_another_moved_in(self):
        work = self.workdir({}, ini="page.vek")
        write(work, "page.vek", "First version")
        keep = self.workdir()  # the SYS folder the generator copies in
        r = self.start((), work)
        r.wait_window()
        r.key("Down", "Down")
        self.expect_in(r, work, ROW, "the first version two steps down")
        shutil.rmtree(work)
        shutil.copytree(os.path.join(keep, "SYS"), os.path.join(work, "SYS"))
        write(work, "page.vek", "Rebuilt version")
        self.expect_in(r, work, ROW, "the rebuilt folder's page at the same row")
        r.key("alt+Home")
        self.expect_in(r, work, 0, "the rebuilt folder's page opened from the top")
        swapped = work + ".new"
        shutil.copytree(os.path.join(keep, "SYS"), os.path.join(swapped, "SYS"))
        write(swapped, "page.vek", "Swapped version")
        os.rename(work, work + ".old")
        self._dirs.append(work + ".old")
        os.rename(swapped, work)
        self.expect_in(r, work, 0, "the page of the folder moved in")
        r.key("F5", "Down")
        self.expect_in(r, work, 16, "that page read again, one step down")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)

    def expect_in(self, r, work, row, what):
        expected = winlib.shot(work, ["--jump", str(row), "page.vek"],
                               out=os.path.join(self.workdir(), "expected.png"))
        r.wait_screen(pictures.matches(expected), what=what)


if __name__ == "__main__":
    winlib.main()
