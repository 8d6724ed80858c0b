#!/usr/bin/env python3
"""The web practice table's server: serves the page and its WebAssembly module on loopback,
and appends what the page reports to files.

    table-server.py --root BUILD/sim/web [--port N] [--hand-log FILE] [--click-log FILE]

It prints "serving http://127.0.0.1:PORT/table.html" once it listens (port 0, the default,
lets the system choose). The page then sends:
  POST /hand   one finished hand, the JSON line quillon-table --hand-log writes: appended
               to --hand-log
  POST /click  a press of a mouse button outside the canvas: appended to --click-log
  POST /event  the page is ready, or could not start the table: printed on standard output
Anything else posted, or a body that is not one line of a JSON object, is refused with
status 400 and written nowhere. Only the Python standard library is used.
"""

import argparse
import errno
import http.server
import json
import os
import stat
import sys
import threading

PAGE_FILES = {
    "table.html": "text/html; charset=utf-8",
    "quillon-table.js": "text/javascript; charset=utf-8",
    "quillon-table.wasm": "application/wasm",
}
MAX_BODY = 4096


def open_log(path):
    """Opens a log for appending, creating it when missing; refuses anything that is not a
    regular file (a FIFO, a directory) without blocking on it. OSError says why, in words."""
    try:
        fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_NONBLOCK | os.O_CLOEXEC,
                     0o666)
    except OSError as e:
        if e.errno == errno.ENXIO:  # a FIFO that nobody reads
            raise OSError("%s is not a regular file" % path) from None
        raise OSError("cannot open %s: %s" % (path, e.strerror)) from None
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise OSError("%s is not a regular file" % path)
    os.set_blocking(fd, True)
    return os.fdopen(fd, "a", encoding="utf-8")


def json_line(body):
    """The body as one line of a JSON object, or None."""
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        return None
    text = text.strip()
    if not text or "\n" in text or "\r" in text:
        return None
    try:
        value = json.loads(text)
    except ValueError:
        return None
    return text if isinstance(value, dict) else None


class Logs:
    def __init__(self, hands, clicks):
        self.files = {"/hand": hands, "/click": clicks}
        self.lock = threading.Lock()

    def append(self, path, line):
        with self.lock:
            f = self.files.get(path)
            if f is not None:
                f.write(line + "\n")
                f.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "quillon-table-server"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass  # one line per report would drown the events

    def reply(self, status, body=b"", content_type="text/plain; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        name = "table.html" if path == "/" else path.lstrip("/")
        if name not in PAGE_FILES:
            self.reply(404, b"not found\n")
            return
        try:
            with open(os.path.join(self.server.root, name), "rb") as f:
                body = f.read()
        except OSError as e:
            self.reply(500, ("cannot read %s: %s\n" % (name, e.strerror)).encode())
            return
        self.reply(200, body, PAGE_FILES[name])

    do_HEAD = do_GET

    def do_POST(self):
        path = self.path
        if path not in ("/hand", "/click", "/event"):
            self.reply(404, b"not found\n")
            return
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            self.reply(411, b"a length is needed\n")
            return
        if int(length) > MAX_BODY:
            self.close_connection = True
            self.reply(413, b"too large\n")
            return
        line = json_line(self.rfile.read(int(length)))
        if line is None:
            self.reply(400, b"not one line of a JSON object\n")
            return
        if path == "/event":
            print("page: %s" % line, flush=True)
        else:
            self.server.logs.append(path, line)
        self.reply(204)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description="Serves the web practice table on loopback.")
    parser.add_argument("--root", required=True,
                        help="the folder holding table.html, quillon-table.js and .wasm")
    parser.add_argument("--port", type=int, default=0, help="the port (default: any free one)")
    parser.add_argument("--hand-log", help="append every finished hand here (JSON lines)")
    parser.add_argument("--click-log", help="append every click outside the canvas here")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error("--port wants 0 to 65535")
    missing = [n for n in PAGE_FILES if not os.path.isfile(os.path.join(args.root, n))]
    if missing:
        print("table-server: %s: missing %s (build the default build first)"
              % (args.root, ", ".join(missing)), file=sys.stderr)
        return 1
    try:
        hands = open_log(args.hand_log) if args.hand_log else None
        clicks = open_log(args.click_log) if args.click_log else None
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError as e:
        if e.strerror:  # from the socket: the port taken, ...
            e = "cannot listen on 127.0.0.1:%d: %s" % (args.port, e.strerror)
        print("table-server: %s" % e, file=sys.stderr)
        return 1
    server.root = args.root
    server.logs = Logs(hands, clicks)
    print("serving http://127.0.0.1:%d/table.html" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
