#!/usr/bin/env python3
"""The stream-fault rig's coverage: every file of the stored-files table of
docs/logs-and-files.md that grows piece by piece names, in its test column,
a test of the rig's programs (it may name others too).

    cobertura.py <logs-and-files.md> <program> ...   the check (each program
                                                     lists its tests)
    cobertura.py --self-test                         shows that it fails a
                                                     row naming no rig test

A row grows when its column "grows or replaced" says "grows piece by piece";
the test column names tests as `Suite.Name` or `Prefix/Suite.Name/param`,
with `*` for any run of characters.
"""
import fnmatch
import os
import re
import subprocess
import sys
import tempfile

CRESCE = "grows piece by piece"


def celulas(linha):
    # A table row's cells; a '|' inside backticks belongs to its cell.
    fora, cel, dentro = [], "", False
    for c in linha.strip().strip("|"):
        if c == "`":
            dentro = not dentro
        if c == "|" and not dentro:
            fora.append(cel.strip())
            cel = ""
        else:
            cel += c
    fora.append(cel.strip())
    return fora


def linhas_que_crescem(pagina):
    """(file cell, test cell) of each row that grows, or raises ValueError."""
    with open(pagina, encoding="utf-8") as f:
        texto = f.read().splitlines()
    cab = None
    for i, l in enumerate(texto):
        if l.startswith("|") and "grows or replaced" in l:
            cab = i
            break
    if cab is None:
        raise ValueError(f"{pagina}: no table with a column 'grows or replaced'")
    nomes = [c.lower() for c in celulas(texto[cab])]
    col = nomes.index("grows or replaced")
    teste = nomes.index("test")
    r = []
    for l in texto[cab + 2:]:
        if not l.startswith("|"):
            break
        c = celulas(l)
        if len(c) != len(nomes):
            raise ValueError(f"{pagina}: a row of {len(c)} cells in a table of {len(nomes)}: {l[:60]}")
        if c[col] == CRESCE:
            r.append((c[0], c[teste]))
        elif c[col] not in ("replaced whole", "written in place"):
            raise ValueError(f"{pagina}: '{c[col]}' is neither '{CRESCE}', 'replaced whole' nor 'written in place'")
    return r


def testes_dos_programas(programas):
    ambiente = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    todos = []
    for p in programas:
        saida = subprocess.run([p, "--gtest_list_tests"], capture_output=True, text=True, env=ambiente,
                               timeout=120, check=True).stdout
        suite = None
        for l in saida.splitlines():
            if not l.strip():
                continue
            nome = l.split("#")[0].rstrip()
            if not l.startswith(" "):
                suite = nome.strip()
            else:
                todos.append(suite + nome.strip())
    return todos


def confere(pagina, testes):
    faltas = []
    for arquivo, celula in linhas_que_crescem(pagina):
        padroes = [p for p in re.findall(r"`([^`]+)`", celula) if "." in p]
        if not any(fnmatch.fnmatchcase(t, p) for p in padroes for t in testes):
            faltas.append(f"{arquivo}: grows piece by piece and names no test of the stream-fault rig")
    return faltas


def auto_teste():
    with tempfile.TemporaryDirectory() as d:
        pagina = os.path.join(d, "p.md")
        with open(pagina, "w", encoding="utf-8") as f:
            f.write("| file | grows or replaced | test |\n|---|---|---|\n"
                    "| a | grows piece by piece | `Fluxo/Escritores.Cresce/a` |\n"
                    "| b | grows piece by piece | — |\n"
                    "| c | replaced whole | — |\n")
        faltas = confere(pagina, ["Fluxo/Escritores.Cresce/a"])
        if faltas != ["b: grows piece by piece and names no test of the stream-fault rig"]:
            print("the check missed a row that grows with no test:", faltas)
            return 1
        if len(confere(pagina, ["Outro.Teste"])) != 2:
            print("the check took a test outside the rig for one of it")
            return 1
    return 0


def main(args):
    if args == ["--self-test"]:
        return auto_teste()
    if len(args) < 1:
        print(__doc__)
        return 2
    pagina, programas = args[0], args[1:]
    try:
        faltas = confere(pagina, testes_dos_programas(programas))
    except (ValueError, subprocess.SubprocessError, OSError) as e:
        print(e)
        return 1
    for f in faltas:
        print(f)
    return 1 if faltas else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
