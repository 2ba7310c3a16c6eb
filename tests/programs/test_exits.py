"""Whatever way a program ends, and however it was started: nothing of its
own is left on disk once it no longer runs, and nothing a running one
uses is taken from it. A browser killed with SIGKILL in the middle of a
download, and the next start of each of the three programs in its folder;
nuva-check stopped by a signal while it asks servers; the window closed by
another program; the terminal's browser ended by SIGTERM; and programs
started with a standard stream closed.

Every test gives the programs a TMPDIR of its own, to see just what they
leave there."""
import os
import pty
import shutil
import signal
import subprocess
import tempfile
import termios
import threading
import time

import pictures
import test_window_stop as stop
import winlib

PART_PREFIX = ".nuva-download-"


class Trickle:
    """Serves every request as the start of a long file that goes on
    arriving a few bytes a second, for as long as the client stays: a
    download that runs until it is ended, never cut by a time-out."""

    def __init__(self):
        self.listener = stop.Listener(self._serve)
        self.url = self.listener.url
        self.closed = threading.Event()

    def _serve(self, conn):
        threading.Thread(target=self._send, args=(conn,), daemon=True).start()

    def _send(self, conn):
        try:
            conn.recv(4096)
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 100000000\r\n\r\n" + b"x" * 1000)
            while not self.closed.wait(0.5):
                conn.sendall(b"x")
        except OSError:
            pass
        finally:
            conn.close()

    def close(self):
        self.closed.set()
        self.listener.close()


def answer_not_found(conn):
    """Answers the request at once, on a thread of its own, with a 404."""
    def answer():
        try:
            conn.recv(4096)
            conn.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        except OSError:
            pass
        finally:
            conn.close()
    threading.Thread(target=answer, daemon=True).start()


def restore_default_signals():
    """For a child: SIGINT and SIGHUP as a desktop session gives them, not
    ignored as under a background job or nohup."""
    for s in (signal.SIGINT, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


def parts(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(PART_PREFIX))


def private_folders(tmp):
    """What the programs made in their TMPDIR, which holds nothing else."""
    return sorted(os.listdir(tmp))


def wgets_of(pid):
    return [p for p in stop.children(pid) if stop.command_name(p) == "wget"]


class Exits(winlib.ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.silent = stop.Silent()
        cls.addClassCleanup(cls.silent.close)
        cls.trickle = Trickle()
        cls.addClassCleanup(cls.trickle.close)

    def private_tmp(self):
        tmp = tempfile.mkdtemp(prefix="nuva-exits-tmp-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        return tmp

    def download_pages(self):
        return {"home.vek": stop.vek(["#15", "^Get the file>%s/big.bin" % self.trickle.url, "|",
                                      "$A page with a download.", "|"])}

    def start_window(self, work, tmp):
        r = winlib.Running(self.xvfb, [winlib.program("nuva")], work, env={"TMPDIR": tmp},
                           logs=self.private_tmp())
        self._running.append(r)
        # The newest window: mapped last, so on top of any other.
        ids = winlib.wait_until(lambda: self.xvfb.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(r.pid), "--name", "^nuva$"],
            check=False).split() or None, 10, "the window of process %d" % r.pid)
        r.wid = int(ids[0])
        self.xvfb.run(["xdotool", "windowfocus", "--sync", str(r.wid)], check=False)
        return r

    def start_download(self, work, tmp):
        """A browser in `work` whose download from the trickling server has
        begun: its hidden part holds bytes. Returns it and the names of its
        part and of its settings folder."""
        before_parts, before_folders = set(parts(work)), set(private_folders(tmp))
        r = self.start_window(work, tmp)
        r.wait_screen(pictures.matches(self.shot_of(self.download_pages(), "home.vek")),
                      timeout=10, what="the page with the download link")
        r.click(20, 3)

        def begun():
            new = [p for p in parts(work) if p not in before_parts]
            folders = [f for f in private_folders(tmp) if f not in before_folders]
            if len(new) == 1 and os.path.getsize(os.path.join(work, new[0])) > 0 and folders:
                return new[0], folders[0]
            return None
        part, folder = winlib.wait_until(begun, 15, "the download to begin")
        return r, part, folder

    # -- what a kill leaves, and the next start

    def test_the_next_start_of_each_program_removes_what_a_killed_browser_left(self):
        starts = {
            "nuva": lambda work, tmp: self.start_window(work, tmp),
            "nuva-shot": lambda work, tmp: subprocess.run(
                [winlib.program("nuva-shot"), "home.vek", "out.png"], cwd=work,
                env=dict(os.environ, TMPDIR=tmp), stdin=subprocess.DEVNULL, capture_output=True,
                timeout=30),
            "nuva-check": lambda work, tmp: subprocess.run(
                [winlib.program("nuva-check"), "home.vek"], cwd=work,
                env=dict(os.environ, TMPDIR=tmp), stdin=subprocess.DEVNULL, capture_output=True,
                timeout=30),
        }
        for name, start in starts.items():
            with self.subTest(next_start=name):
                work, tmp = self.workdir(self.download_pages(), ini="home.vek"), self.private_tmp()
                # One browser goes on downloading all along: its part and
                # its settings are in use.
                live, live_part, live_folder = self.start_download(work, tmp)
                dead, dead_part, dead_folder = self.start_download(work, tmp)
                wget = wgets_of(dead.pid)
                dead.proc.send_signal(signal.SIGKILL)
                dead.proc.wait(5)
                for w in wget:
                    winlib.wait_until(lambda: not stop.running(w), 5, "the killed browser's wget")
                self.assertIn(dead_part, parts(work), "the kill left no part: nothing to test")
                self.assertIn(dead_folder, private_folders(tmp))

                started = start(work, tmp)
                if name != "nuva":
                    self.assertIn(started.returncode, (0, 1), started.stderr)
                winlib.wait_until(lambda: dead_part not in parts(work), 10,
                                  "%s to remove the killed browser's part" % name)
                winlib.wait_until(lambda: dead_folder not in private_folders(tmp), 10,
                                  "%s to remove the killed browser's folder" % name)
                self.assertEqual(parts(work), [live_part], "the running browser's part went")
                self.assertIn(live_folder, private_folders(tmp), "the running browser's folder went")
                self.assertTrue(os.path.exists(os.path.join(tmp, live_folder, "wgetrc")))
                self.assertTrue(live.alive())
                self.assertTrue(wgets_of(live.pid), "the running browser's download ended")
                for r in (started, live):
                    if isinstance(r, winlib.Running):
                        r.kill()

    # -- nuva-check stopped while it asks servers

    def test_nuva_check_ended_by_a_signal_during_remote_checks_leaves_nothing(self):
        # More servers than it asks at once (it asks one server one thing
        # at a time), none of which ever answers.
        servers = [stop.Silent() for _ in range(10)]
        for server in servers:
            self.addCleanup(server.close)
        lines = []
        for n, server in enumerate(servers):
            lines += ["_Target %d>%s/t%d.vek" % (n, server.url, n), "|"]
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                work, tmp = self.workdir({"links.vek": stop.vek(lines)}), self.private_tmp()
                proc = subprocess.Popen([winlib.program("nuva-check"), "--remote", "links.vek"],
                                        cwd=work, env=dict(os.environ, TMPDIR=tmp),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, preexec_fn=restore_default_signals)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                wgets = winlib.wait_until(lambda: len(wgets_of(proc.pid)) >= 8 and wgets_of(proc.pid),
                                          10, "nuva-check's wget probes")
                proc.send_signal(sig)
                self.assertTrue(winlib.ended_by_signal(proc.wait(5), sig), proc.returncode)
                for w in wgets:
                    winlib.wait_until(lambda: not stop.running(w), 5, "wget %d to end" % w)
                self.assertEqual(os.listdir(tmp), [], "temporary folders left behind")

    def test_nuva_check_stopped_at_any_moment_of_its_checks_leaves_nothing(self):
        # Servers that answer at once keep its threads making and removing
        # the folders of their transfers, while silent ones keep it from
        # ending; SIGTERM comes at moments spread over its run.
        answering = [stop.Listener(answer_not_found) for _ in range(4)]
        silent = [stop.Silent() for _ in range(2)]
        for server in answering + silent:
            self.addCleanup(server.close)
        lines = []
        for n in range(6):
            for server in answering + silent:
                lines += ["_T>%s/t%d.vek" % (server.url, n), "|"]
        work = self.workdir({"links.vek": stop.vek(lines)})
        for moment in range(30):
            tmp = self.private_tmp()
            proc = subprocess.Popen([winlib.program("nuva-check"), "--remote", "links.vek"],
                                    cwd=work, env=dict(os.environ, TMPDIR=tmp),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
            time.sleep(0.01 * moment)
            wgets = wgets_of(proc.pid)
            proc.send_signal(signal.SIGTERM)
            self.assertTrue(winlib.ended_by_signal(proc.wait(5), signal.SIGTERM),
                            "stopped after %d ms: %s" % (10 * moment, proc.returncode))
            for w in wgets:
                winlib.wait_until(lambda: not stop.running(w), 5, "wget %d to end" % w)
            self.assertEqual(os.listdir(tmp), [], "left when stopped after %d ms" % (10 * moment))

    # -- the window closed by another program

    def test_window_destroyed_by_another_program_ends_it_cleanly(self):
        for during in ("idle", "a download"):
            with self.subTest(during=during):
                work, tmp = self.workdir(self.download_pages(), ini="home.vek"), self.private_tmp()
                if during == "idle":
                    r = self.start_window(work, tmp)
                    r.wait_screen(pictures.matches(self.shot_of(self.download_pages(), "home.vek")),
                                  timeout=10, what="the page")
                    wgets = []
                else:
                    r, _, _ = self.start_download(work, tmp)
                    wgets = wgets_of(r.pid)
                self.xvfb.run(["xdotool", "windowclose", str(r.wid)])
                closed = time.monotonic()
                status = r.wait_exit(10)
                self.assertIsNotNone(status, "the program outlived its window")
                print("window closed to exit: %d ms" % round((time.monotonic() - closed) * 1000))
                self.assertNotEqual(status, 0)
                lines = r.stderr().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("window", lines[0])
                for w in wgets:
                    winlib.wait_until(lambda: not stop.running(w), 5, "wget to end with the program")
                self.assertEqual(os.listdir(tmp), [])
                self.assertEqual(parts(work), [])
                # The fetch set is free for the next browser, and its lock
                # file gone with the window.
                self.assertFalse(os.path.exists(os.path.join(work, "SYS", "VEKT0.LCK")))

    # -- the terminal's browser

    def test_sigterm_with_the_console_back_end_restores_the_terminal_and_leaves_nothing(self):
        work = self.workdir({}, ini=self.silent.url + "/page")
        tmp = self.private_tmp()
        controller, terminal = pty.openpty()
        self.addCleanup(os.close, controller)
        before = self.silent.count()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                "SDL_VIDEODRIVER")}
        proc = subprocess.Popen([winlib.program("nuva")], cwd=work, env=dict(env, TMPDIR=tmp),
                                stdin=terminal, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=restore_default_signals)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        winlib.wait_until(lambda: self.silent.count() > before, 10, "wget to connect")
        wgets = winlib.wait_until(lambda: wgets_of(proc.pid) or None, 5, "wget as a child")
        winlib.wait_until(lambda: not termios.tcgetattr(terminal)[3] & termios.ECHO, 5,
                          "the terminal to be read key by key")
        self.assertTrue(private_folders(tmp), "no settings folder while the transfer runs")
        proc.send_signal(signal.SIGTERM)
        self.assertTrue(winlib.ended_by_signal(proc.wait(5), signal.SIGTERM), proc.returncode)
        for w in wgets:
            winlib.wait_until(lambda: not stop.running(w), 5, "wget to end with the program")
        self.assertEqual(os.listdir(tmp), [], "temporary files left behind")
        flags = termios.tcgetattr(terminal)[3]
        os.close(terminal)
        self.assertEqual(flags & (termios.ECHO | termios.ICANON), termios.ECHO | termios.ICANON,
                         "the terminal was left without echo")

    # -- a standard stream closed

    def test_programs_started_with_a_standard_stream_closed(self):
        """A write to a closed standard output is an error that is told;
        the stream's number never goes to a file the program opens."""
        page = stop.vek(["$A page.", "|", "_>", "|"])  # a link with no label: one finding
        cases = [
            # (what, argv, closed streams, status, what stderr says)
            ("nuva-shot to a closed output", ["nuva-shot", "page.vek", "-"], (1,), 1,
             "nuva-shot: cannot write standard output: it is closed\n"),
            ("nuva-shot with no input and no error stream", ["nuva-shot", "page.vek", "out.png"],
             (0, 2), 0, None),
            ("nuva-check to a closed output", ["nuva-check", "page.vek"], (1,), 1,
             "nuva-check: cannot write standard output: it is closed\n"),
            ("nuva -ver to a closed output", ["nuva", "-ver"], (1,), 1,
             "nuva: cannot write standard output: it is closed\n"),
        ]
        for what, argv, closed, status, said in cases:
            with self.subTest(what):
                work = self.workdir({"page.vek": page})
                err = os.path.join(self.private_tmp(), "stderr")
                with open(err, "wb") as err_file:
                    def close_streams(err_fd=err_file.fileno()):
                        os.dup2(err_fd, 2)
                        for fd in closed:
                            os.close(fd)
                    done = subprocess.run([winlib.program(argv[0])] + argv[1:], cwd=work,
                                          env=dict(os.environ, TMPDIR=self.private_tmp()),
                                          preexec_fn=close_streams, timeout=30)
                with open(err) as f:
                    message = f.read()
                self.assertEqual(done.returncode, status, message)
                if said is not None:
                    self.assertEqual(message, said)
                lock = os.path.join(work, "SYS", "VEKT0.LCK")
                self.assertFalse(os.path.exists(lock) and os.path.getsize(lock),
                                 "something was written into the lock file")
                if argv[-1] == "out.png":
                    with open(os.path.join(work, "out.png"), "rb") as f:
                        self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    winlib.main()
