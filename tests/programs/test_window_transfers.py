"""Transfers as a reader sees them in the real window, with the real wget
and a loopback server of this script's own: a download's progress changing
under its message while the body arrives a chunk at a time, and a page that
cannot be had drawn with a notice that says why."""
import http.server
import os
import threading

import pictures
import winlib

CHUNK = 64 * 1024
CHUNKS = 12
BODY = bytes((i * 131 + i // 977) & 0xFF for i in range(CHUNK * CHUNKS))
# The band of the download message's second line, where its progress stands.
PROGRESS_BAND = (2, 344, 482, 367)


class Server(http.server.ThreadingHTTPServer):
    """Serves /file.bin a chunk for each release of `gate`; 404 otherwise."""
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.gate = threading.Semaphore(0)
        self.url = "http://127.0.0.1:%d" % self.server_address[1]
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def close(self):
        for _ in range(CHUNKS):
            self.gate.release()
        self.shutdown()
        self.server_close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        if self.path != "/file.bin":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        for at in range(0, len(BODY), CHUNK):
            # Bounded, so that a test that fails never holds the server.
            if not self.server.gate.acquire(timeout=30):
                return
            self.wfile.write(BODY[at:at + CHUNK])
            self.wfile.flush()

    def log_message(self, *args):
        pass


def band(image, box):
    x1, y1, x2, y2 = box
    return bytes(b for y in range(y1, y2 + 1)
                 for b in image.rgb[(y * image.width + x1) * 3:(y * image.width + x2 + 1) * 3])


def has_text(image, box):
    x1, y1, x2, y2 = box
    return any(image.pixel(x, y) == pictures.PALETTE[0]
               for y in range(y1, y2 + 1) for x in range(x1, x2 + 1))


class Transfers(winlib.ProgramTest):
    def setUp(self):
        super().setUp()
        self.server = Server()
        self.addCleanup(self.server.close)

    def test_download_progress_changes_while_the_body_arrives(self):
        pages = {"home.vek": "#15\r\n^Get the file>%s/file.bin\r\n|\r\n$A page.\r\n|\r\n" % self.server.url}
        page = self.shot_of(pages, "home.vek")
        r = self.start_on_home(pages)
        r.click(20, 3)
        seen = []
        for step in range(3):
            self.server.gate.release()
            shown = r.wait_screen(
                lambda image: has_text(image, PROGRESS_BAND) and band(image, PROGRESS_BAND) not in seen,
                timeout=10, what="the progress to change after chunk %d" % (step + 1))
            self.assertTrue(has_text(shown, (10, 322, 482, 337)), "the message went away")
            seen.append(band(shown, PROGRESS_BAND))
        for _ in range(CHUNKS - 3):
            self.server.gate.release()
        r.wait_screen(pictures.matches(page), timeout=10, what="the page again once the file is saved")
        with open(os.path.join(r.cwd, "file.bin"), "rb") as f:
            self.assertTrue(f.read() == BODY, "the saved file differs from what was sent")

    def test_a_page_that_cannot_be_had_says_why_over_it(self):
        location = self.server.url + "/missing.vek"
        work = self.workdir({}, ini=location)
        expected = winlib.shot(work, [location])
        r = self.start((), work)
        r.wait_window()
        r.wait_screen(pictures.notice_over(expected, "Cannot open: not found", location + " (404 Not Found)"),
                      timeout=10, what="the page with the reason over it")


if __name__ == "__main__":
    winlib.main()
