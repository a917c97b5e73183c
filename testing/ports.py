#!/usr/bin/env python3
"""Loopback ports for the peers, fixtures and scripts of the tests, kept by
the protocol of testing/ports.hpp (the tests' side): one lock file per port
in /tmp/yvtest-ports, held with flock by whoever uses the port, ports from
30000 up outside the kernel's ephemeral range, each bound once before it is
handed out.

As a module:
  reserve(offsets=(0,))  a Block: base, ports (base + each offset) and the
                         lock descriptors fds, held until release() or the
                         end of the process; pass fds to a child
                         (subprocess pass_fds) and the child holds the ports
                         for as long as it runs.
As a command:
  ports.py run COUNT CMD ARG...
                         reserves COUNT consecutive ports and runs CMD in
                         this same process, with the first in the
                         environment variable YV_PORT and the locks
                         inherited: CMD and whatever it starts keep the
                         ports until they end.
"""
import errno
import fcntl
import os
import random
import socket
import sys

FOLDER = "/tmp/yvtest-ports"
FLOOR = 30000
TOP = 65535


def ranges():
    """[FLOOR, TOP] without the kernel's ephemeral range."""
    lo, hi = 32768, 60999
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            lo, hi = (int(w) for w in f.read().split()[:2])
    except (OSError, ValueError):
        pass
    out = []
    if lo - 1 >= FLOOR:
        out.append((FLOOR, lo - 1))
    if hi + 1 <= TOP:
        out.append((max(hi + 1, FLOOR), TOP))
    return out


def ready_folder(d=FOLDER):
    try:
        os.mkdir(d, 0o1777)
        os.chmod(d, 0o1777)
    except FileExistsError:
        pass
    if not os.path.isdir(d):
        raise OSError("test port folder %s is not a folder" % d)
    return d


def lock(d, port, wait):
    """The locked descriptor of the port's file, or None when another process
    holds it and wait is False."""
    path = os.path.join(d, str(port))
    while True:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
        except FileNotFoundError:
            try:
                fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CREAT | os.O_EXCL, 0o644)
            except (FileExistsError, FileNotFoundError):
                continue
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
        except OSError as e:
            os.close(fd)
            if e.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
                return None
            raise
        try:
            mine, now = os.fstat(fd), os.stat(path)
            if (mine.st_dev, mine.st_ino) == (now.st_dev, now.st_ino):
                return fd
        except OSError:
            pass
        os.close(fd)


def bindable(port):
    """Whether nothing holds the port, for TCP and UDP, IPv4 and IPv6."""
    for family in (socket.AF_INET, socket.AF_INET6):
        for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
            try:
                s = socket.socket(family, kind)
            except OSError:
                if family == socket.AF_INET6:
                    continue
                return False
            with s:
                try:
                    if family == socket.AF_INET6:
                        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
                        s.bind(("::", port))
                    else:
                        s.bind(("0.0.0.0", port))
                except OSError as e:
                    # A machine whose IPv6 is switched off may refuse the
                    # address itself.
                    if family == socket.AF_INET or e.errno in (errno.EADDRINUSE, errno.EACCES):
                        return False
    return True


class Block:
    def __init__(self, base, ports, fds):
        self.base, self.ports, self.fds = base, ports, fds

    def release(self):
        for fd in self.fds:
            os.close(fd)
        self.fds = []


def reserve(offsets=(0,), d=None, within=None):
    """The first block from a random start whose ports all lie in one range
    and are locked and bound here."""
    d = ready_folder() if d is None else d
    within = ranges() if within is None else within
    offsets = list(offsets)
    if not offsets or min(offsets) < 0:
        raise ValueError("a block is one or more offsets, none negative")
    span = max(offsets)
    spans = [(a, b - span) for a, b in within if b - span >= a]
    bases = sum(b - a + 1 for a, b in spans)
    start = random.SystemRandom().randrange(bases) if bases else 0
    for k in range(bases):
        i = (start + k) % bases
        for a, b in spans:
            if i <= b - a:
                base = a + i
                break
            i -= b - a + 1
        fds = []
        for o in offsets:
            fd = lock(d, base + o, False)
            if fd is None:
                break
            fds.append(fd)
        if len(fds) == len(offsets) and all(bindable(base + o) for o in offsets):
            return Block(base, [base + o for o in offsets], fds)
        for fd in fds:
            os.close(fd)
    raise OSError("no free block of test ports from %d outside ip_local_port_range" % FLOOR)


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "run" and sys.argv[2].isdigit() and int(sys.argv[2]) > 0:
        block = reserve(range(int(sys.argv[2])))
        for fd in block.fds:
            os.set_inheritable(fd, True)
        os.environ["YV_PORT"] = str(block.base)
        os.execvp(sys.argv[3], sys.argv[3:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
