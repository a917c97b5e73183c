#!/usr/bin/env python3
"""An AMQP broker that goes silent in the middle of the login, for the tests.

usage: broker_mudo.py STEP ...

It listens on a loopback port of its own (bound to port 0 and kept), prints
that port on a line and serves one connection after another, the first
with the first STEP, the next with the next one (the last one repeats):
  start   after the client's protocol header, half of connection.start
  tune    the whole connection.start, and after the client's start-ok half
          of connection.tune
Then it sends nothing more and reads until the client closes the
connection. It ends when its standard input ends.
"""
import select
import socket
import struct
import sys


def frame(payload):
    return struct.pack(">BHI", 1, 0, len(payload)) + payload + b"\xce"


def longstr(b):
    return struct.pack(">I", len(b)) + b


START = frame(struct.pack(">HHBB", 10, 10, 0, 9) + struct.pack(">I", 0) + longstr(b"PLAIN") + longstr(b"en_US"))
TUNE = frame(struct.pack(">HHHIH", 10, 30, 0, 131072, 0))


def read_exactly(con, n):
    data = b""
    while len(data) < n:
        part = con.recv(n - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def read_frame(con):
    _, _, size = struct.unpack(">BHI", read_exactly(con, 7))
    return read_exactly(con, size + 1)


def serve(con, step):
    read_exactly(con, 8)  # "AMQP" 0 0 9 1
    if step == "start":
        con.sendall(START[: len(START) // 2])
    else:
        con.sendall(START)
        read_frame(con)  # connection.start-ok
        con.sendall(TUNE[: len(TUNE) // 2])
    while con.recv(4096):
        pass


def main():
    steps = sys.argv[1:] or ["start"]
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    served = 0
    while True:
        ready, _, _ = select.select([server, sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.buffer.read1(4096):
            return
        if server in ready:
            con, _ = server.accept()
            try:
                serve(con, steps[min(served, len(steps) - 1)])
            except (EOFError, OSError):
                pass
            con.close()
            served += 1


if __name__ == "__main__":
    main()
