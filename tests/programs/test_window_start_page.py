"""`nuva [-S] [LOCATION]` in a real window: the page given opens instead
of the home page, which stays home; a page in a site's sub-folder runs
from the site's folder, so its links lead where they lead for a reader
there; an http:// location is fetched from a loopback server."""
import http.server
import os
import threading

import pictures
import winlib

HOME = (52, 402)
FIRST_LINK = (5, 3)  # inside a link on the first row

PAGES = {
    "home.vek": "#14\n$The home page\n",
    "about.vek": "#10\n$About this site\n|\n_Home page>home.vek\n",
    # Links in a site are written from its folder, wherever the page lies.
    "sub/page.vek": "_To the about page>about.vek\n|\n$A page in a sub-folder\n",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"#11\n$A page from the server\n"
        self.send_response(200 if self.path == "/served.vek" else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class StartPage(winlib.ProgramTest):
    def site(self):
        work = self.workdir(PAGES, ini="home.vek")
        return work

    def shot(self, work, *args):
        return winlib.shot(work, args, out=os.path.join(work, "expected.png"))

    def settings(self, work):
        with open(os.path.join(work, "SYS", "VEK.INI"), "rb") as f:
            return f.read()

    def test_the_page_given_opens_and_home_stays_home(self):
        work = self.site()
        about, home = self.shot(work, "about.vek"), self.shot(work, "home.vek")
        r = self.start(["about.vek", "ignored.vek"], work)
        r.wait_window()
        r.wait_screen(pictures.matches(about), what="the page given on the command line")
        r.click(*HOME)
        r.wait_screen(pictures.matches(home), what="the home page after Home")
        self.assertEqual(self.settings(work), b"home.vek\r\n")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        self.assertEqual(r.stderr(), "")

    def test_a_page_in_a_sub_folder_runs_from_its_site(self):
        work = self.site()
        page, about = self.shot(work, "sub/page.vek"), self.shot(work, "about.vek")
        sub = os.path.join(work, "sub")
        r = winlib.Running(self.xvfb, [winlib.program("nuva"), "page.vek"], sub,
                           logs=self.workdir())
        self._running.append(r)
        r.wait_window()
        r.wait_screen(pictures.matches(page), what="sub/page.vek, addressed from the site")
        r.click(*FIRST_LINK)
        r.wait_screen(pictures.matches(about), what="about.vek after its link")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)
        self.assertEqual(sorted(os.listdir(sub)), ["page.vek"])

    def test_the_large_window_and_a_file_uri(self):
        work = self.site()
        about = self.shot(work, "-S", "about.vek")
        r = self.start(["-S", "file://" + os.path.join(work, "about.vek")], self.workdir())
        r.wait_window()
        r.wait_screen(pictures.matches(about), what="about.vek in the large window")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)

    def test_an_http_location_from_a_loopback_server(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        location = "http://127.0.0.1:%d/served.vek" % server.server_address[1]
        work = self.site()
        served = self.shot(work, location)
        r = self.start([location], work)
        r.wait_window()
        r.wait_screen(pictures.matches(served), what="the served page")
        r.click(*HOME)
        r.wait_screen(pictures.matches(self.shot(work, "home.vek")), what="the home page")
        r.hold_key("Escape")
        self.assertEqual(r.wait_exit(5), 0)


if __name__ == "__main__":
    winlib.main()
