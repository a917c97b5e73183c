#!/usr/bin/env python3
"""Drives the example POS (soapsrv_exemplo.c) from another process as a
remote program does: the WSDL, a service object made with "constroi",
calls that reach it through its handle, "destroi", and a clean stop.

  soapsrv_exemplo_test.py PROGRAM
"""
import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import ports  # noqa: E402  the tests' port allocator

ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"'
            ' xmlns:urn="urn:Contador"><soapenv:Body><urn:{m}>{c}</urn:{m}>'
            '</soapenv:Body></soapenv:Envelope>')


def request(port, method, target, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        conn.request(method, target, body=body, headers=headers or {})
        resp = conn.getresponse()
        return resp.status, resp.read().decode("latin-1")
    finally:
        conn.close()


def call(port, method, content=""):
    status, body = request(port, "POST", "/soap/Contador", ENVELOPE.format(m=method, c=content),
                           {"SOAPAction": '"urn:Contador#%s"' % method, "Content-Type": "text/xml"})
    assert status == 200, (status, body)
    return body


def returned(body):
    m = re.search(r"<ns1:return>(.*?)</ns1:return>", body)
    assert m, body
    return m.group(1)


def main():
    reservation = ports.reserve()
    port = reservation.base
    with tempfile.TemporaryDirectory() as work:
        pos = subprocess.Popen([sys.argv[1], str(port)], cwd=work, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
        try:
            assert pos.stdout.readline().strip() == "pronto"
            deadline = time.monotonic() + 10
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    assert time.monotonic() < deadline, "the example never listened"
                    time.sleep(0.02)

            status, wsdl = request(port, "GET", "/soap/wsdl/Contador")
            assert status == 200, status
            assert 'location="http://127.0.0.1:%d/soap/Contador"' % port in wsdl, wsdl
            assert "<!-- porta %d -->" % port in wsdl, wsdl

            handle = returned(call(port, "constroi"))
            eu = "<eu>%s</eu>" % handle
            assert returned(call(port, "soma", eu + "<valor>5</valor>")) == "5"
            assert returned(call(port, "soma", eu + "<valor>7</valor>")) == "12"
            assert returned(call(port, "total", eu)) == "12"
            other = returned(call(port, "constroi"))
            assert returned(call(port, "total", "<eu>%s</eu>" % other)) == "0"
            call(port, "destroi", eu)
            fault = call(port, "total", eu)
            assert "Servico nao consta da lista de servicos ativos." in fault, fault
        finally:
            pos.stdin.close()
            code = pos.wait(timeout=30)
    reservation.release()
    assert code == 0, "the example ended with %d" % code
    print("ok")


main()
