"""What Set home and downloads may write: Set home on an empty location
(Back from the first page) keeps the home and says so in the window; with
no folder NUVA can use, a download and Set home are refused in the window,
saying why, and nothing is written where NUVA was started."""
import os

import pictures
import test_window_folder as folder
import winlib

BACK, HOME, SET_HOME = (18, 400), (50, 400), (80, 400)


class SetHomeOnAnEmptyLocation(winlib.ProgramTest):
    def test_home_is_kept_in_the_window_and_in_the_settings(self):
        pages = folder.HOME_PAGES
        home = winlib.shot(self.workdir(pages), ["home.vek"])
        work = self.workdir(pages, ini="home.vek")
        settings = os.path.join(work, "SYS", "VEK.INI")
        r = self.start(cwd=work)
        folder.own_window(r)
        r.wait_screen(pictures.matches(home), timeout=10, what="the home page")
        # The first page has nothing to go back to: Back empties the page
        # and the address bar.
        r.click(*BACK)
        blank = r.wait_screen(lambda image: pictures.differences(image, home, limit=1),
                              timeout=10, what="the empty location")
        # Drawn whole once two screenshots in a row agree: on a busy machine
        # the first one can be taken while the page is still being cleared.
        shots = [blank]

        def steady():
            shots.append(r.screenshot())
            return shots[-1] if shots[-1].rgb == shots[-2].rgb else None
        blank = winlib.wait_until(steady, 10, "the empty location drawn")
        r.click(*SET_HOME)
        r.wait_screen(folder.notice_over(blank), timeout=10, what="a notice under the empty page")
        with open(settings, "rb") as f:
            self.assertEqual(f.read(), b"home.vek\r\n")
        r.click(*HOME)
        r.wait_screen(pictures.matches(home), timeout=10, what="Home going to the old home")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)

        # And the next start opens the home, not a blank page.
        again = self.start(cwd=work)
        folder.own_window(again)
        again.wait_screen(pictures.matches(home), timeout=10, what="the home page again")
        self.assertEqual(os.listdir(os.path.join(work, "SYS")).count("VEK.INI"), 1)


class LongSavedName(winlib.ProgramTest):
    """A download saved under a long name with ".1" added: its message keeps
    the name's end, in the small letters, and draws nothing outside its
    band, so the page window's frame stays whole."""

    def test_saved_as_shows_the_names_end_within_the_band(self):
        name = "release-archive-of-the-project-" * 2 + "2026.tar.gz"
        server = folder.Server({name: "the archive\n"})
        self.addCleanup(server.stop)
        pages = {"home.vek": "^Get the archive>%s\n" % server.url(name), name: "mine\n"}
        page = self.shot_of(pages, "home.vek")
        # "Saved as '...end'" as 78 small letters: black on grey, drawn by
        # nuva-shot on a page's first row, which the window shows one pixel
        # lower and eight to the right.
        text = "Saved as '..." + (name + ".1")[-64:] + "'"
        self.assertEqual(len(text), 78)
        letters = self.shot_of({"home.vek": "#0\n:7\n$%s\n" % text}, "home.vek")
        band = (2, 320, 482, 343)

        def saved_as(image):
            x1, y1, x2, y2 = band
            outside = [(0, 0, 494, y1 - 1), (0, y2 + 1, 494, 429), (0, y1, x1 - 1, y2),
                       (x2 + 1, y1, 494, y2)]
            if any(pictures.differences(image, page, region=box, limit=1) for box in outside):
                return False
            return all(image.pixel(10 + x, 321 + y) == letters.pixel(2 + x, y)
                       for y in range(8) for x in range(6 * len(text)))
        r = self.start_on_home(pages)
        r.click(20, 3)
        r.wait_screen(saved_as, timeout=10, what="Saved as and the name's end, the frame whole")
        with open(os.path.join(r.cwd, name + ".1")) as f:
            self.assertEqual(f.read(), "the archive\n")


class NoFolderToSaveIn(folder.InstalledNuva):
    """The installed nuva, started in an empty folder, with a file where its
    own folder would be made."""

    fresh = folder.BrokenFolder.fresh
    run_broken = folder.BrokenFolder.run_broken

    def test_download_and_set_home_are_refused(self):
        blocked = os.path.join(self.fresh(), "blocked")
        with open(blocked, "w") as f:
            f.write("a file where a folder would be made")
        server = folder.Server({"file.txt": "a file to download\n"})
        self.addCleanup(server.stop)
        pages = self.fresh()
        with open(os.path.join(pages, "links.vek"), "w") as f:
            f.write("$a page with a download\n|\n^get the file>%s\n" % server.url("file.txt"))

        def download_and_set_home(r, problem_page, shot):
            location = os.path.join(pages, "links.vek")
            r.click(*folder.ADDRESS_BAR)
            r.key(*["BackSpace"] * len(problem_page))
            r.type_text(location)
            r.click(*folder.GO, hold=0.1)
            links = r.wait_screen(pictures.matches(shot(location)), timeout=10,
                                  what="the page with a download link")
            r.click(8, 12)
            r.wait_screen(folder.notice_over(links), timeout=10, what="the download refused")
            # Go draws the page again, without the notice.
            r.click(*folder.GO, hold=0.1)
            r.wait_screen(pictures.matches(links), timeout=10, what="the page drawn again")
            r.click(*SET_HOME)
            r.wait_screen(folder.notice_over(links), timeout=10, what="Set home refused")
        # run_broken checks that nothing was written where nuva was started.
        text = self.run_broken(blocked, blocked, download_and_set_home)
        self.assertIn("neither a home page nor a download can be saved", text)
        with open(blocked) as f:
            self.assertEqual(f.read(), "a file where a folder would be made")
        self.assertEqual(os.listdir(pages), ["links.vek"])


if __name__ == "__main__":
    winlib.main()
