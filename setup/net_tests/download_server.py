"""The download tests' HTTP server on 127.0.0.1 (a free port), then the test.

download_server.py [--proxy] PROGRAM [ARGS...]: serves the routes below on a
thread, runs PROGRAM with QOR_TEST_HTTP=http://127.0.0.1:<port> and ends with
its exit code. With --proxy it is also PROGRAM's HTTP proxy (http_proxy, which
WinINet under Wine follows), so that addresses built into resources, such as
http://downloads.example/page/maps.cab, reach it. Bodies are body(n): byte i
is (i * 7 + 3) % 251. /held/NAME answers only after /held-release/NAME;
/held-arrived/NAME and /held-closed/NAME tell (waiting up to 20 s) whether
the held request reached the server and whether its client closed it (a
reset counts as a close).
/stall/NAME sends a part of the body and then nothing, holding the
connection until /held-release/NAME (or 30 s); a Range request gets the
rest. /stall-state/NAME tells at once whether it still holds it.
"""
import http.server
import os
import re
import subprocess
import sys
import threading
import time
import urllib.parse

STOP = threading.Event()
# The held requests' events by name: arrived, released, closed.
HELD = {}
HELD_LOCK = threading.Lock()


def held(name, event):
    with HELD_LOCK:
        events = HELD.setdefault(name, {key: threading.Event() for key in ("arrived", "released", "closed", "ended")})
    return events[event]


def body(n):
    return bytes((i * 7 + 3) % 251 for i in range(n))


FULL = body(50000)
MAPS_INI = b"[CEAppManager]\r\nVersion=1.0\r\nComponent=Maps\r\n\r\n[Maps]\r\nDescription=Maps\r\nCabFiles=maps.cab\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, data, status=200, length=True, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(data)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        if not length:
            self.close_connection = True

    def send_ranged(self, data):
        wanted = re.match(r"bytes=(\d+)-$", self.headers.get("Range", ""))
        if not wanted:
            return self.send_body(data)
        first = int(wanted.group(1))
        self.send_body(data[first:], 206, headers=[("Content-Range", "bytes %d-%d/%d" % (first, len(data) - 1, len(data)))])

    def do_GET(self):
        # A proxy request names the whole address.
        path = urllib.parse.urlsplit(self.path).path
        routes = {
            "/files/pkg200.cab": lambda: self.send_body(FULL),
            "/nolength/all.cab": lambda: self.send_body(FULL, length=False),
            "/cd/plain": lambda: self.send_body(FULL[:1000], headers=[("Content-Disposition", "attachment; filename=pkg.cab; size=1")]),
            "/cd/quoted": lambda: self.send_body(FULL[:1000], headers=[("Content-Disposition", 'attachment; filename="quoted pkg.cab"')]),
            "/cd/hostile": lambda: self.send_body(FULL[:1000], headers=[("Content-Disposition", 'attachment; filename="..\\x.cab"')]),
            "/missing.cab": lambda: self.send_body(b"<html>not here</html>", 404),
            "/ranged/pkg.cab": lambda: self.send_ranged(FULL),
            "/page/maps.cab": lambda: self.send_body(FULL),
            "/page/maps.ini": lambda: self.send_body(MAPS_INI),
            "/page/damaged.cab": lambda: self.send_body(FULL),
            "/page/de/qvga/notes.cab": lambda: self.send_body(body(3000)),
            "/page/named-install.cab": lambda: self.send_body(body(2000), headers=[("Content-Disposition", "attachment; filename=install.ini")]),
            "/page/taken.cab": lambda: self.send_body(body(3000)),
            "/page/again.cab": lambda: self.send_body(body(3000)),
            "/page/later/maps.cab": lambda: self.send_body(body(3000)),
        }
        if path in routes:
            return routes[path]()
        if path in ("/short.cab", "/short-ranged/pkg.cab", "/page/resumed.cab"):
            # Announces the whole body, sends a part and drops the connection,
            # unless a Range asks for the rest.
            if path != "/short.cab" and "Range" in self.headers:
                return self.send_ranged(FULL)
            self.send_response(200)
            self.send_header("Content-Length", str(len(FULL)))
            self.end_headers()
            self.wfile.write(FULL[:12345])
            self.wfile.flush()
            self.close_connection = True
            return
        if path.startswith("/held/"):
            return self.send_held(path[len("/held/"):])
        if path.startswith("/stall/"):
            return self.send_stalled(path[len("/stall/"):])
        if path.startswith("/stall-state/"):
            ended = held(path[len("/stall-state/"):], "ended").is_set()
            return self.send_body(b"ended" if ended else b"holding")
        control = re.match(r"/held-(arrived|release|closed)/(\w+)$", path)
        if control:
            return self.answer_held(control.group(1), control.group(2))
        if path == "/slow.cab":
            self.send_response(200)
            self.send_header("Content-Length", str(len(FULL)))
            self.end_headers()
            self.wfile.write(FULL[:100])
            self.wfile.flush()
            STOP.wait(15)
            self.close_connection = True
            return
        self.send_body(b"no route", 404)


    def send_held(self, name):
        # Answers once released, then waits for the client to close the
        # connection with most of the body unread.
        held(name, "arrived").set()
        held(name, "released").wait(30)
        self.send_response(200)
        self.send_header("Content-Length", str(len(FULL)))
        self.end_headers()
        self.wfile.write(FULL[:1000])
        self.wfile.flush()
        self.connection.settimeout(30)
        try:
            while self.connection.recv(4096):
                pass
            held(name, "closed").set()
        except ConnectionResetError:
            # A client that closes its socket while bytes it has not read
            # are there (some of the body may come just before) resets the
            # connection: closed all the same. A timeout is no close.
            held(name, "closed").set()
        except OSError:
            pass
        self.close_connection = True

    def send_stalled(self, name):
        # Stops sending after a part of the body, holding the connection open.
        if "Range" in self.headers:
            return self.send_ranged(FULL)
        self.send_response(200)
        self.send_header("Content-Length", str(len(FULL)))
        self.end_headers()
        self.wfile.write(FULL[:12345])
        self.wfile.flush()
        held(name, "released").wait(30)
        held(name, "ended").set()
        self.close_connection = True

    def answer_held(self, control, name):
        # arrived and closed wait (up to 20 s) for that to happen.
        if control == "release":
            held(name, "released").set()
            return self.send_body(b"released")
        happened = held(name, control).wait(20)
        self.send_body(control.encode() if happened else b"not " + control.encode())


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ, QOR_TEST_HTTP="http://127.0.0.1:%d" % server.server_address[1])
    env["no_proxy"] = "127.0.0.1,localhost"
    program = sys.argv[1:]
    if program[:1] == ["--proxy"]:
        program = program[1:]
        env["http_proxy"] = env["QOR_TEST_HTTP"]
    try:
        code = subprocess.call(program, env=env)
    finally:
        STOP.set()
        server.shutdown()
    sys.exit(code)


if __name__ == "__main__":
    main()
