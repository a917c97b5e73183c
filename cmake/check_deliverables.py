#!/usr/bin/env python3
"""Checks every built deliverable against its line of the list.

  check_deliverables.py LIST LIBDIR INTERPOSABLE

LIST holds "name=dep1,dep2=kind" lines (kind "plugin" or empty). For each
libyv<name>.so.u64 in LIBDIR: SONAME equal to the file name, RUNPATH $ORIGIN,
the libyv* needed entries equal to the listed deliverables, no STB_GNU_UNIQUE
symbol (it keeps a library mapped after its last dlclose), and calls to its
own functions (and, in a plug-in, its own variables) through the dynamic
linker for exactly the names that the interposable list gives it.

readelf and nm each run once over every library: a few processes for the
whole tree rather than dozens per library.
"""
import os
import re
import subprocess
import sys

# nm's letters for a library's own functions, and in a plug-in its variables too.
OWN_FUNCS = set("TWi")
OWN_ALL = set("TWiDBRV")
CALLS = {"R_X86_64_JUMP_SLOT", "R_X86_64_GLOB_DAT", "R_X86_64_64"}


def run(args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True,
                          errors="replace").stdout


def readelf_by_file(files):
    """Per file: its dynamic entries (tag, value) and the symbols its calling
    relocations name."""
    info = {f: {"dyn": [], "called": set()} for f in files}
    cur = None
    dyn_re = re.compile(r"^\s*0x[0-9a-f]+\s+\((\w+)\)\s+.*?(?:\[(.*)\])?\s*$")
    for line in run(["readelf", "-d", "-rW"] + files).splitlines():
        if line.startswith("File: "):
            cur = info[line[6:]]
            continue
        if cur is None:
            continue
        m = dyn_re.match(line)
        if m:
            cur["dyn"].append((m.group(1), m.group(2) or ""))
            continue
        w = line.split()
        if len(w) >= 5 and w[2] in CALLS:
            cur["called"].add(w[4].split("@", 1)[0])
    return info


def nm_by_file(files):
    syms = {f: [] for f in files}
    for line in run(["nm", "-D", "--defined-only", "-A"] + files).splitlines():
        w = line.split(None, 2)
        if len(w) == 3:
            syms[w[0].rsplit(":", 1)[0]].append((w[1], w[2]))
    return syms


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    listfile, libdir, interposable = sys.argv[1:]
    listed = {}
    with open(interposable) as f:
        for line in f:
            w = line.split()
            if len(w) >= 2 and not line.startswith("#"):
                listed.setdefault(w[0], set()).add(w[1])
    entries = []
    with open(listfile) as f:
        for line in f:
            line = line.strip()
            if line:
                name, deps, kind = (line.split("=", 2) + ["", ""])[:3]
                if name:
                    entries.append((name, [d for d in deps.split(",") if d], kind))
    present = []
    fail = False
    for name, _, _ in entries:
        path = os.path.join(libdir, "libyv%s.so.u64" % name)
        if os.path.isfile(path):
            present.append(path)
    elf = readelf_by_file(present) if present else {}
    nm = nm_by_file(present) if present else {}
    for name, deps, kind in entries:
        path = os.path.join(libdir, "libyv%s.so.u64" % name)
        if path not in elf:
            print("missing: %s" % path)
            fail = True
            continue
        soname = "libyv%s.so.u64" % name
        dyn = elf[path]["dyn"]
        if ("SONAME", soname) not in dyn:
            print("%s: bad SONAME" % name)
            fail = True
        if ("RUNPATH", "$ORIGIN") not in dyn:
            print("%s: RUNPATH is not $ORIGIN" % name)
            fail = True
        want = sorted("libyv%s.so.u64" % d for d in deps)
        have = sorted(v for t, v in dyn if t == "NEEDED" and v.startswith("libyv"))
        if want != have:
            print("%s: needed %s but its line lists %s" % (name, " ".join(have), " ".join(want)))
            fail = True
        syms = nm[path]
        unique = [s for t, s in syms if t == "u"]
        if unique:
            print("%s: unique symbols keep it loaded: %s" % (name, " ".join(unique)))
            fail = True
        own = OWN_ALL if kind == "plugin" else OWN_FUNCS
        funcs = {s for t, s in syms if t in own and not s.startswith("__odr_asan")}
        mine = listed.get(name, set())
        through = sorted((funcs & elf[path]["called"]) - mine)
        if through:
            print("%s: calls its own exports through the dynamic linker: %s" % (name, " ".join(through)))
            fail = True
        missing = sorted(mine - funcs)
        if missing:
            print("%s: listed as replaceable but not exported: %s" % (name, " ".join(missing)))
            fail = True
    return 1 if fail else 0


if __name__ == "__main__":
    sys.exit(main())
