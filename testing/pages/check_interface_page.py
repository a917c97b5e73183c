#!/usr/bin/env python3
"""Checks the fiscal-printer interface page against the built libraries.

  check_interface_page.py PAGE LIST LIBDIR

PAGE is docs/fiscal-interface.md, LIST the build's list of deliverables,
LIBDIR the folder of the built libraries. The names of the interface are
the ECFIF_, ECFCHQ_ and FPSHARED_ names libyvfpshared exports and the ECFIF_,
ECFCHQ_ and ECFARQ_ names every other deliverable that exports ECFIF_ names
(the fiscal-printer drivers) exports. The page has one row for each of them
and no other: a table row whose first cell is the name in backticks. The
drivers of the page's abbreviation table must be exactly those libraries.
Each row's last cell begins with its key in bold: "all", "all but" and
abbreviations, abbreviations, or nothing, then "+ libyvfpshared" (alone:
"libyvfpshared"); the drivers it names must be those that export the name
themselves, and libyvfpshared must be named exactly when it exports the
name. A name the libraries export as a variable has "variable" at the start
of its arguments cell, a function does not.

nm runs once over every library.
"""
import os
import re
import subprocess
import sys

SHARED = "libyvfpshared"
NAME = re.compile(r"^(ECFIF|ECFCHQ|ECFARQ|FPSHARED)_\w+$")
ROW_NAME = re.compile(r"^`((?:ECFIF|ECFCHQ|ECFARQ|FPSHARED)_\w+)`$")
ABBREV_ROW = re.compile(r"^\|\s*([A-Z][A-Z0-9]?)\s*\|\s*(libyv\w+)\s*\|")
# nm's letters for data (everything else a library defines is code).
DATA = set("BbDdRrVvGgSs")


def cells(line):
    """The cells of a table row, "|" inside backticks kept."""
    out, cur, code = [], "", False
    for ch in line.strip()[1:]:
        if ch == "`":
            code = not code
        if ch == "|" and not code:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    return out


def read_page(path):
    rows, abbrev, errors = {}, {}, []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line.startswith("|"):
                continue
            m = ABBREV_ROW.match(line)
            if m:
                abbrev[m.group(1)] = m.group(2)
                continue
            c = cells(line)
            m = ROW_NAME.match(c[0]) if c else None
            if not m:
                continue
            name = m.group(1)
            if len(c) != 5:
                errors.append(f"{path}:{n}: {name}: {len(c)} cells, not 5")
                continue
            if name in rows:
                errors.append(f"{path}:{n}: {name}: a second row (first at line {rows[name]['line']})")
                continue
            rows[name] = {"line": n, "args": c[1], "drivers": c[4]}
    return rows, abbrev, errors


def parse_key(cell, abbrev):
    """(drivers named, libyvfpshared named) of a drivers cell, or a reason."""
    m = re.match(r"^\*\*([^*]+)\*\*", cell)
    if not m:
        return None, "the drivers cell does not begin with its key in bold"
    key = m.group(1).strip()
    shared = False
    if key == SHARED:
        return set(), True
    if key.endswith("+ " + SHARED):
        shared = True
        key = key[: -len("+ " + SHARED)].strip()
    words = key.split()
    everyone = set(abbrev)
    if words == ["all"]:
        return everyone, shared
    if words[:2] == ["all", "but"]:
        but = set(words[2:])
        unknown = but - everyone
        if unknown or not but:
            return None, f"unknown drivers in the key: {' '.join(sorted(unknown)) or '(none)'}"
        return everyone - but, shared
    unknown = set(words) - everyone
    if unknown or not words:
        return None, f"unknown drivers in the key: {' '.join(sorted(unknown)) or '(none)'}"
    return set(words), shared


def exported(files):
    """Per file: {name: nm letter} of the names it defines."""
    syms = {f: {} for f in files}
    out = subprocess.run(["nm", "-D", "--defined-only", "-A"] + files, check=True, stdout=subprocess.PIPE,
                         text=True, errors="replace").stdout
    for line in out.splitlines():
        w = line.split(None, 2)
        if len(w) == 3:
            syms[w[0].rsplit(":", 1)[0]][w[2]] = w[1]
    return syms


def main():
    page, listfile, libdir = sys.argv[1:4]
    rows, abbrev, errors = read_page(page)
    names = []
    with open(listfile, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                names.append("libyv" + line.split("=", 1)[0])
    files = {n: f"{libdir}/{n}.so.u64" for n in names}
    missing = [n for n, f in files.items() if not os.path.exists(f)]
    for n in missing:
        errors.append(f"{files[n]}: not built")
        del files[n]
    syms = exported(list(files.values()))
    names = [n for n in names if n in files]
    by_lib = {n: syms[files[n]] for n in names}
    if SHARED not in by_lib:
        print(f"{SHARED} is not among the deliverables")
        return 1

    drivers = sorted(n for n in names if n != SHARED and any(s.startswith("ECFIF_") for s in by_lib[n]))
    by_abbrev = {a: lib for a, lib in abbrev.items()}
    if sorted(by_abbrev.values()) != drivers:
        errors.append(f"the abbreviation table names {sorted(by_abbrev.values())}, "
                      f"the libraries exporting ECFIF_ names are {drivers}")

    # Every name of the interface: who exports it, and as what.
    interface = {}
    for s, letter in by_lib[SHARED].items():
        if re.match(r"^(ECFIF|ECFCHQ|FPSHARED)_\w+$", s):
            interface.setdefault(s, {"own": set(), "shared": False, "letters": set()})
            interface[s]["shared"] = True
            interface[s]["letters"].add(letter)
    for a, lib in by_abbrev.items():
        for s, letter in by_lib.get(lib, {}).items():
            if re.match(r"^(ECFIF|ECFCHQ|ECFARQ)_\w+$", s):
                interface.setdefault(s, {"own": set(), "shared": False, "letters": set()})
                interface[s]["own"].add(a)
                interface[s]["letters"].add(letter)

    for s in sorted(set(interface) - set(rows)):
        errors.append(f"{s}: exported, but the page has no row for it")
    for s in sorted(set(rows) - set(interface)):
        errors.append(f"{page}:{rows[s]['line']}: {s}: on the page, but no library exports it")
    for s in sorted(set(rows) & set(interface)):
        r, e = rows[s], interface[s]
        own, shared = parse_key(r["drivers"], by_abbrev)
        where = f"{page}:{r['line']}: {s}"
        if own is None:
            errors.append(f"{where}: {shared}")
            continue
        if own != e["own"]:
            errors.append(f"{where}: the key names {' '.join(sorted(own)) or 'no driver'}, "
                          f"exported by {' '.join(sorted(e['own'])) or 'no driver'}")
        if shared != e["shared"]:
            errors.append(f"{where}: the key {'names' if shared else 'does not name'} {SHARED}, "
                          f"which {'exports' if e['shared'] else 'does not export'} it")
        data = {letter in DATA for letter in e["letters"]}
        if len(data) != 1:
            errors.append(f"{where}: a variable in some libraries, a function in others")
        elif (True in data) != r["args"].startswith("variable"):
            errors.append(f"{where}: the libraries export it as a {'variable' if True in data else 'function'}, "
                          f"the arguments cell says otherwise")

    for e in errors:
        print(e)
    print(f"{len(rows)} rows, {len(interface)} exported names, {len(errors)} faults")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
