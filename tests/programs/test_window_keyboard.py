"""Everything from the keyboard, in the real window with nothing but keys
after the start: Tab's focus and Enter, the browser keys (back, home, the
address bar, reload, the page keys), the entry box's Ctrl keys, the fixed
controls that take their own clicks whatever a page draws over them, and
an Escape that came to stop a page a moment late. Each screen is checked
against nuva-shot's picture of the same page."""
import os
import time
import unittest

import pictures
import winlib
from test_window_folder import Server

HOME = "\n".join([
    "_Second page>second.vek",  # window row 0, x 0
    "||",
    "[>result.vek",
    "?q",                       # row 2, x 0
    "]",                        # row 2, after the field
    "||",
    "$The end of home.",
]) + "\n"
SECOND = "#10\n$This is the second page.\n|\n=196\n"
RESULT = "#14\n$What the form sent.\n"
# Rows of text, so that the page continues below the window.
LONG = "".join("$Row %d of a long page\n|\n" % n for n in range(150))
# A link at the top and one on row 60, below the window.
TWO_LINKS = "_First>second.vek\n" + "|\n" * 60 + "_Below>second.vek\n" + "|\n" * 10
# A link on the window's last row whose label reaches across the
# scroll-down button (too long for the rest of row 46, it starts row 47 and
# is drawn there whole); the page goes on below.
OVER_SCROLL = "|\n" * 46 + "$x\n_" + "x" * 100 + ">second.vek\n" + "|\n" * 20 + "$below\n"
PAGES = {"home.vek": HOME, "second.vek": SECOND, "result.vek?q=hi": RESULT,
         "long.vek": LONG, "two.vek": TWO_LINKS, "over.vek": OVER_SCROLL}

SCROLL_DOWN = (489, 380)
EMPTY_SPOT = (300, 200)  # on the page, where none of these pages has anything


def cells(x, row, width):
    """The cells of a page element at cursor x, window row `row`, `width`
    pixels wide: where its focus mark lies."""
    left, top = x + 2, 8 * row
    return (left, top, left + width - 1, top + 7)


def opposite(rgb):
    """The colour the focus mark shows for `rgb`: its opposite in the palette."""
    return pictures.PALETTE[15 - pictures.PALETTE.index(rgb)]


def marked_only(actual, expected, region):
    """Every pixel inside `region` shows its opposite colour, and none
    outside it differs: the focus mark over an element's cells."""
    x1, y1, x2, y2 = region
    if any(actual.pixel(x, y) != opposite(expected.pixel(x, y))
           for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)):
        return False
    return same_outside(actual, expected, region)


def same_outside(actual, expected, region):
    """No pixel differs outside `region`."""
    x1, y1, x2, y2 = region
    w, h = expected.width, expected.height
    outside = [(0, 0, w - 1, max(y1, 0) - 1), (0, y2 + 1, w - 1, h - 1),
               (0, max(y1, 0), x1 - 1, y2), (x2 + 1, max(y1, 0), w - 1, y2)]
    return not any(pictures.differences(actual, expected, r, limit=1)
                   for r in outside if r[0] <= r[2] and r[1] <= r[3])


class KeyboardTest(winlib.ProgramTest):
    """NUVA started on home.vek in a folder of PAGES, driven by keys."""

    def setUp(self):
        super().setUp()
        self.work = self.workdir(PAGES, ini="home.vek")

    def shot(self, *args):
        return winlib.shot(self.workdir(PAGES, ini="home.vek"), args)

    def start_home(self):
        r = self.start((), self.work)
        r.wait_window()
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="the start page")
        return r

    def go_to(self, r, location, expected=None, keys="ctrl+l"):
        """Ctrl+L (or Alt+D, or F6), the location typed over the one
        marked, and Enter."""
        r.key(keys)
        r.type_text(location)
        r.key("Return")
        expected = expected or self.shot(location)
        return r.wait_screen(pictures.matches(expected), timeout=10, what=location)


class Keyboard(KeyboardTest):
    def test_tab_to_a_link_on_the_demo_and_enter_follows_it(self):
        demo = {}
        for name in ("home.vek", "text.vek"):
            with open(os.path.join(winlib.SOURCE_DIR, "demo", name), encoding="latin-1") as f:
                demo["demo/" + name] = f.read()
        self.work = self.workdir(demo, ini="demo/home.vek")
        r = self.start((), self.work)
        r.wait_window()
        home = winlib.shot(self.workdir(demo), ("demo/home.vek",))
        r.wait_screen(pictures.matches(home), what="the demo's home page")
        r.key("Tab", "Return")
        text = winlib.shot(self.workdir(demo), ("demo/text.vek",))
        r.wait_screen(pictures.matches(text), what="the first link's page")

    def test_form_filled_and_submitted_from_the_keyboard_then_alt_left(self):
        r = self.start_home()
        # The link, then the field: Enter opens it, Enter ends the typing
        # with the focus still on the field, Tab goes on to Submit.
        r.key("Tab", "Tab", "Return")
        r.type_text("hi")
        r.key("Return", "Tab", "Return")
        r.wait_screen(pictures.matches(self.shot("result.vek?q=hi")), what="the submitted page")
        r.key("alt+Left")
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="home again after Alt+Left")

    def test_the_mouse_back_button_goes_back(self):
        r = self.start_home()
        self.go_to(r, "second.vek")
        r.click(*EMPTY_SPOT, button=8)
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="home after the back button")

    def test_focus_mark_shows_over_the_link_and_a_click_takes_it_away(self):
        r = self.start_home()
        home = self.shot("home.vek")
        r.key("Tab")
        link = cells(0, 0, 6 * len("Second page"))
        r.wait_screen(lambda image: marked_only(image, home, link),
                      what="the mark over the first link and nothing else changed")
        r.click(*EMPTY_SPOT)
        r.wait_screen(pictures.matches(home), what="the page as it was, after a click")
        # With the focus gone, Enter does nothing. Tab after it is the proof
        # it was read (the queue keeps order): the mark comes over the home
        # page's first link only if Enter followed nothing.
        r.key("Return", "Tab")
        r.wait_screen(lambda image: marked_only(image, home, link),
                      what="the mark on the untouched home page after Enter and Tab")

    def test_tab_on_the_last_element_on_screen_scrolls_to_the_next(self):
        r = self.start_home()
        self.go_to(r, "two.vek", keys="alt+d")
        r.key("Tab", "Tab")
        scrolled = self.shot("--scroll", "16", "two.vek")
        # "Below" stands on page row 60: window row 44 after one step.
        r.wait_screen(lambda image: marked_only(image, scrolled, cells(0, 44, 30)),
                      what="one step down, the mark on the link below")
        # Past the page's last element Tab goes on to the controls; Enter
        # on back goes back, as a click on it does.
        r.key("Tab", "Return")
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="back, from the focus")

    def test_page_down_is_two_downs_and_home_end_reach_the_ends(self):
        r = self.start_home()
        self.go_to(r, "long.vek")
        r.key("Next")
        r.wait_screen(pictures.matches(self.shot("--scroll", "32", "long.vek")),
                      what="Page Down, as two Downs")
        r.key("Prior")
        r.wait_screen(pictures.matches(self.shot("long.vek")), what="Page Up, the top again")
        r.key("End")
        last = self.shot("--scroll", "100000", "long.vek")
        r.wait_screen(pictures.matches(last), what="End, where Down stops")
        r.key("ctrl+Home")
        r.wait_screen(pictures.matches(self.shot("long.vek")), what="Ctrl+Home, the top")

    # nuva-shot lays the page out on one thread for seconds, which
    # ThreadSanitizer makes minutes; the plain run checks it.
    @unittest.skipIf(winlib.UNDER_THREAD_SANITIZER, "one thread for minutes under ThreadSanitizer")
    def test_end_on_a_ten_megabyte_page(self):
        rows = 10 * 1024 * 1024 // len("$Row 0000000 of a big page\n|\n")
        # Where the last record would just fill the window, Down stops one
        # step sooner; this page is not such a one.
        rows += 1 if rows % 16 == 0 else 0
        with open(os.path.join(self.work, "big.vek"), "w") as f:
            for n in range(rows):
                f.write("$Row %07d of a big page\n|\n" % n)
        # The page ends on row `rows`; Down stops at the first position whose
        # window of 48 rows holds it.
        last = ((rows - 48) // 16 + 1) * 16
        r = self.start_home()
        self.go_to(r, "big.vek", winlib.shot(self.work, ("big.vek",),
                                             out=os.path.join(self.work, "top.png")))
        started = time.monotonic()
        r.key("End")
        expected = winlib.shot(self.work, ("--jump", str(last), "big.vek"),
                               out=os.path.join(self.work, "end.png"))
        r.wait_screen(pictures.matches(expected), timeout=60, what="the last position")
        print("End on a 10 MB page: %.1f s" % (time.monotonic() - started))

    def test_ctrl_l_replaces_the_location_and_ctrl_u_empties_the_box(self):
        r = self.start_home()
        self.go_to(r, "second.vek")
        # A click opens the bar to add to the end; Ctrl+U empties it.
        r.click(100, 424)
        r.key("ctrl+u")
        r.type_text("home.vek")
        r.key("Return")
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="home after Ctrl+U")
        # Ctrl+Backspace takes the last word, and what stood before it stays:
        # "home.vek", "home.", "home", "", "second.xyz", "second.".
        r.click(100, 424)
        r.key("ctrl+BackSpace", "BackSpace", "ctrl+BackSpace")
        r.type_text("second.xyz")
        r.key("ctrl+BackSpace")
        r.type_text("vek")
        r.key("Return")
        r.wait_screen(pictures.matches(self.shot("second.vek")), what="the page Ctrl+Backspace left")

    def test_a_control_takes_its_click_over_a_label_drawn_across_it(self):
        r = self.start_home()
        self.go_to(r, "over.vek")
        r.click(*SCROLL_DOWN)
        # The button's outline, drawn again by the click over what the label
        # drew there, is all that differs from the scrolled picture.
        scrolled = self.shot("--scroll", "16", "over.vek")
        r.wait_screen(lambda image: same_outside(image, scrolled, (485, 350, 493, 384)),
                      what="one step down, not the link's page")


class KeyboardRemote(KeyboardTest):
    """Reload and Escape, with a page served on the loopback."""

    def setUp(self):
        super().setUp()
        self.server = Server({"r.vek": self.page("first")})
        self.addCleanup(self.server.stop)
        self.url = self.server.url("r.vek")

    def page(self, word):
        return "".join("$%s row %d\n|\n" % (word, n) for n in range(80))

    def open_remote(self):
        r = self.start_home()
        self.go_to(r, self.url, keys="F6")
        return r

    def test_f5_reads_the_page_again_at_the_same_row_and_back_is_kept(self):
        r = self.open_remote()
        r.key("Down")
        r.wait_screen(pictures.matches(self.shot("--scroll", "16", self.url)), what="one step down")
        with open(os.path.join(self.server.root, "r.vek"), "w") as f:
            f.write(self.page("second"))
        r.key("F5")
        r.wait_screen(pictures.matches(self.shot("--jump", "16", self.url)), timeout=10,
                      what="the new text at the same row")
        r.key("alt+Left")
        r.wait_screen(pictures.matches(self.shot("home.vek")), what="back where it went before")

    def late_escape(self, r, hold):
        """Escape pressed for `hold` seconds soon after a transfer ended:
        F5 fetches the page again, changed so that its coming shows, and
        the press follows it on screen. Not pressed, and tried again, when
        the machine was too slow to press within the moment, since only a
        press within it says anything."""
        for attempt in range(5):
            with open(os.path.join(self.server.root, "r.vek"), "w") as f:
                f.write(self.page("again%d" % attempt))
            served = self.shot(self.url)
            # The transfer ended between F5 and the page's showing.
            asked = time.monotonic()
            r.key("F5")
            r.wait_screen(pictures.matches(served), timeout=10, what="the page read again")
            if time.monotonic() - asked < 0.5:
                r.key_down("Escape")
                time.sleep(hold)
                r.key_up("Escape")
                return
        self.skipTest("the machine was too slow to press Escape within the moment")

    def test_brief_escape_just_after_a_page_came_is_a_late_stop(self):
        r = self.open_remote()
        self.late_escape(r, 0.1)
        # Down after it is the proof that the loop read past the press: the
        # page one step down, in a window that is still there.
        r.key("Down")
        r.wait_screen(pictures.matches(self.shot("--scroll", "16", self.url)),
                      what="one step down after the late Escape")
        self.assertTrue(r.alive(), "a late brief Escape ended NUVA")
        # Long after the transfer, a brief press ends NUVA as always (held
        # long enough for the loop to see it down, as a person's press is).
        time.sleep(1.2)
        r.hold_key("Escape", 0.1)
        self.assertEqual(r.wait_exit(5), 0, r.stderr())

    def test_escape_held_just_after_a_page_came_ends_nuva(self):
        r = self.open_remote()
        self.late_escape(r, 1.0)
        self.assertEqual(r.wait_exit(5), 0, r.stderr())


if __name__ == "__main__":
    winlib.main()
