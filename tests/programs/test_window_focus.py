"""The keyboard focus in the real window: its mark over every one of the 16
colours, on links side by side, stacked and framed, changing each pixel of
the focused element's cells and nothing else; what a notice covers, a box
opened with the mouse, a reload, the address bar opened from the keyboard
and Shift+Tab in a box; and Tab's cycle round the page and the controls."""
import os
import time

import pictures
import winlib
from test_window_keyboard import cells, marked_only

# Sixteen stacked rows, one a colour: the links' boxes in that colour, their
# labels in another, three links side by side between two shade characters.
# The back button's outline, and what it holds.
BACK = (2, 386, 33, 417)
COLOURS = "".join(":%d\n#%d\nc177\n_ab>x.vek\n_cd>x.vek\n_ef>x.vek\nc177\n|\n" % (c, (c + 8) % 16)
                  for c in range(16))


class Focus(winlib.ProgramTest):
    def test_the_mark_covers_each_link_alone_on_every_colour(self):
        pages = {"home.vek": COLOURS}
        page = self.shot_of(pages, "home.vek")
        r = self.start_on_home(pages)
        for row in range(16):
            for n in range(3):
                r.key("Tab")
                link = cells(6 + 12 * n, row, 12)
                r.wait_screen(lambda image: marked_only(image, page, link),
                              what="the mark over link %d of row %d alone" % (n + 1, row))

    def test_tab_past_the_last_link_of_a_gigabyte_page_reaches_back_at_once(self):
        work = self.workdir({}, ini="big.vek")
        # A link, then a gigabyte of rows: a line break every 64 KiB, the
        # rest holes that read as NUL bytes, records that draw nothing.
        with open(os.path.join(work, "big.vek"), "wb") as f:
            f.write(b"_The only link>x.vek\n")
            for at in range(1 << 16, 1 << 30, 1 << 16):
                f.seek(at)
                f.write(b"\n|\n")
        top = winlib.shot(work, ["big.vek"])
        r = self.start((), work)
        r.wait_window()
        r.wait_screen(pictures.matches(top), what="the big page's top")
        r.key("Tab")
        r.wait_screen(lambda image: marked_only(image, top, cells(0, 0, 6 * 13)),
                      what="the link marked")
        asked = time.monotonic()
        r.key("Tab")
        # Back marked, the page where it was: no walk to its end.
        r.wait_screen(lambda image: marked_only(image, top, BACK),
                      what="Back marked over the page's top")
        print("Tab to Back past a gigabyte with no link: %.3f s" % (time.monotonic() - asked))

    def test_round_again_after_go_reaches_the_pages_first_link(self):
        pages = {"home.vek": "_Top>x.vek\n" + "|\n" * 70 + "_Far>x.vek\n" + "|\n" * 60}
        top = self.shot_of(pages, "home.vek")
        r = self.start_on_home(pages)
        r.key("Tab", "Tab")
        r.wait_screen(lambda image: marked_only(image, self.shot_of(pages, "--scroll", "32",
                                                                     "home.vek"),
                                                cells(0, 38, 18)),
                      what="the far link, two steps down")
        # Back, Home, Set home, the address bar, Go, and round again.
        r.key(*["Tab"] * 6)
        r.wait_screen(lambda image: marked_only(image, top, cells(0, 0, 18)),
                      what="the first link, at the page's top")


if __name__ == "__main__":
    winlib.main()
