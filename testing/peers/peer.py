#!/usr/bin/env python3
"""Starts a test peer on a free loopback port and stops it again: the set-up
and clean-up of the CTest fixture of one peer (peers.cmake).

  peer.py start DIR CMD...  empties DIR, picks a free loopback port, runs CMD
                            in DIR ("{port}" and "{dir}" in its words
                            replaced) as a process group of its own with its
                            output in DIR/log, and returns once the port takes
                            connections, writing it to DIR/port.
  peer.py stop DIR          ends the process group started in DIR.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

START_SECONDS = 30
STOP_SECONDS = 5


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def running(pid):
    # A peer is not this script's child: once ended it may stay a zombie
    # until the system's init reaps it.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def stop(d):
    try:
        with open(os.path.join(d, "pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return 0
    try:
        os.killpg(pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_SECONDS
        while running(pid) and time.monotonic() < deadline:
            time.sleep(0.02)
        if running(pid):
            os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.unlink(os.path.join(d, "pid"))
    return 0


def start(d, cmd):
    stop(d)  # a peer left over by an interrupted run
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    port = free_port()
    args = [a.replace("{port}", str(port)).replace("{dir}", d) for a in cmd]
    with open(os.path.join(d, "log"), "wb") as log:
        p = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, start_new_session=True)
    with open(os.path.join(d, "pid"), "w") as f:
        f.write(str(p.pid))
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        if p.poll() is not None:
            break
        if listening(port):
            with open(os.path.join(d, "port"), "w") as f:
                f.write(str(port))
            return 0
        time.sleep(0.05)
    stop(d)
    sys.stderr.write("peer did not start: %s\n" % " ".join(args))
    with open(os.path.join(d, "log"), "rb") as log:
        sys.stderr.write(log.read().decode("latin-1"))
    return 1


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "start":
        return start(os.path.abspath(sys.argv[2]), sys.argv[3:])
    if len(sys.argv) == 3 and sys.argv[1] == "stop":
        return stop(os.path.abspath(sys.argv[2]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
