#!/usr/bin/env python3
"""A hostile FTP server for the tests: it lists names that try to lead a
client out of its local folder.

usage: ftp_hostil.py PORT

Any user and password log in. The server's tree (CWD goes down one name at
a time, and nothing is resolved):
  /inicio/      ok.txt, "../fora.txt" (a file), ".." and "../../fuga"
                (folders), sub (a folder)
  /inicio/sub/  dentro.txt
Every other folder is empty. A file's content is "conteudo:" and its name.
Passive mode only (EPSV and PASV), on 127.0.0.1.
"""
import socket
import sys
import threading

LINHA = "%s 1 u g %d Mar 04  2021 %s"
ARVORE = {
    ("inicio",): [("-", "ok.txt"), ("-", "../fora.txt"), ("d", ".."), ("d", "../../fuga"), ("d", "sub")],
    ("inicio", "sub"): [("-", "dentro.txt")],
}


def conteudo(nome):
    return ("conteudo:" + nome).encode()


def listagem(pasta):
    linhas = []
    for tipo, nome in ARVORE.get(pasta, []):
        modo = "-rw-r--r--" if tipo == "-" else "drwxr-xr-x"
        linhas.append(LINHA % (modo, len(conteudo(nome)) if tipo == "-" else 0, nome))
    return "".join(l + "\r\n" for l in linhas).encode()


class Sessao(threading.Thread):
    def __init__(self, con):
        super().__init__(daemon=True)
        self.con = con
        self.arq = con.makefile("rb")
        self.pasta = []
        self.dados = None

    def diz(self, texto):
        self.con.sendall((texto + "\r\n").encode())

    def passivo(self):
        if self.dados is not None:
            self.dados.close()
        self.dados = socket.socket()
        self.dados.bind(("127.0.0.1", 0))
        self.dados.listen(1)
        return self.dados.getsockname()[1]

    def envia(self, bloco):
        if self.dados is None:
            self.diz("425 no data connection")
            return
        self.diz("150 here it comes")
        c, _ = self.dados.accept()
        c.sendall(bloco)
        c.close()
        self.dados.close()
        self.dados = None
        self.diz("226 done")

    def arquivo(self, nome):
        for tipo, n in ARVORE.get(tuple(self.pasta), []):
            if tipo == "-" and n == nome:
                return conteudo(nome)
        return None

    def run(self):
        try:
            self.diz("220 hostil")
            for linha in self.arq:
                linha = linha.decode("latin-1").rstrip("\r\n")
                cmd, _, arg = linha.partition(" ")
                cmd = cmd.upper()
                if cmd == "USER":
                    self.diz("331 password")
                elif cmd == "PASS":
                    self.diz("230 in")
                elif cmd == "PWD":
                    self.diz('257 "/"')
                elif cmd == "CWD":
                    if arg.startswith("/"):
                        self.pasta = [p for p in arg.split("/") if p]
                    else:
                        self.pasta.append(arg)
                    self.diz("250 ok")
                elif cmd in ("TYPE", "MODE", "STRU"):
                    self.diz("200 ok")
                elif cmd == "EPSV":
                    self.diz("229 Entering Extended Passive Mode (|||%d|)" % self.passivo())
                elif cmd == "PASV":
                    p = self.passivo()
                    self.diz("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (p >> 8, p & 255))
                elif cmd in ("LIST", "NLST"):
                    self.envia(listagem(tuple(self.pasta)))
                elif cmd == "SIZE":
                    c = self.arquivo(arg)
                    self.diz("213 %d" % len(c) if c is not None else "550 no")
                elif cmd == "RETR":
                    c = self.arquivo(arg)
                    if c is None:
                        self.diz("550 no such file")
                    else:
                        self.envia(c)
                elif cmd == "QUIT":
                    self.diz("221 bye")
                    break
                else:
                    self.diz("502 not here")
        except OSError:
            pass
        finally:
            self.con.close()


def main():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", int(sys.argv[1])))
    s.listen(128)
    while True:
        con, _ = s.accept()
        Sessao(con).start()


if __name__ == "__main__":
    main()
