"""The window draws a local page again when its file changes on disk, at the
row the reader scrolled to, as nuva-shot draws that row: saved in place,
renamed over (as most editors save), deleted (an empty page, as a missing
file shows) and back again."""
import os

import pictures
import winlib

def page(title, rows=150):
    return "\n".join(["#14", "$" + title, "|"]
                     + ["#%d\n$%s, row %d\n|" % (1 + n % 15, title, n) for n in range(rows)]) + "\n"


ROW = 32  # two steps down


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


if __name__ == "__main__":
    winlib.main()
