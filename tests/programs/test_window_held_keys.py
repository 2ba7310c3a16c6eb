"""Keys pressed while a transfer holds the window do nothing, with the real
wget and a loopback server that answers only when the test lets it: a
second Enter on a download link saves no second file, Alt+Left pressed
during a download does not go back once it ends, and Tab, Enter and Down
pressed while a page loads do not act on the page that comes. Each check
that something did not happen waits for a later key whose effect shows:
the key queue keeps its order, so a key left waiting would act first."""
import http.server
import os
import threading
import time

import pictures
import winlib

CHUNK = 64 * 1024
CHUNKS = 4
BODY = bytes((i * 131 + i // 977) & 0xFF for i in range(CHUNK * CHUNKS))
# Rows of text after the link, so that Down has somewhere to go.
ROWS = "".join("$Row %d below the link\n|\n" % n for n in range(120))
# Time for keys sent to reach the window's queue before the transfer may
# end: the keys are only part of the test while wget still runs.
KEYS_ARRIVE = 1.0


class Server(http.server.ThreadingHTTPServer):
    """Serves /file.bin a chunk for each release of `chunks`, and the page
    /slow.vek once `page` is set (to nuva-shot too, after that); `asked`
    is set as a request comes, so the test knows wget runs."""
    daemon_threads = True

    def __init__(self, slow_page):
        super().__init__(("127.0.0.1", 0), Handler)
        self.chunks = threading.Semaphore(0)
        self.page = threading.Event()
        self.asked = threading.Event()
        self.slow_page = slow_page.encode("latin-1")
        self.url = "http://127.0.0.1:%d" % self.server_address[1]
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def close(self):
        for _ in range(CHUNKS):
            self.chunks.release()
        self.page.set()
        self.shutdown()
        self.server_close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        if self.path == "/slow.vek":
            self.server.asked.set()
            # Bounded, so that a test that fails never holds the server.
            if self.server.page.wait(30):
                self.send_body(self.server.slow_page)
            return
        if self.path != "/file.bin":
            self.send_error(404)
            return
        self.server.asked.set()
        self.send_body(BODY, self.server.chunks)

    def send_body(self, body, chunks=None):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for at in range(0, len(body), CHUNK):
            if chunks and not chunks.acquire(timeout=30):
                return
            self.wfile.write(body[at:at + CHUNK])
            self.wfile.flush()

    def log_message(self, *args):
        pass


class HeldKeys(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        self.server = Server("_First link>second.vek\n|\n" + ROWS)
        self.addCleanup(self.server.close)
        self.pages = {
            "home.vek": "_Files>files.vek\n|\n$A short home page.\n",
            "files.vek": "^Get the file>%s/file.bin\n|\n%s" % (self.server.url, ROWS),
            "second.vek": "$The first link's page.\n",
        }

    def wait_asked(self):
        self.assertTrue(self.server.asked.wait(10), "wget never asked the server")

    def test_enter_and_alt_left_during_a_download_do_nothing(self):
        r = self.start_on_home(self.pages)
        r.key("Tab", "Return")
        r.wait_screen(pictures.matches(self.shot_of(self.pages, "files.vek")), what="files.vek")
        r.key("Tab", "Return")
        self.wait_asked()
        # A second Enter on the same link, then Back, while the file comes.
        r.key("Return", "alt+Left")
        time.sleep(KEYS_ARRIVE)
        for _ in range(CHUNKS):
            self.server.chunks.release()
        # The file takes its name once the transfer has ended. Down then
        # scrolls this page: had Enter waited, a second download would
        # hold the window first; had Alt+Left, home would show, where Down
        # does nothing.
        winlib.wait_until(lambda: os.path.exists(os.path.join(r.cwd, "file.bin")), 15,
                          "the file saved")
        r.key("Down")
        r.wait_screen(pictures.matches(self.shot_of(self.pages, "--scroll", "16", "files.vek")),
                      timeout=15, what="files.vek one step down")
        saved = sorted(n for n in os.listdir(r.cwd) if not n.startswith(".") and n != "SYS")
        self.assertEqual([n for n in saved if n.startswith("file.bin")], ["file.bin"])
        with open(os.path.join(r.cwd, "file.bin"), "rb") as f:
            self.assertTrue(f.read() == BODY, "the saved file differs from what was sent")

    def test_tab_enter_and_down_during_a_page_load_do_not_act_on_the_new_page(self):
        r = self.start_on_home(self.pages)
        location = self.server.url + "/slow.vek"
        r.key("ctrl+l")
        r.type_text(location)
        r.key("Return")
        self.wait_asked()
        r.key("Tab", "Return")
        r.key_down("Down")
        time.sleep(KEYS_ARRIVE)
        self.server.page.set()
        expected = self.shot_of(self.pages, location)
        r.wait_screen(pictures.matches(expected), timeout=15, what="the new page at its top")
        r.key_up("Down")
        # One Down now: one step, not two, and not the first link's page.
        r.key("Down")
        r.wait_screen(pictures.matches(self.shot_of(self.pages, "--scroll", "16", location)),
                      timeout=10, what="the new page one step down")


if __name__ == "__main__":
    winlib.main()
