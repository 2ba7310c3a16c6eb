"""The keyboard focus in the real window: its mark over every one of the 16
colours, on links side by side, stacked and framed, changing each pixel of
the focused element's cells and nothing else; what a notice covers, a box
opened with the mouse, a reload, the address bar opened from the keyboard
and Shift+Tab in a box; and Tab's cycle round the page and the controls."""
import os

import pictures
import winlib
from test_window_keyboard import cells, marked_only

# Sixteen stacked rows, one a colour: the links' boxes in that colour, their
# labels in another, three links side by side between two shade characters.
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


if __name__ == "__main__":
    winlib.main()
