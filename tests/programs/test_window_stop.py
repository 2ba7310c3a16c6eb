"""Ending and stopping under way, with the real window, the real wget and
loopback servers of this script's own: the display going away, SIGTERM,
SIGINT and SIGHUP, each while idle or during a transfer to a server that
accepts and never answers; a brief Escape that stops the transfers of its
pass and leaves the page as far as it arrived; Escape held that ends the
program; and a timed refresh that would fetch from a dead server for ever.

Whatever ends the program must leave no wget running and no settings folder
in its TMPDIR, which every test here makes private to check just that."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import pictures
import winlib
from test_window_keyboard import cells, marked_only

# On the label of a link on window row 0, the first line of every page here
# that has one.
NEXT_LINK = (20, 3)


class Listener:
    """A loopback socket whose accept loop, on one thread of its own, hands
    each connection to `take` until the socket is closed."""

    def __init__(self, take):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        self.take = take
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.take(conn)

    def close(self):
        self.sock.close()


class Silent:
    """Accepts every connection and never answers; counts them."""

    def __init__(self):
        self.connections = []
        self.lock = threading.Lock()
        self.listener = Listener(self._keep)
        self.url = self.listener.url

    def _keep(self, conn):
        with self.lock:
            self.connections.append(conn)

    def count(self):
        with self.lock:
            return len(self.connections)

    def close(self):
        self.listener.close()
        with self.lock:
            for c in self.connections:
                c.close()


class Halfway:
    """Serves whole bodies by path, except those in `parts`: for those it
    sends the headers of a far longer body and the part given, and then,
    while `hang` is true, keeps the connection open without another byte;
    otherwise it closes it there, as a failing server does."""

    def __init__(self):
        self.bodies, self.parts = {}, {}
        self.hang = True
        self.held = []
        self.listener = Listener(self._serve)
        self.url = self.listener.url

    def _serve(self, conn):
        threading.Thread(target=self._answer, args=(conn,), daemon=True).start()

    def _answer(self, conn):
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = conn.recv(4096)
            if not chunk:
                conn.close()
                return
            request += chunk
        path = request.split(b" ")[1].decode()
        if path in self.parts:
            part = self.parts[path]
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % (len(part) + 100000) + part)
            if self.hang:
                self.held.append(conn)
                return
        else:
            body = self.bodies.get(path, b"")
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        conn.close()

    def close(self):
        self.listener.close()
        for c in self.held:
            c.close()


def vek(lines):
    return "\r\n".join(lines) + "\r\n"


def children(pid):
    """The process ids of the program's children, from every thread."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(p) for p in f.read().split()]
    except FileNotFoundError:
        pass
    return found


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def running(pid):
    """Whether the process exists and is not a zombie waiting for its
    (new) parent to collect it."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def failure_shown(page, message):
    """A check for wait_screen: the page as it was, but for the band of the
    download's failure message (window rows 40 to 42 across the page
    window), which holds light grey and the black of the message's scale-2
    text, reaching into its last character and no further."""
    x1, y1, x2, y2 = 2, 320, 482, 343
    right = 10 + 12 * len(message) - 1
    outside = [(0, 0, 494, y1 - 1), (0, y2 + 1, 494, 429), (0, y1, x1 - 1, y2), (x2 + 1, y1, 494, y2)]

    def check(image):
        if any(pictures.differences(image, page, region=box, limit=1) for box in outside):
            return False
        last_character = False
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                p = image.pixel(x, y)
                if p == pictures.PALETTE[0]:
                    if not (10 <= x <= right and 322 <= y <= 337):
                        return False
                    last_character = last_character or x > right - 12
                elif p != pictures.PALETTE[7]:
                    return False
        return last_character
    return check


class Stopping(winlib.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.silent = Silent()
        cls.addClassCleanup(cls.silent.close)
        cls.halfway = Halfway()
        cls.addClassCleanup(cls.halfway.close)
        cls.halfway.bodies["/whole.vek"] = vek(["#10", "$A whole page from a server that answers.", "|"]).encode()

    # -- helpers

    def fragments_page(self):
        """A link to a page that arrives whole, then four fragments on the
        silent server and a line of text."""
        lines = ["#14", "_Next page>%s/whole.vek" % self.halfway.url, "|", "#15", "$Four fragments:", "|"]
        for n in range(1, 5):
            lines += ["#%d" % (10 + n), '"%s/f%d' % (self.silent.url, n), "|"]
        return lines + ["#7", "$The end of the page.", "|"]

    def private_tmp(self):
        tmp = tempfile.mkdtemp(prefix="nuva-tmp-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        return tmp

    def start_in(self, pages, home, tmp, xvfb=None):
        """Starts the program with `home` as its home location and `tmp` as
        its TMPDIR, with SIGINT and SIGHUP as a desktop session gives them:
        a test run from a background job or under nohup would otherwise
        pass them on ignored."""
        work = self.workdir(pages, ini=home)
        saved = {s: signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGHUP)}
        try:
            if xvfb is None:
                r = self.start((), work, env={"TMPDIR": tmp})
            else:
                r = winlib.Running(xvfb, [winlib.program("nuva")], work, env={"TMPDIR": tmp})
                self._running.append(r)
        finally:
            for s, handler in saved.items():
                signal.signal(s, handler)
        r.wait_window()
        return r

    def wait_for_wget(self, r, tmp, connections_before):
        """Waits until the program's wget has connected to the silent server
        and its settings folder is in `tmp`; returns wget's process id. `r`
        is the Running program or a process id."""
        pid = r if isinstance(r, int) else r.pid
        winlib.wait_until(lambda: self.silent.count() > connections_before, 10,
                          "wget to connect to the silent server")
        wgets = winlib.wait_until(
            lambda: [p for p in children(pid) if command_name(p) == "wget"] or None, 5,
            "wget as a child")
        self.assertTrue([n for n in os.listdir(tmp) if n.startswith("nuva-")],
                        "no settings folder while the transfer runs")
        return wgets[0]

    def assert_nothing_left(self, wget, tmp):
        winlib.wait_until(lambda: not running(wget), 2, "wget to end with the program")
        self.assertEqual(os.listdir(tmp), [], "temporary files left behind")

    def expected(self, pages, location, fragments_from=None):
        """nuva-shot's picture of `location`; the silent server's fragments
        replaced by ones that fail at once, as a stopped one shows."""
        work = self.workdir(pages)
        if fragments_from:
            for name in pages:
                path = os.path.join(work, name)
                with open(path, encoding="latin-1") as f:
                    text = f.read()
                with open(path, "w", encoding="latin-1", newline="") as f:
                    f.write(text.replace(self.silent.url, fragments_from))
        return winlib.shot(work, [location])

    def refused_url(self):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        return "http://127.0.0.1:%d" % port

    # -- the display goes away

    def test_display_gone_while_idle_ends_it_with_a_line(self):
        xvfb = winlib.Xvfb()
        self.addCleanup(xvfb.stop)
        tmp = self.private_tmp()
        pages = {"home.vek": vek(["$Idle.", "|"])}
        r = self.start_in(pages, "home.vek", tmp, xvfb)
        r.wait_screen(pictures.matches(self.expected(pages, "home.vek")), what="the idle page")
        xvfb.proc.terminate()
        ended = time.monotonic()
        status = r.wait_exit(5)
        print("display ended to exit: %d ms" % round((time.monotonic() - ended) * 1000))
        self.assertIsNotNone(status, "the program outlived its display")
        self.assertNotEqual(status, 0)
        lines = r.stderr().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("display", lines[0])
        self.assertEqual(os.listdir(tmp), [])

    def test_display_gone_during_a_transfer_ends_the_transfer(self):
        xvfb = winlib.Xvfb()
        self.addCleanup(xvfb.stop)
        tmp = self.private_tmp()
        before = self.silent.count()
        r = self.start_in({}, self.silent.url + "/page", tmp, xvfb)
        wget = self.wait_for_wget(r, tmp, before)
        xvfb.stop()
        status = r.wait_exit(5)
        self.assertIsNotNone(status, "the program outlived its display")
        self.assertNotEqual(status, 0)
        self.assert_nothing_left(wget, tmp)

    # -- signals

    def test_signals_during_a_transfer_end_it_and_its_transfer(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                tmp = self.private_tmp()
                before = self.silent.count()
                r = self.start_in({}, self.silent.url + "/page", tmp)
                wget = self.wait_for_wget(r, tmp, before)
                r.proc.send_signal(sig)
                # Ended by the signal itself, as whoever sent it expects.
                self.assertTrue(winlib.ended_by_signal(r.wait_exit(5), sig), r.proc.returncode)
                self.assert_nothing_left(wget, tmp)
                r.wait_window_gone()

    def test_nuva_shot_ended_during_a_transfer_leaves_nothing(self):
        tmp = self.private_tmp()
        work = self.workdir({})
        before = self.silent.count()
        proc = subprocess.Popen([winlib.program("nuva-shot"), self.silent.url + "/page",
                                 os.path.join(work, "out.png")], cwd=work, env=dict(os.environ, TMPDIR=tmp),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        wget = self.wait_for_wget(proc.pid, tmp, before)
        proc.send_signal(signal.SIGTERM)
        self.assertTrue(winlib.ended_by_signal(proc.wait(5), signal.SIGTERM), proc.returncode)
        self.assert_nothing_left(wget, tmp)

    def test_signal_to_a_second_window_removes_its_own_fetch_files(self):
        """A second window in a folder fetches into files of its own, which
        go when it ends, also when a signal ends it."""
        tmp = self.private_tmp()
        first = self.start_in({"home.vek": vek(["$The first window.", "|"])}, "home.vek", tmp)
        logs = tempfile.mkdtemp(prefix="nuva-logs-")
        self._dirs.append(logs)
        with open(os.path.join(first.cwd, "SYS", "VEK.INI"), "w") as f:
            f.write(self.halfway.url + "/whole.vek\r\n")
        second = winlib.Running(self.xvfb, [winlib.program("nuva")], first.cwd, env={"TMPDIR": tmp},
                                logs=logs)
        self._running.append(second)
        page = os.path.join(first.cwd, "SYS", "VEKT00-1.VEK")
        whole = self.halfway.bodies["/whole.vek"]
        winlib.wait_until(lambda: os.path.exists(page) and open(page, "rb").read() == whole, 10,
                          "the second window's page")
        second.proc.send_signal(signal.SIGTERM)
        self.assertTrue(winlib.ended_by_signal(second.wait_exit(5), signal.SIGTERM),
                        second.proc.returncode)
        self.assertEqual([n for n in os.listdir(os.path.join(first.cwd, "SYS")) if n.startswith("VEKT0")
                          and n.endswith("-1.VEK")], [], "the second window's fetch files stayed")
        self.assertTrue(first.alive())

    def test_signal_while_idle_ends_it(self):
        tmp = self.private_tmp()
        r = self.start_in({"home.vek": vek(["$Idle.", "|"])}, "home.vek", tmp)
        r.proc.send_signal(signal.SIGTERM)
        self.assertTrue(winlib.ended_by_signal(r.wait_exit(5), signal.SIGTERM), r.proc.returncode)
        self.assertEqual([n for n in os.listdir(os.path.join(r.cwd, "SYS")) if n.endswith(".LCK")],
                         [], "the lock file stayed")

    # -- Escape

    def test_brief_escape_stops_the_fragments_and_shows_the_page(self):
        tmp = self.private_tmp()
        pages = {"home.vek": vek(self.fragments_page())}
        before = self.silent.count()
        r = self.start_in(pages, "home.vek", tmp)
        expected = self.expected(pages, "home.vek", self.refused_url())
        wget = self.wait_for_wget(r, tmp, before)
        r.key("Escape")
        pressed = time.monotonic()
        r.wait_screen(pictures.matches(expected), timeout=5, what="the page with its fragments stopped")
        print("Escape to page: %d ms" % round((time.monotonic() - pressed) * 1000))
        self.assert_nothing_left(wget, tmp)
        # The three fragments after the stopped one were never asked for.
        self.assertEqual(self.silent.count(), before + 1)
        self.assertTrue(r.alive(), "a brief Escape ended the program")
        # Later passes fetch again.
        r.click(*NEXT_LINK)
        r.wait_screen(pictures.matches(self.expected({}, self.halfway.url + "/whole.vek")),
                      timeout=10, what="the next page, fetched after the stop")

    def test_stopped_page_shows_what_arrived_as_a_failed_one(self):
        self.halfway.parts["/part.vek"] = vek(["#14", "$The first part arrived.", "|",
                                               "#11", "$And so did this line.", "|"]).encode()
        location = self.halfway.url + "/part.vek"
        self.halfway.hang = False
        try:
            failed = self.expected({}, location)
        finally:
            self.halfway.hang = True
        tmp = self.private_tmp()
        r = self.start_in({}, location, tmp)
        wget = winlib.wait_until(
            lambda: [p for p in children(r.pid) if command_name(p) == "wget"] or None, 10,
            "wget as a child")[0]
        arrived = os.path.join(r.cwd, "SYS", "VEKT00.VEK")
        winlib.wait_until(lambda: os.path.exists(arrived) and os.path.getsize(arrived) == len(
            self.halfway.parts["/part.vek"]), 10, "the first part to arrive")
        r.key("Escape")
        r.wait_screen(pictures.matches(failed), timeout=5, what="the part that arrived")
        self.assert_nothing_left(wget, tmp)
        self.assertTrue(r.alive(), "a brief Escape ended the program")

    def test_escape_held_during_transfers_ends_it(self):
        tmp = self.private_tmp()
        before = self.silent.count()
        r = self.start_in({"home.vek": vek(self.fragments_page())}, "home.vek", tmp)
        wget = self.wait_for_wget(r, tmp, before)
        r.key_down("Escape")
        try:
            self.assertEqual(r.wait_exit(5), 0, "Escape held did not end the program")
        finally:
            r.key_up("Escape")
        self.assert_nothing_left(wget, tmp)

    def download_page(self):
        return {"home.vek": vek(["#15", "^Get the file>%s/file.bin" % self.silent.url, "|",
                                 "$A page with a download.", "|"])}

    def start_download(self, tmp):
        """Starts the program on a page with a download link to the silent
        server, clicks it and waits for wget; returns the program, the
        page's picture and wget's process id."""
        pages = self.download_page()
        page = self.expected(pages, "home.vek")
        r = self.start_in(pages, "home.vek", tmp)
        r.wait_screen(pictures.matches(page), what="the page")
        before = self.silent.count()
        r.click(20, 3)
        return r, page, self.wait_for_wget(r, tmp, before)

    def assert_no_download_file(self, r):
        self.assertEqual([n for n in os.listdir(r.cwd) if n.startswith(("file.bin", ".nuva-download-"))],
                         [], "the download left a file")

    def test_brief_escape_stops_a_download_and_says_so(self):
        tmp = self.private_tmp()
        r, page, wget = self.start_download(tmp)
        r.key("Escape")
        r.wait_screen(failure_shown(page, "Download failed: stopped"), timeout=5,
                      what="the page again, with the download's failure over it")
        self.assert_nothing_left(wget, tmp)
        self.assert_no_download_file(r)
        self.assertTrue(r.alive(), "a brief Escape ended the program")

    def test_signal_during_a_download_leaves_no_part_of_it(self):
        tmp = self.private_tmp()
        r, _, wget = self.start_download(tmp)
        r.proc.send_signal(signal.SIGTERM)
        self.assertTrue(winlib.ended_by_signal(r.wait_exit(5), signal.SIGTERM), r.proc.returncode)
        self.assert_nothing_left(wget, tmp)
        self.assert_no_download_file(r)

    def test_stop_also_ends_a_refresh_to_a_dead_server(self):
        """A page that refreshes itself every second and fetches fragments
        from a server that never answers: once the reader stops it, it
        does not start again by itself."""
        tmp = self.private_tmp()
        lines = ["~0>loop.vek"] + self.fragments_page()
        pages = {"loop.vek": vek(lines)}
        before = self.silent.count()
        r = self.start_in(pages, "loop.vek", tmp)
        wget = self.wait_for_wget(r, tmp, before)
        r.key("Escape")
        expected = self.expected(pages, "loop.vek", self.refused_url())
        r.wait_screen(pictures.matches(expected), timeout=5, what="the page with its fragments stopped")
        self.assert_nothing_left(wget, tmp)
        # Left alone, it would fetch again within a second or two. Once that
        # time is past, Tab is the proof that the loop has looked at the clock
        # since (it does in every pass): its mark comes over the first link
        # of the page that stayed.
        time.sleep(2.5)
        r.key("Tab")
        r.wait_screen(lambda image: marked_only(image, expected, cells(0, 0, 6 * len("Next page"))),
                      what="the mark on the link of the stopped page")
        self.assertEqual(self.silent.count(), before + 1, "the refresh fetched again")


if __name__ == "__main__":
    winlib.main()
