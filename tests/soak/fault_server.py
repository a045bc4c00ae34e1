"""A loopback HTTP server that delivers one movie with a chosen fault per request.

The path names the delivery and its fault: /d/<number>/<fault>[-<bytes>].glm. Faults:

    ok            the whole movie with its Content-Length
    slow          the whole movie in 256-byte pieces, 4 ms apart
    stall         half the movie, a pause of `stall_seconds`, then the rest
    cut-K         Content-Length of the whole movie, K bytes, then the connection closes
    reset-K       K bytes, then the connection is reset (RST: unread bytes may be lost)
    short-K       Content-Length K (less than the movie): a whole response of K bytes
    long-K        Content-Length of the movie plus K: every byte of the movie, then a close
    nolength-K    no Content-Length: K bytes, then a close ends the body
    loop          a redirect to itself, forever
    404           "404 Not Found" with an HTML body

Each request calls `on_request(number)` first, so a soak can sample the client's resources at
the moment a delivery starts. Bound to 127.0.0.1 only; every request ends within seconds.
"""
import http.server
import socket
import struct
import threading
import time

FAULTS = ("ok", "slow", "stall", "cut", "reset", "short", "long", "nolength", "loop", "404")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        parts = self.path.split("/")
        if len(parts) != 4 or parts[1] != "d" or not parts[3].endswith(".glm"):
            self.send_error(400)
            return
        number = int(parts[2])
        fault, _, count = parts[3][:-4].partition("-")
        server.on_request(number)
        body = server.movie
        k = int(count) if count else 0
        try:
            self._serve(fault, k, body, server.stall_seconds)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up (a newer location aborted this one): nothing to check here

    def _head(self, status, length, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/glimmora")
        if length is not None:
            self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def _serve(self, fault, k, body, stall_seconds):
        if fault == "ok":
            self._head(200, len(body))
            self.wfile.write(body)
        elif fault == "slow":
            self._head(200, len(body))
            for at in range(0, len(body), 256):
                self.wfile.write(body[at:at + 256])
                self.wfile.flush()
                time.sleep(0.004)
        elif fault == "stall":
            half = len(body) // 2
            self._head(200, len(body))
            self.wfile.write(body[:half])
            self.wfile.flush()
            time.sleep(stall_seconds)
            self.wfile.write(body[half:])
        elif fault == "cut":
            self._head(200, len(body))
            self.wfile.write(body[:k])
        elif fault == "reset":
            self._head(200, len(body))
            self.wfile.write(body[:k])
            self.wfile.flush()
            time.sleep(0.01)
            # A zero linger turns the close into a reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        elif fault == "short":
            self._head(200, k)
            self.wfile.write(body[:k])
        elif fault == "long":
            self._head(200, len(body) + k)
            self.wfile.write(body)
        elif fault == "nolength":
            self._head(200, None)
            self.wfile.write(body[:k])
        elif fault == "loop":
            self._head(302, 0, [("Location", self.path)])
        elif fault == "404":
            page = b"<html><body><h1>Not Found</h1></body></html>"
            self.send_response(404)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
        else:
            self.send_error(400)


class FaultServer:
    """Serves `movie` on 127.0.0.1 (any free port) in a thread of its own until close()."""

    def __init__(self, movie, on_request=lambda number: None, stall_seconds=1.0):
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self._server.daemon_threads = True
        self._server.movie = movie
        self._server.on_request = on_request
        self._server.stall_seconds = stall_seconds
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    @property
    def base(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}"

    def url(self, number, fault, k=None):
        return f"{self.base}/d/{number}/{fault}{'' if k is None else '-' + str(k)}.glm"

    def close(self):
        self._server.shutdown()
        self._server.server_close()
