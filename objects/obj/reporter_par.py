#!/usr/bin/env python3
"""A reporter of the notice service written apart, for the tests.

usage: reporter_par.py PORT NAME

It connects to the reporter listening on 127.0.0.1:PORT, reads its greeting,
introduces itself as NAME ("Reporter v1 NAME"), prints the greeting it got
on a line and then publishes each line of its standard input as a notice
whose origin is NAME, with an empty told list. What the other reporter
sends it is read and dropped. It ends when its standard input ends.
"""
import os
import select
import socket
import sys
import time


def main():
    port, name = int(sys.argv[1]), sys.argv[2]
    con = socket.create_connection(("127.0.0.1", port))
    greeting = b""
    while not greeting.endswith(b"\n"):
        part = con.recv(1)
        if not part:
            return
        greeting += part
    con.sendall(("Reporter v1 %s\r\n" % name).encode("latin-1"))
    print(greeting.decode("latin-1").rstrip("\r\n"), flush=True)
    pending = b""
    while True:
        ready, _, _ = select.select([con, 0], [], [])
        if con in ready and not con.recv(65536):
            return
        if 0 in ready:
            part = os.read(0, 4096)
            if not part:
                return
            pending += part
            while b"\n" in pending:
                text, pending = pending.split(b"\n", 1)
                form = b"quando=%d;onde=%s;canal=c;cientes=;;%s\n\r\n" % (int(time.time()), name.encode("latin-1"), text)
                con.sendall(b"%d\r\n" % len(form) + form)


if __name__ == "__main__":
    main()
