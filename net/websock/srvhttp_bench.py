#!/usr/bin/env python3
"""Times the HTTP file server the way a user would, from another process
(srvhttp_bench.cpp serves), beside Python's own file server answering the
same client in the same script:

  - small requests a second at log level 1 (the default) and 0, one
    connection a request as curl or http.client make them, and the log
    lines each request writes (every line is synced to disk);
  - the connection table: how many clients that asked once and stay
    connected it holds, what one more client gets, and what a new client
    gets once one of the idle clients has left.

  srvhttp_bench.py PROGRAM [--pedidos N] [--espera S]
"""
import argparse
import glob
import http.client
import http.server
import os
import socket
import subprocess
import tempfile
import threading
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import ports  # noqa: E402  the tests' port allocator

PEDIDO = b"GET /a.txt HTTP/1.0\r\n\r\n"


def espera_porta(porta):
    prazo = time.monotonic() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", porta), timeout=1).close()
            return
        except OSError:
            if time.monotonic() > prazo:
                raise SystemExit("the server never listened on %d" % porta)
            time.sleep(0.02)


def por_segundo(porta, n):
    """Requests a second over n requests, one connection each."""
    t0 = time.monotonic()
    for _ in range(n):
        c = http.client.HTTPConnection("127.0.0.1", porta, timeout=30)
        c.request("GET", "/a.txt")
        r = c.getresponse()
        assert r.status == 200, r.status
        r.read()
        c.close()
    return n / (time.monotonic() - t0)


def linhas_de_log(base):
    n = 0
    for f in glob.glob(os.path.join(base, "**", "*.YL1"), recursive=True):
        with open(f, "rb") as a:
            n += a.read().count(b"\n")
    return n


class Servidor:
    """The file server program in its own folder with the settings given."""

    def __init__(self, programa, pasta, **chaves):
        self.porta = ports.reserve().base  # held until the script ends
        self.pasta = pasta
        os.makedirs(os.path.join(pasta, "pub"), exist_ok=True)
        os.makedirs(os.path.join(pasta, "logs"), exist_ok=True)  # the logger makes channel folders, not BASE
        with open(os.path.join(pasta, "pub", "a.txt"), "wb") as f:
            f.write(b"x" * 100)
        with open(os.path.join(pasta, "GENLOGER.CFG"), "w") as f:
            f.write("BASE=%s\n" % os.path.join(pasta, "logs"))
        with open(os.path.join(pasta, "YSRVHTTP.CFG"), "w") as f:
            f.write("PORT=%d\nPATH_LOCAL=pub\n" % self.porta)
            for k, v in chaves.items():
                f.write("%s=%s\n" % (k, v))
        self.proc = subprocess.Popen([programa, str(self.porta)], cwd=pasta, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "pronto"
        espera_porta(self.porta)

    def fecha(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def python_por_segundo(pasta, n):
    """The same client against Python's file server on the same file."""
    class Quieto(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=os.path.join(pasta, "pub"), **k)

        def log_message(self, *a):
            pass

    srv = http.server.HTTPServer(("127.0.0.1", 0), Quieto)
    t = threading.Thread(target=srv.serve_forever, daemon=True)
    t.start()
    try:
        return por_segundo(srv.server_address[1], n)
    finally:
        srv.shutdown()
        srv.server_close()


def um_cliente(porta, espera):
    """What one new client's request gets: "answered", "closed without an
    answer" or "no answer in <espera> s"."""
    with socket.create_connection(("127.0.0.1", porta), timeout=espera) as s:
        try:
            s.sendall(PEDIDO)
            return "answered" if s.recv(1) else "closed without an answer"
        except socket.timeout:
            return "no answer in %.0f s" % espera
        except OSError:
            return "closed without an answer"


def tabela(programa, pasta, maximo, espera):
    """Idle clients held, what one more gets, and what a new client gets
    once one idle client has left."""
    srv = Servidor(programa, pasta, NIVEL_LOG=0, MAX_CONEXOES=maximo)
    ociosos = []
    try:
        while len(ociosos) < 16:  # clients that asked once and stay connected
            s = socket.create_connection(("127.0.0.1", srv.porta), timeout=espera)
            s.sendall(PEDIDO)
            try:
                if not s.recv(4096):
                    s.close()
                    break
            except OSError:
                s.close()
                break
            ociosos.append(s)
        n = len(ociosos)
        cheio = um_cliente(srv.porta, espera)
        ociosos.pop().close()
        prazo = time.monotonic() + espera  # until a service pass has seen it leave
        depois = um_cliente(srv.porta, espera)
        while depois != "answered" and time.monotonic() < prazo:
            depois = um_cliente(srv.porta, espera)
        return n, cheio, depois
    finally:
        for s in ociosos:
            s.close()
        srv.fecha()


def main():
    a = argparse.ArgumentParser()
    a.add_argument("programa")
    a.add_argument("--pedidos", type=int, default=200)
    a.add_argument("--espera", type=float, default=5.0)
    o = a.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        print("%-44s %10s %10s" % ("small requests, one connection each", "a second", "log lines"))
        for nivel, n in ((1, max(10, o.pedidos // 10)), (0, o.pedidos)):
            pasta = os.path.join(tmp, "nivel%d" % nivel)
            srv = Servidor(o.programa, pasta, NIVEL_LOG=nivel)
            try:
                antes = linhas_de_log(os.path.join(pasta, "logs"))
                taxa = por_segundo(srv.porta, n)
                linhas = (linhas_de_log(os.path.join(pasta, "logs")) - antes) / n
            finally:
                srv.fecha()
            print("%-44s %10.0f %10.1f" % ("file server, NIVEL_LOG=%d" % nivel, taxa, linhas))
        print("%-44s %10.0f %10s" % ("peer: Python's http.server, no log", python_por_segundo(pasta, o.pedidos), "-"))
        print()
        for maximo in (4, 10, 11):
            n, cheio, depois = tabela(o.programa, os.path.join(tmp, "max%d" % maximo), maximo, o.espera)
            print("MAX_CONEXOES=%d: %d idle clients held; one more client: %s; after one idle client left: %s" %
                  (maximo, n, cheio, depois))


main()
