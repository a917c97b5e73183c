#!/usr/bin/python3
"""A WebSocket peer of version 13 (python3-websockets) for the tests of the
WebSocket library, on 127.0.0.1 at the port given.

As a server, by path:
  /eco            echoes every message.
  /envia?t=X      sends X right after the handshake, then echoes.
  /grande?n=N     sends one text of N bytes "a", then echoes.
  /ping           pings with the payload "pp"; once the pong came, sends
                  "pong recebido", then echoes.
  /fecha          closes at once with status 1001.
  /fragmenta?t=X&n=N  sends X as one message in fragments of N characters,
                  then echoes.
Subprotocols "eco", "p2" and "yelvane-websocket" are offered.

As a client, driven by a plain HTTP request to this same port:
  GET /cliente?porta=P&t=X[&proto=Y][&tls=1]  connects to ws://127.0.0.1:P/py
      (wss:// with tls, the certificate unchecked; offering subprotocol Y), sends X, waits for one message and answers
      200 with "<subprotocol>|<message>", or 500 with the error.
      &frag=N sends X in fragments of N characters; &t2=Z sends Z after it;
      &respostas=K waits for K messages (default 1), answered joined by "|".
  GET /rajada?porta=P&n=N&id=I[&proto=Y][&quieto=S]  connects the same way,
      sends {"id":"I","i":k} for k = 0 to N-1 as fast as they go while
      reading, and answers 200 with the k of every message of its own id
      that came back, in the order they came, joined by "|" (others' are
      passed over); it stops once all N came or nothing came for S seconds
      (default 10). A connection refused before its handshake was answered
      gets 503 with the error.
"""
import asyncio
import http
import json
import ssl
import sys
import urllib.parse

import websockets


async def servidor(ws):
    url = urllib.parse.urlsplit(ws.path)
    q = dict(urllib.parse.parse_qsl(url.query))
    if url.path == "/fecha":
        await ws.close(1001, "tchau")
        return
    if url.path == "/envia":
        await ws.send(q.get("t", ""))
    elif url.path == "/grande":
        await ws.send("a" * int(q.get("n", "0")))
    elif url.path == "/fragmenta":
        t, n = q.get("t", ""), int(q.get("n", "1"))
        await ws.send([t[i:i + n] for i in range(0, len(t), n)])
    elif url.path == "/ping":
        espera = await ws.ping(b"pp")
        await asyncio.wait_for(espera, 20)
        await ws.send("pong recebido")
    async for m in ws:
        await ws.send(m)


async def cliente(q):
    proto = q.get("proto")
    seguro = None
    if q.get("tls"):
        # The tests' certificates are throw-away and self-signed.
        seguro = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        seguro.check_hostname = False
        seguro.verify_mode = ssl.CERT_NONE
    uri = "%s://127.0.0.1:%s/py" % ("wss" if seguro else "ws", q["porta"])
    async with websockets.connect(uri, subprotocols=[proto] if proto else None, ssl=seguro,
                                  open_timeout=20, close_timeout=5) as ws:
        t = q.get("t", "")
        if q.get("frag"):
            # An iterable goes out as one message in fragments.
            n = int(q["frag"])
            await ws.send([t[i:i + n] for i in range(0, len(t), n)])
        else:
            await ws.send(t)
        if "t2" in q:
            await ws.send(q["t2"])
        respostas = []
        for _ in range(int(q.get("respostas", "1"))):
            resposta = await asyncio.wait_for(ws.recv(), 20)
            if isinstance(resposta, bytes):
                resposta = resposta.decode("latin-1")
            respostas.append(resposta)
        return "%s|%s" % (ws.subprotocol or "", "|".join(respostas))


class Recusado(Exception):
    pass


async def rajada(q):
    n, ident, proto = int(q.get("n", "0")), q.get("id", "r"), q.get("proto")
    quieto = float(q.get("quieto", "10"))
    uri = "ws://127.0.0.1:%s/py" % q["porta"]
    try:
        ws = await websockets.connect(uri, subprotocols=[proto] if proto else None, open_timeout=20,
                                      close_timeout=5)
    except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake) as e:
        raise Recusado(repr(e))
    try:
        async def envia():
            for i in range(n):
                await ws.send(json.dumps({"id": ident, "i": i}, separators=(",", ":")))
        enviando = asyncio.ensure_future(envia())
        vistos = []
        while len(vistos) < n:
            try:
                m = await asyncio.wait_for(ws.recv(), quieto)
            except asyncio.TimeoutError:
                break
            try:
                v = json.loads(m)
            except ValueError:
                continue
            if isinstance(v, dict) and v.get("id") == ident:
                vistos.append(v.get("i"))
        await enviando
        return "|".join(str(i) for i in vistos)
    finally:
        await ws.close()


async def pedido(path, headers):
    url = urllib.parse.urlsplit(path)
    if url.path not in ("/cliente", "/rajada"):
        return None
    q = dict(urllib.parse.parse_qsl(url.query))
    try:
        texto = await (cliente(q) if url.path == "/cliente" else rajada(q))
        return http.HTTPStatus.OK, [("Connection", "close")], texto.encode()
    except Recusado as e:
        return http.HTTPStatus.SERVICE_UNAVAILABLE, [("Connection", "close")], str(e).encode()
    except Exception as e:  # the test reads the error
        return http.HTTPStatus.INTERNAL_SERVER_ERROR, [("Connection", "close")], repr(e).encode()


async def main(porta):
    async with websockets.serve(servidor, "127.0.0.1", porta, process_request=pedido,
                                subprotocols=["eco", "p2", "yelvane-websocket"]):
        await asyncio.Future()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1])))
