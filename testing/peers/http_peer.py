#!/usr/bin/env python3
"""The HTTP peer of the tests: canned replies, and every request recorded.

usage: http_peer.py PORT DIR

It serves 127.0.0.1:PORT with any method, as an origin server and as an HTTP
proxy alike (a proxy request carries an absolute URL and is answered here,
not forwarded), so the same peer plays a service, the SaaS redirector and a
proxy. The first segment of a request's path is its tag: each test uses tags
of its own, so tests running at once never see each other's requests.

Script: DIR/scripts/<tag>, JSON written by the test before its requests: one
reply, or a list of replies used in turn (the last one repeats). A reply:
  status      HTTP status (200)
  body        text of the body, sent as Latin-1 ("ok")
  echo        true: the body is the request as recorded (below), as a
              server that echoes what it was sent
  headers     object of extra header lines
  gzip        true: the body goes compressed, with Content-Encoding: gzip
  chunks      list of byte offsets: the body goes with Transfer-Encoding:
              chunked, cut into chunks at those offsets ([]: one chunk),
              all in one write
  encoding    "gzip" or "deflate" (zlib): with size, the body is size bytes
              "y", compressed as it is sent, with that Content-Encoding and
              no Content-Length (the connection's end ends it), so that a
              reply of a few hundred KB stands for hundreds of MB without
              the peer ever holding them
  size        see encoding
  delay       seconds to wait before answering
  silent      true: never answer; wait until the client goes away
  proxy_auth  "user:password": a proxy request without these basic
              credentials gets 407
Record: DIR/records/<tag>/<n> (n = 1, 2 ...), written before the answer: the
request line, the header lines as received, an empty line and the body
(chunked bodies decoded), all with CRLF line ends.
"""
import base64
import gzip
import http.server
import json
import os
import re
import select
import sys
import threading
import time
import urllib.parse
import zlib

LOCK = threading.Lock()
COUNTS = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)

    def tag(self):
        path = urllib.parse.urlsplit(self.path).path if "://" in self.path else self.path
        first = path.lstrip("/").split("/", 1)[0].split("?", 1)[0]
        return re.sub(r"[^A-Za-z0-9_.-]", "_", first) or "_"

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0") or "0"))

    def record(self, tag, body):
        with LOCK:
            n = COUNTS.get(tag, 0) + 1
            COUNTS[tag] = n
        d = os.path.join(ROOT, "records", tag)
        os.makedirs(d, exist_ok=True)
        head = self.requestline + "\r\n" + "".join("%s: %s\r\n" % kv for kv in self.headers.items())
        tmp = os.path.join(d, ".%d" % n)
        raw = head.encode("latin-1") + b"\r\n" + body
        with open(tmp, "wb") as f:
            f.write(raw)
        os.rename(tmp, os.path.join(d, str(n)))
        return n, raw

    def reply_for(self, tag, n):
        try:
            with open(os.path.join(ROOT, "scripts", tag)) as f:
                script = json.load(f)
        except OSError:
            return {}
        if isinstance(script, list):
            return script[min(n, len(script)) - 1] if script else {}
        return script

    def handle_any(self):
        tag = self.tag()
        n, raw = self.record(tag, self.read_body())
        r = self.reply_for(tag, n)
        self.close_connection = True
        if r.get("silent"):
            self.connection.settimeout(None)
            while select.select([self.connection], [], [], 60)[0] and self.connection.recv(4096):
                pass
            return
        if r.get("delay"):
            time.sleep(float(r["delay"]))
        status = int(r.get("status", 200))
        headers = dict(r.get("headers", {}))
        body = raw if r.get("echo") else r.get("body", "ok").encode("latin-1")
        if "://" in self.path and r.get("proxy_auth"):
            want = "Basic " + base64.b64encode(r["proxy_auth"].encode("latin-1")).decode()
            if self.headers.get("Proxy-Authorization") != want:
                status, body = 407, b"proxy authentication required"
                headers["Proxy-Authenticate"] = 'Basic realm="peer"'
        if r.get("encoding") and "size" in r:
            self.send_generated(status, headers, r["encoding"], int(r["size"]))
            return
        if r.get("gzip"):
            body = gzip.compress(body)
            headers["Content-Encoding"] = "gzip"
        self.send_response(status)
        headers.setdefault("Content-Type", "text/plain; charset=iso-8859-1")
        for k, v in headers.items():
            self.send_header(k, v)
        chunks = r.get("chunks")
        if chunks is not None:
            self.send_header("Transfer-Encoding", "chunked")
            body = chunked(body, chunks)
        else:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def send_generated(self, status, headers, encoding, size):
        z = zlib.compressobj(9, zlib.DEFLATED, 31 if encoding == "gzip" else 15)
        self.send_response(status)
        headers.setdefault("Content-Type", "text/plain; charset=iso-8859-1")
        headers["Content-Encoding"] = encoding
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header("Connection", "close")
        self.end_headers()
        block = b"y" * (1 << 20)
        try:
            while size > 0:
                part = z.compress(block[:min(size, len(block))])
                size -= min(size, len(block))
                if part:
                    self.wfile.write(part)
            self.wfile.write(z.flush())
        except OSError:
            pass  # the client stopped reading: what a bounded client does


def chunked(body, cuts):
    """The body framed as chunks cut at the offsets given, then the last
    chunk (an empty piece would end the body early, so none is sent)."""
    edges = sorted({0, len(body)} | {int(c) for c in cuts if 0 < int(c) < len(body)})
    out = b""
    for a, b in zip(edges, edges[1:]):
        out += b"%x\r\n" % (b - a) + body[a:b] + b"\r\n"
    return out + b"0\r\n\r\n"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Every test program of a run shares the one peer: a backlog of 5 would
    # drop connections when many arrive together on a loaded machine.
    request_queue_size = 128


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv[2])
    os.makedirs(os.path.join(ROOT, "scripts"), exist_ok=True)
    os.makedirs(os.path.join(ROOT, "records"), exist_ok=True)
    Server(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
