#!/usr/bin/env python3
"""Lists every raw text-to-number call (atoi, strtol, sscanf and their kin)
in the libraries' sources and fails on one that the list beside this script
does not name with its reason: such a call wraps a value past its type, reads
"abc" as 0 and "12x" as 12, so every one either goes through the checked
reader (base/common/yv_number.hpp) or says here why its text cannot be out of
range. An entry that no longer matches a call fails too, so the list stays
the list of today's calls.

Usage: conversions.py [tree]       check the tree (default: this checkout)
       conversions.py --self-test  check that the check fails where it must
"""
import os
import re
import shutil
import sys
import tempfile

RAW = re.compile(r"(?<![A-Za-z0-9_])(?:std::)?(atoi|atol|atoll|atof|strtol|strtoul|strtoll|strtoull|strtof|strtod|"
                 r"strtold|strtoimax|strtoumax|sscanf|vsscanf|stoi|stol|stoll|stoul|stoull|stof|stod|stold|"
                 r"strtol_l|strtoul_l|strtoll_l|strtoull_l|strtof_l|strtod_l|strtold_l)\s*\(")
ROOTS = ["base", "values", "formats", "fiscal", "sat", "net", "objects", "storeclient", "partners", "payments",
         "console", "devices", "tools"]
SOURCE = (".c", ".cpp", ".h", ".hpp")


def scanned(rel):
    """Library and tool sources: not tests, test helpers, fuzz targets or benchmarks."""
    name = os.path.basename(rel)
    parts = rel.split("/")
    if not name.endswith(SOURCE) or "fuzz" in parts:
        return False
    stem = name.rsplit(".", 1)[0]
    return not (stem.endswith("_test") or stem.endswith("_teste") or stem.endswith("_bench")
                or stem.endswith("_benchmark"))


def code_lines(text):
    """The text's lines with comments and string literals blanked, line numbers kept."""
    out, i, n = [], 0, len(text)
    buf = []
    state = None  # None, "line", "block", '"', "'"
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if state is None:
            if c == "/" and nxt == "/":
                state = "line"; i += 2; continue
            if c == "/" and nxt == "*":
                state = "block"; i += 2; continue
            if c in "\"'":
                state = c; buf.append(c); i += 1; continue
            buf.append(c)
        elif state == "line":
            if c == "\n":
                state = None; buf.append(c)
        elif state == "block":
            if c == "*" and nxt == "/":
                state = None; i += 2; continue
            if c == "\n":
                buf.append(c)
        else:
            if c == "\\":
                i += 2; continue
            if c == state:
                state = None; buf.append(c)
            elif c == "\n":
                state = None; buf.append(c)
        i += 1
    return "".join(buf).split("\n")


def calls(tree):
    found = []  # (path, line number, source line)
    for root in ROOTS:
        base = os.path.join(tree, root)
        for d, _, files in os.walk(base):
            for f in sorted(files):
                rel = os.path.relpath(os.path.join(d, f), tree).replace(os.sep, "/")
                if not scanned(rel):
                    continue
                with open(os.path.join(tree, rel), encoding="latin-1") as fh:
                    text = fh.read()
                raw = text.split("\n")
                for no, line in enumerate(code_lines(text), 1):
                    if RAW.search(line):
                        found.append((rel, no, raw[no - 1].strip()))
    return found


def entries(path):
    out = []
    with open(path, encoding="utf-8") as fh:
        for no, line in enumerate(fh, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 3 or not all(parts):
                raise SystemExit(f"{path}:{no}: want 'path | text of the call | reason', got: {line}")
            out.append((no, *parts))
    return out


def check(tree, listing):
    found = calls(tree)
    listed = entries(listing)
    used = set()
    bad = []
    for rel, no, line in found:
        hit = [e for e in listed if e[1] == rel and e[2] in line]
        if not hit:
            bad.append(f"{rel}:{no}: raw conversion not in {os.path.basename(listing)}: {line}")
        used.update(e[0] for e in hit)
    for e in listed:
        if e[0] not in used:
            bad.append(f"{os.path.basename(listing)}:{e[0]}: names no call of today's tree: {e[1]} | {e[2]}")
    for b in bad:
        print(b)
    print(f"{len(found)} raw conversion calls, {len(listed)} entries, {len(bad)} faults")
    return 1 if bad else 0


def self_test(tree, listing):
    """On a copy of the tree: one new unlisted atoi or strtol_l fails, one stale entry fails, the tree as it
    is passes."""
    if check(tree, listing) != 0:
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "tree")
        shutil.copytree(tree, copy, ignore=shutil.ignore_patterns("build", "build-*", ".git"))
        added = os.path.join(copy, "base", "argopt", "nova.cpp")
        with open(added, "w") as fh:
            fh.write("#include <cstdlib>\nint nova(const char* t) { return std::atoi(t); }\n")
        print("-- a copy with one new unlisted atoi:")
        if check(copy, listing) == 0:
            print("the check passed a new unlisted atoi")
            return 1
        with open(added, "w") as fh:
            fh.write("#include <cstdlib>\n"
                     "long nova(const char* t, locale_t c) { return strtol_l(t, nullptr, 10, c); }\n")
        print("-- a copy with one new unlisted strtol_l:")
        if check(copy, listing) == 0:
            print("the check passed a new unlisted strtol_l")
            return 1
        os.remove(added)
        stale = os.path.join(tmp, "stale.list")
        with open(listing) as src, open(stale, "w") as dst:
            dst.write(src.read() + "\nbase/argopt/argopt.cpp | atoi(gone) | a call that is no longer there\n")
        print("-- a list with a stale entry:")
        if check(copy, stale) == 0:
            print("the check passed a stale entry")
            return 1
    print("self-test passed")
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    listing = os.path.join(here, "conversions.list")
    args = sys.argv[1:]
    tree = os.path.dirname(here)
    if args and args[0] == "--self-test":
        return self_test(tree, listing)
    if args:
        tree = args[0]
    return check(tree, listing)


if __name__ == "__main__":
    sys.exit(main())
