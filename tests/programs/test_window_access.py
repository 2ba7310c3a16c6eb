"""NUVA as a screen reader finds it: the real window under Xvfb on a private
session bus (dbus-run-session, which this script starts itself), where
at-spi2-core's accessibility bus and registry start on demand, read and
driven by a small pyatspi client (atspi_client.py, run with Debian's
/usr/bin/python3). Also: without a session bus, or with one that does not
answer, the window is as before and nothing is printed."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

import pictures
import winlib

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.join(HERE, "atspi_client.py")
DEBIAN_PYTHON = "/usr/bin/python3"

# The demo home page as the window shows it, row by row (the fragment from
# the server is empty: nothing listens on the port).
DEMO_HOME_TEXT = "\n".join([
    "",
    "  NUVA 3 demo",
    "",
    "",
    "Welcome to NUVA, a small browser for pages written in VEK. Every line of a VEK",
    "file is one record, and its first character says what the record is. This page",
    "and the pages it links to show every kind of record.",
    "",
    "Local pages",
    "  Text, wrapping and colours",
    "  Links, rules and characters",
    "  A form to fill in",
    "  A page that refreshes itself",
    "",
    "Remote pages (served on this machine by the demo server)",
    "  The remote demo index",
    "  Download notes.txt",
    "  A fragment included from the server:",
    "",
    "",
    "\u2500" * 80,
    "Click a link to follow it. The buttons at the bottom go back, go home and make",
    "the page on screen your home. Type a location into the address bar and press",
    "Go. Up and Down scroll, Space stops a timed refresh. Escape stops a page or a",
    "download that is loading (a page shows what has arrived); Escape held ends",
    "NUVA.",
])
DEMO_LINKS = [
    ("Text, wrapping and colours", "link"),
    ("Links, rules and characters", "link"),
    ("A form to fill in", "link"),
    ("A page that refreshes itself", "link"),
    ("The remote demo index", "link"),
    ("Download notes.txt", "link"),
]
CONTROLS = [
    ("Back", "push button"), ("Home", "push button"), ("Set home", "push button"),
    ("Address", "entry"), ("Go", "push button"), ("Scroll up", "push button"),
    ("Scroll down", "push button"),
]

# Rows with code page 437 letters and a gap, 100 of them: one scroll step
# (16 rows) down shows rows 16 to 63.
LONG_ROWS = ["Row %d caf\x82 \xc4\xc4 end" % n for n in range(100)]
LONG_PAGE = "#14\n" + "".join("$%s\n|\n" % row for row in LONG_ROWS)


def free_port():
    """A loopback port nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def demo_pages(port):
    demo = os.path.join(winlib.SOURCE_DIR, "demo")
    pages = {}
    for name in os.listdir(demo):
        if name.endswith(".vek"):
            with open(os.path.join(demo, name), encoding="latin-1") as f:
                pages["demo/" + name] = f.read().replace("{{PORT}}", str(port))
    return pages


def client(*args, timeout=20):
    done = subprocess.run([DEBIAN_PYTHON, CLIENT] + list(args), capture_output=True,
                          timeout=timeout, env=dict(os.environ))
    if done.returncode != 0:
        return None
    return json.loads(done.stdout.decode())


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


class Listener:
    """atspi_client.py listen, collecting NUVA's events from its thread."""

    def __init__(self):
        self.out = tempfile.NamedTemporaryFile("w+", prefix="nuva-access-events-", delete=False)
        self.proc = subprocess.Popen([DEBIAN_PYTHON, CLIENT, "listen"], stdout=self.out,
                                     stderr=subprocess.DEVNULL, env=dict(os.environ))
        winlib.wait_until(lambda: "ready" in self.lines(), 20, "the event listener to start")

    def lines(self):
        self.out.flush()
        with open(self.out.name) as f:
            return f.read().splitlines()

    def events(self):
        return [json.loads(line) for line in self.lines() if line.startswith("{")]

    def wait_for(self, check, what, timeout=10):
        return winlib.wait_until(lambda: next((e for e in self.events() if check(e)), None),
                                 timeout, what)

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.out.close()
        os.unlink(self.out.name)


class Access(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        self.port = free_port()

    def start_demo(self, env=None):
        work = self.workdir(demo_pages(self.port), ini="demo/home.vek")
        r = self.start((), work, env=env)
        r.wait_window()
        return r, work

    def tree_where(self, check, what, timeout=20):
        """The client's tree once check(tree) holds."""
        last = [None]

        def probe():
            last[0] = client("tree")
            return last[0] if last[0] is not None and check(last[0]) else None
        try:
            return winlib.wait_until(probe, timeout, what, interval=0.2)
        except AssertionError:
            raise AssertionError("%s; the last tree read: %s" % (what, json.dumps(last[0])[:3000]))

    def listen(self):
        listener = Listener()
        self.addCleanup(listener.close)
        return listener

    def test_demo_home_page_reads_as_shown(self):
        r, _ = self.start_demo()
        tree = self.tree_where(lambda t: document(t)["text"] == DEMO_HOME_TEXT,
                               "the demo home page's text")
        self.assertEqual(("NUVA", "application"), (tree["name"], tree["role"]))
        frame = tree["children"][0]
        self.assertEqual(("demo/home.vek", "frame"), (frame["name"], frame["role"]))
        self.assertEqual([0, 0, 495, 430], frame["window_extents"])
        links = document(tree)["children"]
        self.assertEqual(DEMO_LINKS, [(n["name"], n["role"]) for n in links])
        self.assertEqual(["click"] * len(links), [n["actions"][0] for n in links])
        self.assertIn("download", links[-1]["description"])
        self.assertEqual("", links[0]["description"])
        # "  Text, wrapping and colours" on row 9: 26 characters from x 14.
        self.assertEqual([14, 72, 26 * 6 + 1, 8], links[0]["window_extents"])
        controls = frame["children"][1:-1]
        self.assertEqual(CONTROLS, [(n["name"], n["role"]) for n in controls])
        self.assertEqual("demo/home.vek", controls[3]["text"])
        # The page fits: nothing to scroll to either way.
        self.assertEqual([False, False], [n["enabled"] for n in controls[5:]])
        status = frame["children"][-1]
        self.assertEqual(("notification", "", False), (status["role"], status["text"], status["showing"]))
        # Escape held ends it as always, quietly, and it leaves the bus.
        r.hold_key("Escape", 0.7)
        self.assertEqual(0, r.wait_exit(10))
        self.assertEqual("", r.stderr())
        r.wait_window_gone()
        winlib.wait_until(lambda: client("tree") is None, 10, "NUVA gone from the bus")

    def test_scrolled_page_reads_as_shown(self):
        r = self.start_on_home({"home.vek": LONG_PAGE})
        self.tree_where(lambda t: document(t)["text"].startswith("Row 0 caf\u00e9 \u2500\u2500 end\n"),
                        "the top of the long page")
        listener = self.listen()
        r.key("Down")
        r.wait_screen(pictures.matches(self.shot_of({"home.vek": LONG_PAGE}, "--scroll", "16", "home.vek")),
                      what="one step down")
        expected = "\n".join(row.replace("\x82", "\u00e9").replace("\xc4", "\u2500")
                             for row in LONG_ROWS[16:16 + 48])
        tree = self.tree_where(lambda t: document(t)["text"] == expected, "the rows one step down")
        self.assertTrue(control(tree, "Scroll up")["enabled"])
        listener.wait_for(lambda e: e["type"].startswith("object:text-changed:insert")
                          and e["role"] == "document frame", "the document's text-changed event")

    def test_link_action_follows_the_link(self):
        r, work = self.start_demo()
        self.tree_where(lambda t: len(document(t)["children"]) == 6, "the demo's links")
        listener = self.listen()
        self.assertIsNotNone(client("click", "Links, rules and characters", "link"))
        tree = self.tree_where(lambda t: t["children"][0]["name"] == "demo/symbols.vek",
                               "the frame named with the new location")
        self.assertTrue(document(tree)["text"].startswith("Links, rules and characters\n"))
        self.assertEqual("Back to the demo home", document(tree)["children"][-1]["name"])
        # Exactly what a click does: the window shows the page, back works.
        r.wait_screen(pictures.matches(winlib.shot(work, ["demo/symbols.vek"])), what="the linked page")
        listener.wait_for(lambda e: e["type"] == "document:load-complete", "load-complete")
        # Told once, as the document's new name (the frame answers it too).
        listener.wait_for(lambda e: e["type"] == "object:property-change:accessible-name"
                          and e["role"] == "document frame" and e["name"] == "demo/symbols.vek",
                          "the document's name change")
        self.assertIsNotNone(client("click", "Back", "push button"))
        self.tree_where(lambda t: document(t)["text"] == DEMO_HOME_TEXT, "the home page again")

    def test_tab_moves_the_focus_and_tells_it(self):
        r, _ = self.start_demo()
        self.tree_where(lambda t: len(document(t)["children"]) == 6, "the demo's links")
        listener = self.listen()
        focused = lambda name, on: lambda e: (  # noqa: E731
            e["type"] == "object:state-changed:focused" and e["name"] == name and e["detail1"] == on)
        r.key("Tab")
        listener.wait_for(focused("Text, wrapping and colours", 1), "focus on the first link")
        r.key("Tab")
        listener.wait_for(focused("Links, rules and characters", 1), "focus on the second link")
        listener.wait_for(focused("Text, wrapping and colours", 0), "the first link losing it")
        tree = client("tree")
        self.assertEqual(["Links, rules and characters"],
                         [n["name"] for n in walk(tree) if n["focused"]])
        # Past the page's last element: the controls, in Tab's order.
        r.key(*["Tab"] * 5)
        listener.wait_for(focused("Back", 1), "focus on Back")
        r.key("shift+Tab")
        listener.wait_for(focused("Download notes.txt", 1), "Shift+Tab back to the last link")

    def test_the_page_has_the_focus_when_the_window_becomes_active(self):
        r, _ = self.start_demo()
        self.tree_where(lambda t: document(t)["focused"], "the document focused in the active window")
        listener = self.listen()
        root = r.xvfb.run(["xwininfo", "-root", "-int"]).split("Window id: ")[1].split()[0]
        r.xvfb.run(["xdotool", "windowfocus", "--sync", root])
        listener.wait_for(lambda e: e["type"] == "window:deactivate" and e["role"] == "frame",
                          "the frame's deactivation")
        self.assertFalse(document(client("tree"))["focused"])
        r.xvfb.run(["xdotool", "windowfocus", "--sync", str(r.wid)])
        listener.wait_for(lambda e: e["type"] == "window:activate" and e["name"] == "demo/home.vek",
                          "the frame's activation")
        listener.wait_for(lambda e: e["type"] == "object:state-changed:focused" and e["detail1"] == 1
                          and e["role"] == "document frame", "the document focused again")

    def test_field_action_opens_it_for_typing(self):
        r, _ = self.start_demo()
        self.tree_where(lambda t: len(document(t)["children"]) == 6, "the demo's links")
        self.assertIsNotNone(client("click", "A form to fill in", "link"))
        tree = self.tree_where(lambda t: len(entries(document(t))) == 3, "the form's three fields")
        # Named by the label drawn before each on its row.
        self.assertEqual(["Your name:", "Favourite:", "A comment:"],
                         [n["name"] for n in entries(document(tree))])
        self.assertEqual("Submit", document(tree)["children"][-2]["name"])
        x, y, width, height = next(n for n in entries(document(tree)) if n["name"] == "Favourite:")[
            "window_extents"]
        closed = r.screenshot()
        self.assertIsNotNone(client("click", "Favourite:", "entry"))
        # Typing reaches the box once it is open: its cursor shows in the field.
        r.wait_screen(lambda image: pictures.differences(image, closed, (x, y, x + width - 1, y + height - 1)),
                      what="the colour field's entry box open")
        r.type_text("teal")
        r.key("Return")
        self.tree_where(lambda t: [n["text"] for n in entries(document(t))] == ["", "teal", ""],
                        "the typed text in the colour entry")

    def test_failed_download_is_read_from_the_status(self):
        self.start_demo()
        self.tree_where(lambda t: len(document(t)["children"]) == 6, "the demo's links")
        listener = self.listen()
        self.assertIsNotNone(client("click", "Download notes.txt", "link"))
        tree = self.tree_where(lambda t: status(t)["text"].startswith("Download failed:"),
                               "the failure in the status object")
        self.assertTrue(status(tree)["showing"])
        self.assertEqual(status(tree)["text"], status(tree)["name"])
        # Announced: it comes into view, which a screen reader speaks.
        listener.wait_for(lambda e: e["type"] == "object:state-changed:showing" and e["detail1"] == 1
                          and e["role"] == "notification", "the status coming into view")


class AccessZoomed(winlib.ProgramTest):
    screen = (1280, 1024)  # room for the window at zoom 2

    def test_extents_follow_the_zoom(self):
        work = self.workdir({"home.vek": LONG_PAGE}, ini="home.vek")
        r = self.start((), work, env={"NUVA_ZOOM": "2"})
        r.wait_window()
        tree = Access.tree_where(self, lambda t: t["children"][0]["window_extents"][2] == 990,
                                 "the frame at zoom 2")
        self.assertEqual([0, 0, 990, 860], tree["children"][0]["window_extents"])
        self.assertEqual([2 * 485, 2 * 350, 2 * 9, 2 * 35],
                         control(tree, "Scroll down")["window_extents"])
        # The document is the page window, x 2 to 482 and y 0 to 383.
        self.assertEqual([4, 0, 2 * 481, 2 * 384], document(tree)["window_extents"])
        # The screen's coordinates add the window's place on the screen.
        shell = dict(line.split("=") for line in
                     self.xvfb.run(["xdotool", "getwindowgeometry", "--shell", str(r.wid)]).split())
        self.assertEqual([int(shell["X"]), int(shell["Y"]), 990, 860],
                         tree["children"][0]["screen_extents"])


class WithoutTheBus(winlib.ProgramTest):
    """No screen reader's side: the window as nuva-shot draws it, nothing
    printed, however the bus is missing."""

    def test_window_as_before_and_nothing_printed(self):
        cases = [
            ("no session bus", {"DBUS_SESSION_BUS_ADDRESS": None}),
            ("a session bus nobody answers on",
             {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/nuva-bus"}),
            ("the bridge turned off", {"NO_AT_BRIDGE": "1"}),
        ]
        pages = {"home.vek": LONG_PAGE}
        expected = self.shot_of(pages, "home.vek")
        for what, env in cases:
            with self.subTest(what):
                r = self.start((), self.workdir(pages, ini="home.vek"), env=env)
                r.wait_window()
                r.wait_screen(pictures.matches(expected), what="the home page, " + what)
                r.hold_key("Escape", 0.7)
                self.assertEqual(0, r.wait_exit(10))
                self.assertEqual(("", b""), (r.stderr(), r.stdout()))
                r.wait_window_gone()
                if env.get("NO_AT_BRIDGE") or env.get("DBUS_SESSION_BUS_ADDRESS", "x") is None:
                    self.assertIsNone(client("tree", timeout=20))


class SilentBus(winlib.ProgramTest):
    """A session bus that takes connections and never answers (a hung bus
    daemon), or accepts the connection's start and then never answers: its
    library waits for ever, so NUVA must not ask it."""
    answers_the_start = False

    def setUp(self):
        super().setUp()
        folder = tempfile.mkdtemp(prefix="nuva-silent-bus-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.server = socket.socket(socket.AF_UNIX)
        self.server.bind(os.path.join(folder, "bus"))
        self.server.listen(16)
        self.addCleanup(self.server.close)
        self.held = []
        self.addCleanup(lambda: [c.close() for c in self.held])
        threading.Thread(target=self.accept, daemon=True).start()
        self.address = "unix:path=" + os.path.join(folder, "bus")

    def accept(self):
        try:
            while True:
                connection = self.server.accept()[0]
                self.held.append(connection)
                if self.answers_the_start:
                    threading.Thread(target=self.stall, args=(connection,), daemon=True).start()
        except OSError:
            pass

    @staticmethod
    def stall(connection):
        """Accepts the user as a bus does, then reads and says nothing."""
        try:
            while b"AUTH" not in connection.recv(256):
                pass
            connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            while connection.recv(256):
                pass
        except OSError:
            pass

    def test_the_window_appears_at_once_and_ends_at_once(self):
        pages = {"home.vek": LONG_PAGE}
        expected = self.shot_of(pages, "home.vek")
        for what, env in [("with the bridge", {}), ("without it", {"NO_AT_BRIDGE": "1"})]:
            with self.subTest(what):
                env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
                r = self.start((), self.workdir(pages, ini="home.vek"), env=env)
                r.wait_window(timeout=2)
                r.wait_screen(pictures.matches(expected), what="the home page")
                r.hold_key("Escape", 0.7)
                self.assertEqual(0, r.wait_exit(5))
                self.assertEqual("", r.stderr())
                r.wait_window_gone()


class StallingBus(SilentBus):
    answers_the_start = True


def document(tree):
    return tree["children"][0]["children"][0]


def status(tree):
    return tree["children"][0]["children"][-1]


def control(tree, name):
    return next(n for n in tree["children"][0]["children"] if n["name"] == name)


def entries(node):
    return [n for n in node["children"] if n["role"] == "entry"]


if __name__ == "__main__":
    # A private session bus for this script and everything it starts; the
    # accessibility bus then starts on it on demand.
    if os.environ.get("NUVA_PRIVATE_BUS") != "1":
        has_pyatspi = os.path.exists(DEBIAN_PYTHON) and subprocess.run(
            [DEBIAN_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode == 0
        if shutil.which("dbus-run-session") is None or not has_pyatspi:
            print("cannot run the screen-reader tests: dbus-run-session or Debian's python3-pyatspi "
                  "is missing (run tools/install-deps.sh)")
            print("0 passed, 1 failed, 0 skipped")
            sys.exit(1)
        os.environ["NUVA_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    winlib.main()
