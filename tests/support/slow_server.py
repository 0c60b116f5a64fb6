"""A loopback HTTP server whose page is slow to finish loading.

Serves "/" (a page titled "Slow Page" with an image) and answers the image's
request only after DELAY seconds (default 3), with a 404; a DELAY longer than
the test gives a page that never finishes. Prints its port on the first line
and "late image requested" when that request arrives, then serves until
killed or for at most 120 seconds.
"""
import http.server
import socketserver
import sys
import threading
import time

DELAY = float(sys.argv[1]) if len(sys.argv) > 1 else 3.0

PAGE = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>Slow Page</title><style>
html, body { margin: 0; background: #ffffff; }
div { position: absolute; left: 0; top: 0; width: 200px; height: 100px; background: #7b1fa2; }
</style></head><body><div></div><img src="/late.png" alt="" style="position:absolute;top:300px"></body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()
            self.wfile.write(PAGE)
            return
        print("late image requested", flush=True)
        time.sleep(DELAY)
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(120, server.shutdown).start()
server.serve_forever()
