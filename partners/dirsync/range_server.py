#!/usr/bin/env python3
"""A file server for the distribution's tests: python's http.server over a
directory, with byte ranges (zsync fetches an image only by ranges).

usage: range_server.py DIR

Listens on 127.0.0.1 on a free port, writes the port as one line to its
standard output once it listens (its ready line), and serves DIR until it is
killed. A request with one range gets
206 and that range; with several, 206 and multipart/byteranges.
"""
import functools
import http.server
import os
import re
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        rng = self.headers.get("Range")
        path = self.translate_path(self.path)
        if not rng or not os.path.isfile(path):
            return super().do_GET()
        size = os.path.getsize(path)
        pieces = []
        for a, b in re.findall(r"(\d*)-(\d*)", rng.split("=", 1)[1]):
            if a == "":
                start, end = max(0, size - int(b)), size - 1
            else:
                start, end = int(a), min(int(b) if b else size - 1, size - 1)
            if start <= end:
                pieces.append((start, end))
        if not pieces:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.end_headers()
            return
        with open(path, "rb") as f:
            def part(s, e):
                f.seek(s)
                return f.read(e - s + 1)
            if len(pieces) == 1:
                s, e = pieces[0]
                body = part(s, e)
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (s, e, size))
                self.send_header("Content-Type", "application/octet-stream")
            else:
                sep = "RANGESEPARATOR"
                body = b""
                for s, e in pieces:
                    body += ("\r\n--%s\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Range: bytes %d-%d/%d\r\n\r\n" % (sep, s, e, size)).encode()
                    body += part(s, e)
                body += ("\r\n--%s--\r\n" % sep).encode()
                self.send_response(206)
                self.send_header("Content-Type", "multipart/byteranges; boundary=" + sep)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(Handler, directory=sys.argv[1]))
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
