"""nuva-shot --scroll N draws what N/16 presses of Down show in the window,
on a page whose rows above the window move when a pass lower down fetches
a fragment for the first time: an include without a location reads the
first free fragment slot, whose file holds what an earlier page left there,
so a slot taken lower down makes it read another. The fragment is fetched
by the real wget from a loopback server."""
import functools
import http.server
import os
import shutil
import tempfile
import threading

import pictures
import winlib

BELOW = "|\n" * 70
STEPS = 5


def seed_fragment_files(work):
    """What an earlier page left in the four fragment files, each of a
    length of its own, so a wrong slot moves every row below it."""
    for n in range(1, 5):
        with open(os.path.join(work, "SYS", "VEKT0%d.VEK" % n), "w") as f:
            f.write(("left%d " % n) * (n * 25) + "\n")


class ScrollLikeTheWindow(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        served = tempfile.mkdtemp(prefix="nuva-served-")
        self.addCleanup(shutil.rmtree, served, ignore_errors=True)
        with open(os.path.join(served, "frag.vek"), "w") as f:
            f.write("The fragment fetched lower down\n")
        handler = functools.partial(Quiet, directory=served)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        self.location = "http://127.0.0.1:%d/frag.vek" % server.server_address[1]

    def test_down_presses_and_scroll_agree(self):
        page = '"\n$top\n' + BELOW + '"' + self.location + "\n$bottom\n" + BELOW
        work = self.workdir({"page.vek": page}, ini="page.vek")
        expected = []
        for step in range(1, STEPS + 1):
            seed_fragment_files(work)
            expected.append(winlib.shot(work, ["--scroll", str(16 * step), "page.vek"]))
        seed_fragment_files(work)
        r = self.start((), work)
        r.wait_window()
        for step in range(1, STEPS + 1):
            r.key("Down")
            r.wait_screen(pictures.matches(expected[step - 1]), timeout=10,
                          what="the window after %d presses of Down" % step)
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0, r.stderr())


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    winlib.main()
