#!/usr/bin/env python3
"""The HTTP client of the SOAP server's tests: one request with http.client,
as a remote program sends it, and the answer printed for the test to read.

  cliente_http.py PORT METHOD TARGET BODYFILE [NAME=VALUE ...]

BODYFILE ("-" for none) holds the body, sent as it stands; each NAME=VALUE is
a header. Prints the status code and reason on the first line, then
"name: value" per header, an empty line and the body (bytes as Latin-1).
A connection closed without an answer prints "SEM RESPOSTA".
"""
import http.client
import sys


def main():
    port, method, target, body_file = sys.argv[1:5]
    headers = dict(h.split("=", 1) for h in sys.argv[5:])
    body = None
    if body_file != "-":
        with open(body_file, "rb") as f:
            body = f.read()
    conn = http.client.HTTPConnection("127.0.0.1", int(port), timeout=10)
    try:
        conn.request(method, target, body=body, headers=headers)
        resp = conn.getresponse()
        data = resp.read()
    except (http.client.HTTPException, ConnectionError):
        print("SEM RESPOSTA")
        return
    finally:
        conn.close()
    out = ["%d %s" % (resp.status, resp.reason)]
    out += ["%s: %s" % (k, v) for k, v in resp.getheaders()]
    sys.stdout.write("\n".join(out) + "\n\n" + data.decode("latin-1"))


main()
