#!/usr/bin/env python3
"""Times the SOAP server the way a remote program would, from another
process (the example POS soapsrv_exemplo.c publishes the port type), beside
a Python HTTP server that answers the same client with the same bytes in
the same script: calls a second, one connection a call, and over one kept
connection.

  soapsrv_bench.py PROGRAM [--chamadas N]
"""
import argparse
import http.client
import http.server
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import ports  # noqa: E402  the tests' port allocator

ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"'
            ' xmlns:urn="urn:Contador"><soapenv:Body><urn:{m}>{c}</urn:{m}>'
            '</soapenv:Body></soapenv:Envelope>')


def chama(c, metodo, conteudo=""):
    c.request("POST", "/soap/Contador", ENVELOPE.format(m=metodo, c=conteudo),
              {"SOAPAction": '"urn:Contador#%s"' % metodo, "Content-Type": "text/xml"})
    r = c.getresponse()
    corpo = r.read()
    assert r.status == 200, (r.status, corpo)
    return corpo, r.getheaders()


def por_segundo(porta, n, eu, mantida):
    """Calls of "total" a second: a new connection each, or one kept."""
    c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
    t0 = time.monotonic()
    for _ in range(n):
        chama(c, "total", eu)
        if not mantida:
            c.close()
    c.close()
    return n / (time.monotonic() - t0)


def par(corpo, cabecas):
    """Python's HTTP/1.1 server answering every POST with the bytes given."""
    class Mesmo(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        wbufsize = 1 << 16  # the answer in one write, as the SOAP server sends it
        disable_nagle_algorithm = True

        def do_POST(self):
            self.rfile.read(int(self.headers.get("Content-Length", 0)))
            self.send_response(200)
            for k, v in cabecas:
                if k.lower() not in ("content-length", "server", "date", "connection"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo)

        def log_message(self, *a):
            pass

    return http.server.ThreadingHTTPServer(("127.0.0.1", 0), Mesmo)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("programa")
    a.add_argument("--chamadas", type=int, default=200)
    o = a.parse_args()
    porta = ports.reserve().base  # held until the script ends
    with tempfile.TemporaryDirectory() as pasta:
        pos = subprocess.Popen([o.programa, str(porta)], cwd=pasta, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
        try:
            assert pos.stdout.readline().strip() == "pronto"
            prazo = time.monotonic() + 10
            while True:
                try:
                    socket.create_connection(("127.0.0.1", porta), timeout=1).close()
                    break
                except OSError:
                    assert time.monotonic() < prazo, "the example never listened"
                    time.sleep(0.02)
            c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
            corpo, cabecas = chama(c, "constroi")
            c.close()
            eu = "<eu>%s</eu>" % re.search(rb"<ns1:return>(.*?)</ns1:return>", corpo).group(1).decode()
            c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
            corpo, cabecas = chama(c, "total", eu)
            c.close()
            nosso = [por_segundo(porta, o.chamadas, eu, m) for m in (False, True)]
        finally:
            pos.stdin.close()
            pos.wait(timeout=30)
    srv = par(corpo, cabecas)
    t = threading.Thread(target=srv.serve_forever, daemon=True)
    t.start()
    try:
        dele = [por_segundo(srv.server_address[1], o.chamadas, eu, m) for m in (False, True)]
    finally:
        srv.shutdown()
        srv.server_close()
    print("%-40s %14s %14s" % ("SOAP calls a second", "new connection", "kept connection"))
    print("%-40s %14.0f %14.0f" % ("SOAP server (total of a Contador)", nosso[0], nosso[1]))
    print("%-40s %14.0f %14.0f" % ("peer: Python's HTTP server, same bytes", dele[0], dele[1]))


main()
