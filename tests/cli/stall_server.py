"""A loopback HTTP server whose page never finishes loading.

Serves "/" (a page with an image) and keeps the image's request open without
answering. Prints its port on the first line, then serves until killed or
for at most 120 seconds.
"""
import http.server
import socketserver
import sys
import threading
import time

PAGE = b"""<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { margin: 20px; background: #fffde7; font: 16px sans-serif; }
div { width: 200px; height: 80px; background: #26a69a; }
</style></head><body><div>loaded part</div><img src="/never.png" alt=""></body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()
            self.wfile.write(PAGE)
            return
        time.sleep(100)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
threading.Timer(120, server.shutdown).start()
server.serve_forever()
sys.exit(0)
