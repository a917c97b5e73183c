#!/usr/bin/env python3
"""Starts a test peer on a loopback port of the tests' allocator and stops
it again: the set-up and clean-up of the CTest fixture of one peer
(peers.cmake).

  peer.py start DIR CMD...  empties DIR, reserves a port (testing/ports.py),
                            runs CMD in DIR ("{port}" and "{dir}" in its
                            words replaced) as a process group of its own
                            with its output in DIR/log and the port's lock
                            inherited, so that the peer holds the port for as
                            long as it runs, and returns once the port takes
                            connections on a socket of the peer's own
                            processes, writing it to DIR/port. A peer that
                            ends first (its port taken meanwhile by a program
                            outside the tests) is started again on another
                            port, a few times; one that does not come up
                            fails with its log.
  peer.py stop DIR          ends the process group started in DIR.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ports  # noqa: E402

# Generous: on a loaded machine an interpreter or a key generation may take
# many seconds; a ready peer returns at once anyway.
START_SECONDS = 120
START_ATTEMPTS = 3
STOP_SECONDS = 5


def listening_inodes(port):
    """The inodes of the sockets listening on the loopback port."""
    found = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    w = line.split()
                    if len(w) > 9 and w[3] == "0A" and int(w[1].rsplit(":", 1)[1], 16) == port:
                        found.add(w[9])
        except (OSError, StopIteration, ValueError):
            pass
    return found


def descendants(pid):
    """pid and every process below it (a server may start its own)."""
    children = {}
    for e in os.listdir("/proc"):
        if not e.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % e) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(e))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def listening(pid, port):
    """Whether the peer itself listens on the port: another program that
    took the port between its choice and the peer's bind must not pass for
    the peer."""
    inodes = listening_inodes(port)
    if not inodes:
        return False
    want = {"socket:[%s]" % i for i in inodes}
    for p in descendants(pid):
        try:
            fds = os.listdir("/proc/%d/fd" % p)
        except OSError:
            continue
        for fd in fds:
            try:
                if os.readlink("/proc/%d/fd/%s" % (p, fd)) in want:
                    return True
            except OSError:
                pass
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


def attempt(d, cmd):
    """One start on a fresh port: 0 ready, 1 the peer ended first, 2 it
    did not listen in time."""
    stop(d)  # a peer left over by an interrupted run, or the last attempt
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    block = ports.reserve()
    port = block.base
    args = [a.replace("{port}", str(port)).replace("{dir}", d) for a in cmd]
    with open(os.path.join(d, "log"), "wb") as log:
        p = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, start_new_session=True,
                             pass_fds=block.fds)
    block.release()  # the peer's copy holds the port now
    with open(os.path.join(d, "pid"), "w") as f:
        f.write(str(p.pid))
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        if p.poll() is not None:
            return 1
        if listening(p.pid, port):
            with open(os.path.join(d, "port"), "w") as f:
                f.write(str(port))
            return 0
        time.sleep(0.05)
    return 2


def start(d, cmd):
    for n in range(START_ATTEMPTS):
        r = attempt(d, cmd)
        if r == 0:
            return 0
        if r == 2:
            break
    with open(os.path.join(d, "log"), "rb") as log:
        text = log.read().decode("latin-1")
    stop(d)
    sys.stderr.write("peer did not start%s: %s\n" % (
        "" if r == 1 else " within %d s" % START_SECONDS, " ".join(cmd)))
    sys.stderr.write(text)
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
