#!/usr/bin/env python3
"""The substitute store server of the tests: SOAP replies chosen by the
SOAPAction of each request from a script the test writes, and every request
recorded.

usage: storesrv.py PORT DIR

It serves 127.0.0.1:PORT, any path and any method. The first segment of a
request's path is its tag (the tests put it at the end of the "endereco" of
their settings): each test uses a tag of its own, so tests running at once
never see each other's requests.

Script: DIR/scripts/<tag>, a JSON object written by the test before its
requests. Its keys are operation names (the SOAPAction after its last "#",
or after "urn:" when it has no "#"); "*" answers any other operation. A
value is one reply, or a list of replies used in turn for that operation
(the last one repeats). A reply:
  status       HTTP status (200)
  return       the text of the member "return" of the response element
               "<ns1:OpResponse>", escaped; JSON true and false are sent as
               the booleans "true" and "false"
  type         the xsi:type of that member ("xsd:string", or "xsd:boolean"
               for a JSON boolean)
  body         the whole content of SOAP-ENV:Body instead, sent as it stands
  fault        a faultstring: Body holds a SOAP-ENV:Fault (status stays 200
               unless given)
  envelope     the whole reply text instead, sent as it stands
  declaration  false: no XML declaration before the envelope (true)
  cut          only the first N bytes of the reply text are the body, or
               all but the last -N for a negative N (an envelope cut short,
               with its honest length)
  drop         the length of the whole reply is announced but only its first
               N bytes are sent before the connection is closed
  delay        seconds to wait before answering
  headers      object of extra header lines
The action of the separate loyalty server, "urn:nsfideliz/FidelizAcesso", is
the operation "nsfideliz/FidelizAcesso"; a second instance of this server
plays that server (platform/storesrv/storesrv.cmake).
Without a script entry for the operation the answer is HTTP 500 with a
Fault saying so. Texts are sent as Latin-1.

Record: DIR/records/<tag>/<n> (n = 1, 2 ... over all operations), written
before the answer, in the format of the HTTP peer of testing/peers: the
request line, the header lines as received, an empty line and the body, all
with CRLF line ends.
"""
import json
import os
import sys
import threading
import time
from xml.sax.saxutils import escape

# The HTTP peer of the tests gives the tags, the records and the server.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "peers"))
import http_peer  # noqa: E402

LOCK = threading.Lock()
COUNTS = {}

ENV_OPEN = ('<SOAP-ENV:Envelope SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"'
            ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"'
            ' xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
            ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
            ' xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">')
ENV_CLOSE = "</SOAP-ENV:Envelope>"
DECLARATION = '<?xml version="1.0" encoding="ISO-8859-1"?>\n'


def split_action(header):
    action = header.strip().strip('"')
    if "#" in action:
        ns, op = action.rsplit("#", 1)
    else:
        ns, op = "", action[4:] if action.startswith("urn:") else action
    return ns, op


def fault(text):
    return ("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>%s</faultstring>"
            "</SOAP-ENV:Fault>" % escape(text))


def reply_text(r, ns, op):
    if "envelope" in r:
        return r["envelope"]
    if "body" in r:
        body = r["body"]
    elif "fault" in r:
        body = fault(r["fault"])
    else:
        value = r.get("return", "")
        kind = r.get("type")
        if isinstance(value, bool):
            value, kind = ("true" if value else "false"), kind or "xsd:boolean"
        body = '<ns1:%sResponse xmlns:ns1="%s"><return xsi:type="%s">%s</return></ns1:%sResponse>' % (
            op, escape(ns), kind or "xsd:string", escape(str(value)), op)
    text = ENV_OPEN + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body>" + ENV_CLOSE
    return (DECLARATION if r.get("declaration", True) else "") + text


class Handler(http_peer.Handler):
    def reply_for(self, tag, op):
        try:
            with open(os.path.join(http_peer.ROOT, "scripts", tag), encoding="latin-1") as f:
                script = json.load(f)
        except OSError:
            return None
        entry = script.get(op, script.get("*"))
        if entry is None:
            return None
        if not isinstance(entry, list):
            return entry
        with LOCK:
            n = COUNTS.get((tag, op), 0) + 1
            COUNTS[(tag, op)] = n
        return entry[min(n, len(entry)) - 1] if entry else {}

    def handle_any(self):
        tag = self.tag()
        self.record(tag, self.read_body())
        ns, op = split_action(self.headers.get("SOAPAction", ""))
        r = self.reply_for(tag, op)
        if r is None:
            r = {"status": 500, "fault": "no script for %s" % op}
        if r.get("delay"):
            time.sleep(float(r["delay"]))
        text = reply_text(r, ns, op).encode("latin-1")
        if "cut" in r:
            text = text[:int(r["cut"])]
        length = len(text)
        if "drop" in r:
            text = text[:int(r["drop"])]
        self.close_connection = True
        self.send_response(int(r.get("status", 200)))
        self.send_header("Content-Type", "text/xml; charset=ISO-8859-1")
        for k, v in r.get("headers", {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(text)


if __name__ == "__main__":
    http_peer.ROOT = os.path.abspath(sys.argv[2])
    os.makedirs(os.path.join(http_peer.ROOT, "scripts"), exist_ok=True)
    os.makedirs(os.path.join(http_peer.ROOT, "records"), exist_ok=True)
    http_peer.Server(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
