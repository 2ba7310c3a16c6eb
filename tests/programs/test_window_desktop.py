"""The desktop's habits in the real window: the wheel scrolls as Up and Down
do, the address bar takes and gives the clipboard (xclip owns or reads it
on the test display), and the zoom comes from the desktop's text
resolution and never makes the window larger than the screen."""
import ctypes
import ctypes.util
import subprocess

import pictures
import winlib

ROWS = 500
LONG_PAGE = "\n".join(["#14", "_Second page>second.vek", "|"]
                      + ["#%d\n$Row %d of a long page\n|" % (1 + n % 15, n) for n in range(ROWS)]) + "\n"
SECOND_PAGE = "#10\n$This is the second page.\n|\n=196\n:4\n#15\n$ white on red \n"
PAGES = {"home.vek": LONG_PAGE, "second.vek": SECOND_PAGE}
ADDRESS_BAR = (100, 424)
GO = (358, 424)
PAGE_MIDDLE = (200, 200)
WHEEL_UP, WHEEL_DOWN = "4", "5"


class Desktop(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        self._owners = []

    def tearDown(self):
        for owner in self._owners:
            owner.kill()
            owner.wait()
        super().tearDown()

    def shot(self, *args):
        return self.shot_of(PAGES, *args)

    def start_home(self):
        return self.start_on_home(PAGES)

    def wheel(self, r, button, notches):
        """Notches in one burst, as fast as xdotool sends them."""
        r.move(*PAGE_MIDDLE)
        r.xvfb.run(["xdotool", "click", "--repeat", str(notches), "--delay", "0", button])

    def own(self, selection, text, timeout=5):
        """Makes xclip the owner of `selection` holding `text`, and waits
        until the display hands that text out."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection], env=self.xvfb.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self._owners.append(owner)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        winlib.wait_until(lambda: self.read(selection, timeout) == text, timeout,
                          "xclip to own the " + selection)

    def read(self, selection, timeout=10):
        done = subprocess.run(["xclip", "-o", "-selection", selection], env=self.xvfb.env,
                              capture_output=True, timeout=max(timeout, 10))
        return done.stdout.decode(errors="replace") if done.returncode == 0 else None

    def copy_back(self, r, expected, what):
        """Ctrl+C in the box, which comes after the keys before it, and the
        clipboard then holds `expected`. It is read only once the window has
        taken the clipboard from the last xclip, which then ends, so that no
        read asks that xclip, nor takes the clipboard from the window while
        a paste is under way."""
        r.key("ctrl+c")
        owner = self._owners[-1]
        winlib.wait_until(lambda: owner.poll() is not None, 30, "the window to take the clipboard")
        winlib.wait_until(lambda: self.read("clipboard") == expected, 10, what)

    def open_address_bar(self, r, erase=len("home.vek")):
        r.click(*ADDRESS_BAR)
        if erase:
            r.key(*["BackSpace"] * erase)

    # -- the wheel

    def test_notches_scroll_as_up_and_down_do(self):
        r = self.start_home()
        for button, notches, row in ((WHEEL_DOWN, 1, 16), (WHEEL_DOWN, 3, 64), (WHEEL_UP, 1, 48)):
            self.wheel(r, button, notches)
            r.wait_screen(pictures.matches(self.shot("--scroll", str(row), "home.vek")),
                          what="the page at row %d" % row)

    def test_a_burst_of_twenty_notches_is_twenty_steps(self):
        r = self.start_home()
        self.wheel(r, WHEEL_DOWN, 20)
        r.wait_screen(pictures.matches(self.shot("--scroll", str(20 * 16), "home.vek")),
                      what="the page twenty steps down")
        # A notch lost or doubled would leave the window elsewhere after one
        # more, which comes after all twenty.
        self.wheel(r, WHEEL_UP, 1)
        r.wait_screen(pictures.matches(self.shot("--scroll", str(19 * 16), "home.vek")),
                      what="the page nineteen steps down")

    def test_notches_while_the_address_bar_is_open_do_nothing(self):
        r = self.start_home()
        self.open_address_bar(r, erase=0)
        self.wheel(r, WHEEL_DOWN, 3)
        # Were they left for the loop, they would come before this Down.
        r.key("Return", "Down")
        r.wait_screen(pictures.matches(self.shot("--scroll", "16", "home.vek")),
                      what="the page one step down")

    # -- the clipboard

    def test_pasted_location_opens_with_go(self):
        cases = (("ctrl+v", "clipboard", "second.vek"),
                 ("shift+Insert", "clipboard", "second.vek\nthe next line is not pasted\n"))
        second = self.shot("second.vek")
        for key, selection, text in cases:
            with self.subTest(key=key):
                r = self.start_home()
                self.own(selection, text)
                self.open_address_bar(r)
                r.key(key)
                r.click(*GO)
                r.wait_screen(pictures.matches(second), what="the pasted location after Go")
                r.close()

    def test_middle_click_in_the_box_pastes_the_selection(self):
        r = self.start_home()
        self.own("clipboard", "home.vek")
        self.own("primary", "second.vek")
        self.open_address_bar(r)
        r.click(*ADDRESS_BAR, button=2)
        r.click(*GO)
        r.wait_screen(pictures.matches(self.shot("second.vek")), what="the selected location after Go")

    def test_copy_gives_the_whole_text_and_outlives_the_box(self):
        for key in ("ctrl+c", "ctrl+Insert"):
            with self.subTest(key=key):
                r = self.start_home()
                self.own("clipboard", "something else")
                r.click(*ADDRESS_BAR)
                r.key(key)
                winlib.wait_until(lambda: self.read("clipboard") == "home.vek", 5,
                                  "the address on the clipboard")
                r.key("Return")
                r.key("Down")
                r.wait_screen(pictures.matches(self.shot("--scroll", "16", "home.vek")),
                              what="the page one step down")
                self.assertEqual(self.read("clipboard"), "home.vek")
                r.close()

    def test_a_long_paste_arrives_whole(self):
        r = self.start_home()
        long_text = "".join("%04d;" % n for n in range(1000))  # 5,000 characters
        self.own("clipboard", long_text)
        self.open_address_bar(r)
        r.key("ctrl+v")
        self.copy_back(r, long_text, "the pasted text copied back")
        self.assertTrue(r.alive())

    def test_a_paste_larger_than_the_box_pastes_what_it_holds(self):
        # 20 MB: far past what an owner hands over in one piece.
        huge = "".join("%07d;" % n for n in range(20 * 1024 * 1024 // 8))
        r = self.start_home()
        self.own("clipboard", huge, timeout=60)
        self.open_address_bar(r)
        r.key("ctrl+v")
        self.copy_back(r, huge[:65536], "the box's 65536 characters copied back")
        # Typing past the end adds nothing; the box still holds the same.
        r.type_text("x")
        self.own("clipboard", "not yet copied")
        self.copy_back(r, huge[:65536], "the same 65536 characters after typing")


class SilentOwner:
    """Takes the clipboard on the display and never answers a request for
    it, as a hung program would."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 \
            + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display.encode())
        window = x11.XCreateSimpleWindow(self.display, x11.XDefaultRootWindow(self.display),
                                         0, 0, 1, 1, 0, 0, 0)
        self.window = window
        self.clipboard = x11.XInternAtom(self.display, b"CLIPBOARD", 0)
        x11.XSetSelectionOwner(self.display, self.clipboard, window, 0)
        x11.XSync(self.display, 0)
        if not self.owns():
            raise RuntimeError("could not take the clipboard")

    def owns(self):
        return self.x11.XGetSelectionOwner(self.display, self.clipboard) == self.window

    def close(self):
        self.x11.XCloseDisplay(self.display)


class ClipboardOwnerSilent(winlib.ProgramTest):
    def test_a_paste_nobody_answers_gives_up_and_typing_goes_on(self):
        work = self.workdir(PAGES, ini="home.vek")
        r = self.start((), work)
        r.wait_window()
        r.wait_screen(pictures.matches(winlib.shot(work, ["home.vek"])), what="the home page")
        owner = SilentOwner(self.xvfb.display)
        try:
            r.click(*ADDRESS_BAR)
            r.key(*["BackSpace"] * len("home.vek"))
            r.key("ctrl+v")
            # Giving up, the window takes the clipboard over, empty, so that
            # the next paste does not wait again.
            winlib.wait_until(lambda: not owner.owns(), 5, "the paste to give up")
            r.type_text("second.vek")
            r.key("Return")
            r.click(*GO)
            r.wait_screen(pictures.matches(winlib.shot(work, ["second.vek"])),
                          what="the typed location after Go")
        finally:
            owner.close()


class ClipboardOwnerVanishes(winlib.ProgramTest):
    def test_a_paste_whose_owner_goes_mid_transfer_leaves_the_program_running(self):
        work = self.workdir(PAGES, ini="home.vek")
        r = self.start((), work)
        r.wait_window()
        r.wait_screen(pictures.matches(winlib.shot(work, ["home.vek"])), what="the home page")
        # Gone after its first part; and gone after ending the paste's own
        # connection to the display, whose loss is the paste's alone.
        for how, location in (([], "second.vek"), (["kill"], "home.vek")):
            with self.subTest(how=how):
                owner = subprocess.Popen([winlib.tool("vanishing_owner")] + how,
                                         env=self.xvfb.env, stdout=subprocess.PIPE)
                try:
                    self.assertEqual(owner.stdout.readline(), b"owner\n")
                    r.click(*ADDRESS_BAR)
                    r.key(*["BackSpace"] * 20)
                    r.key("ctrl+v")
                    owner.wait(timeout=30)
                    # Typing goes on after it, to another page than the one shown.
                    r.type_text(location)
                    r.key("Return")
                    r.wait_screen(pictures.matches(winlib.shot(work, [location])),
                                  what="the typed location")
                    self.assertTrue(r.alive())
                finally:
                    if owner.poll() is None:
                        owner.kill()
                    owner.wait()


class DesktopZoom(winlib.ProgramTest):
    screen = (1280, 1024)

    def geometry(self, env, resources=None):
        """The window's size and the program's standard error, with the
        given X resources on the display."""
        if resources is not None:
            subprocess.run(["xrdb", "-nocpp", "-load"], input=resources.encode(), env=self.xvfb.env,
                           check=True, timeout=10)
        try:
            r = self.start((), self.workdir(PAGES, ini="home.vek"), env=env)
            r.wait_window()
            geometry = self.xvfb.run(["xdotool", "getwindowgeometry", str(r.wid)])
            size = geometry.split("Geometry: ")[1].split()[0]
            r.hold_key("Escape")
            r.wait_exit(5)
            return size, r.stderr()
        finally:
            if resources is not None:
                self.xvfb.run(["xrdb", "-remove"], check=False)

    def test_zoom_from_the_desktop_and_never_larger_than_the_screen(self):
        cases = (
            ({}, None, "495x430", False),
            ({}, "Xft.dpi:\t192\n", "990x860", False),
            ({}, "Xft.dpi:\t120\n", "495x430", False),
            ({"GDK_SCALE": "1"}, "Xft.dpi:\t192\n", "495x430", False),
            ({"NUVA_ZOOM": "8"}, None, "990x860", True),
            ({}, "Xft.dpi:\t480\n", "990x860", True),
        )
        for env, resources, size, told in cases:
            with self.subTest(env=env, resources=resources):
                got, stderr = self.geometry(env, resources)
                self.assertEqual(got, size)
                if told:
                    self.assertEqual(stderr.count("\n"), 1, stderr)
                    self.assertIn("zoom 2 instead", stderr)
                else:
                    self.assertEqual(stderr, "")


if __name__ == "__main__":
    winlib.main()
