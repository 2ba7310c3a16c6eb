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


# A link on row 0, a form with its field and Submit on row 2.
FORM = "_A link>a.vek\n||\n[>result.vek\n?q\n]\n||\n$The end.\n"
PAGES = {"home.vek": FORM, "a.vek": "$The first link's page.\n",
         "second.vek": "$The second page.\n"}


def save(path, text):
    """Writes the page whole at once, as an editor that renames its new file
    over the old one does: an emptied file read midway would show an empty
    page, where the focus has nothing to stay on."""
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


class FocusAndBoxes(winlib.ProgramTest):
    def test_a_box_opened_with_the_mouse_takes_the_mark_away_at_once(self):
        page = self.shot_of(PAGES, "home.vek")
        r = self.start_on_home(PAGES)
        r.key("Tab")
        link = cells(0, 0, 36)
        r.wait_screen(lambda image: marked_only(image, page, link), what="the link marked")
        r.click(20, 20)
        r.type_text("abc")
        # The box shows what was typed while the link shows unmarked.
        r.wait_screen(lambda image: not pictures.differences(image, page, link, limit=1)
                      and pictures.differences(image, page, (2, 15, 49, 23), limit=1),
                      what="the typing in the box, the link unmarked")

    def test_the_address_bar_from_the_keyboard_takes_the_tab_focus(self):
        r = self.start_on_home(PAGES)
        for keys in ("ctrl+l", "alt+d", "F6"):
            r.key(keys)
            r.type_text("second.vek")
            # Tab ends the typing, the focus on the bar; Tab goes on to Go.
            r.key("Tab", "Tab", "Return")
            r.wait_screen(pictures.matches(self.shot_of(PAGES, "second.vek")),
                          what="Go after %s, Tab, Tab" % keys)
            r.key("alt+Left")
            r.wait_screen(pictures.matches(self.shot_of(PAGES, "home.vek")), what="home again")

    def test_shift_tab_in_a_box_ends_the_edit_and_moves_the_focus_back(self):
        r = self.start_on_home(PAGES)
        r.key("Tab", "Tab", "Return")
        r.type_text("hi")
        r.key("shift+Tab", "Return")
        r.wait_screen(pictures.matches(self.shot_of(PAGES, "a.vek")),
                      what="the link before the field followed")

    def test_a_live_reload_keeps_the_focus_on_the_same_link_or_drops_it(self):
        two = "_First>a.vek\n|\n_Second>second.vek\n"
        pages = dict(PAGES, **{"home.vek": two})
        r = self.start_on_home(pages)
        r.key("Tab", "Tab")
        r.wait_screen(lambda image: marked_only(image, self.shot_of(pages, "home.vek"),
                                                cells(0, 1, 36)), what="the second link marked")
        home = os.path.join(r.cwd, "home.vek")
        # A line written above both: the mark follows the second link down
        # a row, where the first link now stands.
        inserted = "$A line written above.\n|\n" + two
        save(home, inserted)
        moved = self.shot_of(dict(pages, **{"home.vek": inserted}), "home.vek")
        r.wait_screen(lambda image: marked_only(image, moved, cells(0, 2, 36)),
                      what="the mark on the second link, a row lower")
        # The second link gone: so is the focus, and Enter does nothing
        # before the Down that follows it shows.
        alone = "$A line written above.\n|\n_First>a.vek\n" + "|\n" * 80
        save(home, alone)
        r.wait_screen(pictures.matches(self.shot_of(dict(pages, **{"home.vek": alone}), "home.vek")),
                      what="the page without the link, nothing marked")
        r.key("Return", "Down")
        r.wait_screen(pictures.matches(self.shot_of(dict(pages, **{"home.vek": alone}),
                                                    "--scroll", "16", "home.vek")),
                      what="one step down, on the same page")

    def test_a_form_on_the_pages_first_row_is_submitted_from_the_keyboard(self):
        pages = {"home.vek": "[find>results.vek\n$Name: \n?q\n$ \n]\n|\n",
                 "results.vek?q=abc": "$What the form sent.\n"}
        r = self.start_on_home(pages)
        r.key("Tab", "Return")
        r.type_text("abc")
        r.key("Return", "Tab", "Return")
        r.wait_screen(pictures.matches(self.shot_of(pages, "results.vek?q=abc")),
                      what="results.vek?q=abc")


class FocusAndNotice(winlib.ProgramTest):
    def test_what_a_notice_covers_is_out_of_the_focus_until_it_goes(self):
        # A download that fails on row 41 and a link on row 42, both under
        # the notice's band (rows 40 to 42), and a link on row 46 below it.
        pages = {"home.vek": "_Top>a.vek\n" + "|\n" * 41 + "^Fails>http://127.0.0.1:9/f.bin\n|\n"
                 "_Under>a.vek\n" + "|\n" * 4 + "_Below>second.vek\n",
                 "a.vek": "$The top link's page.\n", "second.vek": "$The page below.\n"}
        page = self.shot_of(pages, "home.vek")
        r = self.start_on_home(pages)
        r.key("Tab", "Tab", "Return")
        below = cells(0, 46, 30)

        def notice_and_below_marked(image):
            band_only_notice = all(image.pixel(x, y) in (pictures.PALETTE[0], pictures.PALETTE[7])
                                   for y in range(320, 344) for x in range(2, 483))
            has_text = any(image.pixel(x, 330) == pictures.PALETTE[0] for x in range(10, 200))
            rest = (0, 0, 494, 319), (0, 344, 494, 429)
            return (band_only_notice and has_text
                    and all(image.pixel(x, y) == marked(page.pixel(x, y), x, y)
                            for x1, y1, x2, y2 in rest
                            for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)))

        def marked(rgb, x, y):
            inside = below[0] <= x <= below[2] and below[1] <= y <= below[3]
            return pictures.PALETTE[15 - pictures.PALETTE.index(rgb)] if inside else rgb
        # The notice drops the focus; Tab from none: the top link, then the
        # one below the notice, not the one under it.
        r.key("Tab", "Tab")
        r.wait_screen(notice_and_below_marked, timeout=10,
                      what="the notice whole and the link below it marked")
        r.key("Return")
        r.wait_screen(pictures.matches(self.shot_of(pages, "second.vek")), what="the link below")


if __name__ == "__main__":
    winlib.main()
