"""The zoomed window, on a screen large enough for it: every surface pixel a
k x k block, the size from NUVA_ZOOM or else the desktop's GDK_SCALE,
clicks mapped back to the surface pixel whose block they land in, and
nuva-shot --zoom drawing the same picture."""
import pictures
import winlib
from test_window_keyboard import cells, marked_only

# "Second page" is a link of 11 characters at cursor x 0 on window row 0: it
# is hit strictly inside x 2 to 68 and y 0 to 7, so surface pixel (67, 6) is
# its last pixel, and (68, 6) the first one past it.
HOME_PAGE = "\n".join(["#14", "_Second page>second.vek", "|", "#10", "$The zoomed home page.", "|",
                       ":1", "#15", "$ white on blue ", ":0", "|", "=205", ""])
SECOND_PAGE = "\n".join(["#14", "$The second page, long enough to scroll.", "|"]
                        + ["#%d\n$Row %d\n|" % (1 + n % 15, n) for n in range(100)]) + "\n"
PAGES = {"home.vek": HOME_PAGE, "second.vek": SECOND_PAGE}
LINK_LAST, LINK_PAST = (67, 6), (68, 6)
SCROLL_DOWN = (489, 367)  # in the right column, beyond the unzoomed window's extent at zoom 2


def in_block(point, k, corner):
    """The window pixel at the top-left (corner 0) or bottom-right
    (corner k - 1) of the surface pixel's k x k block."""
    return (point[0] * k + corner, point[1] * k + corner)


class Zoom(winlib.ProgramTest):
    screen = (2048, 1536)  # room for the 1920x1440 window of -S at zoom 3

    def shot(self, *args):
        return winlib.shot(self.workdir(PAGES, ini="home.vek"), args)

    def start_home(self, args=(), **env):
        r = self.start(args, self.workdir(PAGES, ini="home.vek"), env=env)
        r.wait_window()
        return r

    def geometry(self, r):
        return self.xvfb.run(["xdotool", "getwindowgeometry", str(r.wid)])

    def test_every_pixel_is_a_block_and_nuva_shot_draws_the_same(self):
        plain = self.start_home()
        unzoomed = plain.wait_screen(pictures.matches(self.shot("home.vek")), what="the unzoomed home page")
        plain.close()
        r = self.start_home(NUVA_ZOOM="2")
        self.assertIn("Geometry: 990x860", self.geometry(r))
        zoomed = r.wait_screen(pictures.matches(self.shot("--zoom", "2", "home.vek")),
                               what="the home page as nuva-shot --zoom 2 draws it")
        pictures.assert_same(zoomed, pictures.zoom_image(unzoomed, 2), label="zoom-2-blocks")
        self.assertEqual(r.stderr(), "")

    def test_size_from_nuva_zoom_or_else_the_desktop_scale(self):
        for args, env, size in (((), {"GDK_SCALE": "2"}, "990x860"),
                                (("-S",), {"GDK_SCALE": "2", "NUVA_ZOOM": "3"}, "1920x1440")):
            with self.subTest(args=args, env=env):
                r = self.start_home(args, **env)
                self.assertIn("Geometry: " + size, self.geometry(r))
                r.close()

    def test_clicks_land_in_the_surface_pixel_of_their_block(self):
        k = 2
        r = self.start_home(NUVA_ZOOM=str(k))
        home = r.wait_screen(pictures.matches(self.shot("--zoom", "2", "home.vek")), what="the home page")
        # One window pixel past the link's last block is not on the link: Tab
        # then brings the mark over the link of the page that stayed (the
        # mouse is polled in every pass that reads a key)...
        r.click(*in_block(LINK_PAST, k, 0))
        r.key("Tab")
        x1, y1, x2, y2 = cells(0, 0, LINK_PAST[0] - 2)
        zoomed_mark = (x1 * k, y1 * k, x2 * k + k - 1, y2 * k + k - 1)
        r.wait_screen(lambda image: marked_only(image, home, zoomed_mark),
                      what="the mark on the link of the page that stayed")
        # ...and the far corner of that last block is.
        r.click(*in_block(LINK_LAST, k, k - 1))
        r.wait_screen(pictures.matches(self.shot("--zoom", "2", "second.vek")), what="the linked page")
        # The right column lies wholly outside the unzoomed window's extent.
        r.click(*in_block(SCROLL_DOWN, k, k - 1))
        scrolled = self.shot("--zoom", "2", "--scroll", "16", "second.vek")
        r.wait_screen(pictures.matches(scrolled), what="the linked page one step down")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0, r.stderr())


if __name__ == "__main__":
    winlib.main()
