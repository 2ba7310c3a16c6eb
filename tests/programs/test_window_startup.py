"""The real window at start-up: the version option without a display, the
first screen pixel for pixel against nuva-shot in both sizes, a close
request that leaves the window open, and Escape ending the program."""
import http.server
import os
import pty
import shutil
import subprocess
import tempfile
import termios
import threading
import unittest

import pictures
import winlib
from test_window_keyboard import marked_only

# Where the focus mark over Back lies.
BACK_MARK = (2, 386, 33, 417)

HOME_PAGE = "\n".join([
    "#14", "$Start-up page", "|", "=", "#",
    "$Plain text in the page's colour, then ", "#12", "$red ", "#10", "$and green.",
    "|", ":1", "#15", "$ white on blue ", ":0", "#", "|", "=205", "",
])


class VersionWithoutDisplay(unittest.TestCase):
    def test_version_lines_without_display(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        # A touch of SDL would now fail loudly instead of falling back to
        # its invisible driver.
        env["SDL_VIDEODRIVER"] = "x11"
        for option in ("-VER", "-ver", "-Ver"):
            with self.subTest(option=option), tempfile.TemporaryDirectory() as empty:
                done = subprocess.run([winlib.program("nuva"), option], cwd=empty, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                lines = done.stdout.split(b"\r\n")
                self.assertEqual(len(lines), 4, done.stdout)
                self.assertEqual(lines[0], b"NUVA 3.0")
                self.assertEqual(lines[3], b"", "nothing may follow the third line")
                for line in lines[1:3]:
                    self.assertTrue(line and b"\n" not in line and b"\r" not in line, done.stdout)
                self.assertEqual(os.listdir(empty), [])


class ShotCommandLine(unittest.TestCase):
    """nuva-shot's own contract: exit 2 for bad arguments, with a line that
    names the option and what it takes before the usage; one message naming
    the file and exit 1 when it cannot write; ROWS for --jump rounded down
    to a whole scroll step; and a scroll or jump that cannot go where it was
    asked says so and still draws, with exit 0. What --zoom draws is checked
    against the zoomed window."""

    def run_shot(self, work, *args):
        return subprocess.run([winlib.program("nuva-shot")] + list(args), cwd=work,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30)

    def test_bad_arguments_and_unwritable_output(self):
        work = winlib.prepare_dir({"home.vek": HOME_PAGE})
        self.addCleanup(shutil.rmtree, work, True)
        page = ("home.vek", "a.png")
        rows = "takes a number of rows: digits alone, 0 to 999999999"
        for args, said in (
                ((), "LOCATION and OUT.png must follow the options"),
                (("home.vek",), 'LOCATION and OUT.png must follow the options: only "home.vek" is given'),
                (("home.vek", "a.png", "b.png"), 'only LOCATION and OUT.png follow the options; "b.png" is one too many'),
                (("--scroll", "home.vek", "a.png"), '--scroll %s, not "home.vek"' % rows),
                (("--scroll", "-16") + page, '--scroll %s, not "-16"' % rows),
                (("--jump", "1x") + page, '--jump %s, not "1x"' % rows),
                (("--jump",), "--jump %s, and none is given" % rows),
                (("--scroll", "16", "--jump", "16") + page, "--scroll and --jump: give one of them, once"),
                (("--bogus",) + page, "unknown option --bogus"),
                (("--zoom", "9") + page, '--zoom takes a whole number from 1 to 8, not "9"'),
                (("--zoom", "0") + page, '--zoom takes a whole number from 1 to 8, not "0"'),
                (("--zoom", "2.5") + page, '--zoom takes a whole number from 1 to 8, not "2.5"'),
                (("--zoom", "home.vek", "a.png"), '--zoom takes a whole number from 1 to 8, not "home.vek"'),
                (("--zoom", "2", "--zoom", "2") + page, "--zoom is given twice"),
                (("--text", "--zoom", "2") + page, "--zoom draws a larger picture: a text view has none"),
                (("home.vek", ""), "OUT.png is empty: name a file, or - for standard output"),
                (("--text", "home.vek", ""), "OUT.txt is empty")):
            with self.subTest(args=args):
                done = self.run_shot(work, *args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode().splitlines()
                self.assertTrue(lines[0].startswith("nuva-shot: " + said), lines)
                self.assertTrue(lines[1].startswith("usage: nuva-shot "), lines)
        self.assertEqual(sorted(os.listdir(work)), ["SYS", "home.vek"])
        target = os.path.join(work, "no-such-dir", "out.png")
        done = self.run_shot(work, "home.vek", target)
        self.assertEqual(done.returncode, 1, done.stderr)
        message = done.stderr.decode()
        self.assertEqual(message.count("\n"), 1, message)
        self.assertEqual(message.count(target), 1, message)

    def test_jump_rounds_rows_down_to_a_scroll_step(self):
        page = "".join("$row %d\n|\n" % n for n in range(200))
        work = winlib.prepare_dir({"long.vek": page})
        self.addCleanup(shutil.rmtree, work, True)
        pictures = {}
        for rows in ("32", "47", "48"):
            done = self.run_shot(work, "--jump", rows, "long.vek", rows + ".png")
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(work, rows + ".png"), "rb") as f:
                pictures[rows] = f.read()
        self.assertEqual(pictures["32"], pictures["47"])
        self.assertNotEqual(pictures["47"], pictures["48"])


    def test_scroll_and_jump_say_where_they_could_not_go(self):
        # 200 rows: the Down key's last stop is row 160, where the page
        # ends in the window.
        long_page = "".join("$row %d\n|\n" % n for n in range(200))
        work = winlib.prepare_dir({"long.vek": long_page, "home.vek": HOME_PAGE})
        self.addCleanup(shutil.rmtree, work, True)
        ends = "the page ends in the window there, so the Down key goes no further"
        for args, said in (
                (("--scroll", "5000", "long.vek"), "--scroll 5000 stopped at row 160: " + ends),
                (("--scroll", "200", "long.vek"), "--scroll 200 stopped at row 160: " + ends),
                (("--scroll", "20", "long.vek"),
                 "--scroll 20 stopped at row 16: the window scrolls 16 rows at a time"),
                (("--scroll", "16", "home.vek"), "--scroll 16 stopped at row 0: " + ends),
                (("--scroll", "160", "long.vek"), None),
                (("--scroll", "0", "long.vek"), None),
                (("--jump", "176", "long.vek"),
                 "--jump 176 draws from row 176, past row 160, the last the Down key reaches on this page"),
                (("--jump", "40", "home.vek"),
                 "--jump 40 draws from row 32, past row 0, the last the Down key reaches on this page"),
                (("--jump", "160", "long.vek"), None),
                (("--jump", "15", "home.vek"), None)):
            with self.subTest(args=args):
                done = self.run_shot(work, *args, "out.png")
                self.assertEqual(done.returncode, 0, done.stderr)
                expected = "" if said is None else "nuva-shot: %s\n" % said
                self.assertEqual(done.stderr.decode(), expected)
        # Finding the last stop draws nothing that stays: a jump below the
        # page's end leaves the top of the page on screen, as the window
        # would.
        self.assertEqual(self.run_shot(work, "long.vek", "top.png").returncode, 0)
        self.assertEqual(self.run_shot(work, "--jump", "400", "long.vek", "past.png").returncode, 0)
        with open(os.path.join(work, "top.png"), "rb") as top, \
                open(os.path.join(work, "past.png"), "rb") as past:
            self.assertEqual(top.read(), past.read())


def unused_display():
    n = 90
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


class Asked(http.server.BaseHTTPRequestHandler):
    """Answers every request with a small page and notes its path."""

    def do_GET(self):
        self.server.asked.append(self.path)
        body = b"$Fetched by the timed refresh.\r\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class WithoutDisplay(unittest.TestCase):
    """No window can open: the program says so once and carries on, and
    Escape typed on its terminal still ends it. What shows that it carries
    on is its page's timed refresh, which a second later asks a loopback
    server for the next page."""

    def setUp(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Asked)
        self.server.asked = []
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)

    def test_carries_on_and_escape_from_terminal_ends_it(self):
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        for env in (base, dict(base, DISPLAY=unused_display(), SDL_VIDEODRIVER="x11")):
            with self.subTest(display=env.get("DISPLAY")):
                self.run_without_window(env)

    def run_without_window(self, env):
        next_page = "http://127.0.0.1:%d/next.vek" % self.server.server_address[1]
        work = winlib.prepare_dir({"home.vek": "~1>%s\n%s" % (next_page, HOME_PAGE)},
                                  ini="home.vek")
        del self.server.asked[:]
        master, terminal = pty.openpty()
        err = open(os.path.join(work, ".stderr"), "w+b")
        proc = subprocess.Popen([winlib.program("nuva")], cwd=work, env=env, stdin=terminal,
                                stdout=subprocess.DEVNULL, stderr=err)
        try:
            def said():
                err.seek(0)
                text = err.read().decode(errors="replace")
                return text if text.endswith("\n") else None
            text = winlib.wait_until(said, 10, "the message that no window opened")
            winlib.wait_until(lambda: proc.poll() is not None or bool(self.server.asked), 10,
                              "the timed refresh's request, or the program's end")
            self.assertIsNone(proc.poll(), "the program stopped without a window")
            self.assertEqual(self.server.asked, ["/next.vek"])
            err.seek(0)
            lines = err.read().decode(errors="replace").splitlines()
            self.assertEqual(len(lines), 1, text)
            self.assertTrue(lines[0].startswith("nuva: cannot open a window: "), lines[0])
            # A brief Escape within a second after the fetch ended is a stop
            # that came too late, and the terminal's Escape is always brief:
            # it is typed again until the program ends.
            def ended():
                os.write(master, b"\x1b")
                try:
                    return proc.wait(0.5) == 0 or "ended with %d" % proc.returncode
                except subprocess.TimeoutExpired:
                    return None
            self.assertIs(winlib.wait_until(ended, 10, "Escape to end the program"), True)
            flags = termios.tcgetattr(terminal)[3]
            self.assertTrue(flags & termios.ECHO and flags & termios.ICANON,
                            "the terminal was left without echo or line mode")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            err.close()
            os.close(master)
            os.close(terminal)
            shutil.rmtree(work, ignore_errors=True)


class FirstScreen(winlib.ProgramTest):
    def shot(self, args):
        """nuva-shot's picture of the home page in a directory like the
        program's own."""
        return winlib.shot(self.workdir({"home.vek": HOME_PAGE}, ini="home.vek"),
                           tuple(args) + ("home.vek",))

    def test_window_shows_what_nuva_shot_draws(self):
        for args, size in (((), (495, 430)), (("-S",), (640, 480))):
            with self.subTest(args=args):
                expected = self.shot(args)
                self.assertEqual((expected.width, expected.height), size)
                r = self.start(args, self.workdir({"home.vek": HOME_PAGE}, ini="home.vek"))
                r.wait_window()
                geometry = self.xvfb.run(["xdotool", "getwindowgeometry", str(r.wid)])
                self.assertIn("Geometry: %dx%d" % size, geometry)
                self.assertIn("Position: %d,%d" % winlib.CLIENT_ORIGIN[size], geometry)
                # The window may map before the first rows are copied to it.
                r.wait_screen(pictures.matches(expected), timeout=5,
                              what="the home page as nuva-shot draws it")
                self.assertEqual(r.stderr(), "")
                r.close()

    def test_window_lets_the_screen_saver_run(self):
        done = subprocess.run([winlib.tool("window_probe")], env=self.xvfb.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"screen saver allowed: 1\n")

    def test_close_request_leaves_window_open(self):
        r = self.start((), self.workdir({"home.vek": HOME_PAGE}, ini="home.vek"))
        r.wait_window()
        home = r.wait_screen(pictures.matches(self.shot(())), what="the home page")
        r.send_close()
        # Tab after it is the proof that the loop read past the request: the
        # page has nothing to focus, so the mark comes over Back.
        r.key("Tab")
        r.wait_screen(lambda image: marked_only(image, home, BACK_MARK),
                      what="the mark on Back after the close request")
        self.assertTrue(r.alive(), "the program ended on a close request")
        self.assertTrue(r.window_exists(), "the window closed on a close request")
        # The request only queued a key the loop ignores: Escape still ends it.
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)

    def test_escape_held_ends_program(self):
        work = self.workdir({"home.vek": HOME_PAGE}, ini="home.vek")
        r = self.start((), work)
        r.wait_window()
        self.assertIn("VEKT0.LCK", os.listdir(os.path.join(work, "SYS")))
        r.hold_key("Escape", 0.1)
        self.assertEqual(r.wait_exit(5), 0, "Escape did not end the program")
        self.assertEqual(r.stderr(), "")
        # Nothing of NUVA's own stays in the author's folder.
        self.assertEqual([n for n in os.listdir(os.path.join(work, "SYS")) if n.endswith(".LCK")],
                         [])


if __name__ == "__main__":
    winlib.main()
