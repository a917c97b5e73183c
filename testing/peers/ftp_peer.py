#!/usr/bin/env python3
"""The FTP and SFTP peers of the tests: vsftpd, or sshd with its built-in
sftp server, each for a throw-away local user of its own.

usage: ftp_peer.py ftp|sftp PORT DIR

Run as root in DIR (peer.py does both). It makes a local user with a random
name and password whose home is DIR/raiz (owned by root; the tests make
their own folders in it and give them to the user, as "uid" and "gid" say),
writes the user's credentials as the settings "ftp_usuario" and "ftp_senha"
into DIR/YFTP0000.CFG, the general layer of the tests' settings files, and
runs the server on 127.0.0.1:PORT with a configuration of its own in DIR:
  ftp   vsftpd, the user rooted in DIR/raiz, passive ports on loopback;
  sftp  sshd with a host key made here (its public half in DIR/host.pub),
        password login only, every session the internal sftp server.
Either server starts in the home, so "ftp://host/x" and "sftp://host/~/x"
name the same file DIR/raiz/x. The user is removed again when the peer is
stopped (SIGTERM to its process group), and at the next start of the same
DIR when a run was killed before.
"""
import os
import pwd
import secrets
import signal
import string
import subprocess
import sys
import time

GECOS_PREFIX = "yv test peer "


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, **kw)


def remove_users_of(d):
    # A run killed outright left its user behind; nothing else names this DIR.
    for p in pwd.getpwall():
        if p.pw_gecos == GECOS_PREFIX + d:
            subprocess.run(["userdel", p.pw_name], stderr=subprocess.DEVNULL)


def make_user(d, home):
    name = "yv" + secrets.token_hex(5)
    alphabet = string.ascii_letters + string.digits
    password = "".join(secrets.choice(alphabet) for _ in range(20))
    # No shell: the user serves these servers only, not the machine's own
    # ssh or ftp service while the run lasts.
    run("useradd", "--no-create-home", "--home-dir", home, "--shell", "/usr/sbin/nologin",
        "--comment", GECOS_PREFIX + d, "--user-group", name)
    subprocess.run(["chpasswd"], input=("%s:%s\n" % (name, password)).encode(), check=True)
    p = pwd.getpwnam(name)
    return name, password, p.pw_uid, p.pw_gid


def write(path, text, mode=0o644):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
    with os.fdopen(fd, "w") as f:
        f.write(text)


def vsftpd(d, port, user):
    empty = os.path.join(d, "vazio")
    os.makedirs(empty, mode=0o755, exist_ok=True)
    write(os.path.join(d, "usuarios"), user + "\n")
    conf = os.path.join(d, "vsftpd.conf")
    write(conf, "\n".join([
        "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % port,
        "background=NO", "anonymous_enable=NO", "local_enable=YES", "write_enable=YES",
        "local_umask=022", "chroot_local_user=YES", "pasv_enable=YES", "pasv_address=127.0.0.1",
        "port_enable=NO", "connect_from_port_20=NO", "secure_chroot_dir=" + empty,
        "userlist_enable=YES", "userlist_deny=NO", "userlist_file=" + os.path.join(d, "usuarios"),
        # A service without a file of its own is PAM's "other": the system's
        # login checks without the vsftpd service's demand of a real shell.
        "pam_service_name=yv-ftp-peer", "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
        "xferlog_enable=NO", "dirmessage_enable=NO", "ssl_enable=NO", "max_per_ip=0", "delay_failed_login=0",
        "vsftpd_log_file=" + os.path.join(d, "vsftpd.log"), ""]))
    return ["vsftpd", conf]


def sshd(d, port, user):
    key = os.path.join(d, "host")
    run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key)
    os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation folder
    conf = os.path.join(d, "sshd_config")
    write(conf, "\n".join([
        "ListenAddress 127.0.0.1:%d" % port, "HostKey " + key, "PidFile none",
        "UsePAM no", "PasswordAuthentication yes", "KbdInteractiveAuthentication no",
        "PubkeyAuthentication no", "PermitRootLogin no", "AllowUsers " + user,
        "StrictModes no", "AuthorizedKeysFile none", "MaxStartups 200", "MaxAuthTries 20",
        "Subsystem sftp internal-sftp", "ForceCommand internal-sftp", ""]))
    return ["/usr/sbin/sshd", "-D", "-e", "-f", conf]


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("ftp", "sftp"):
        sys.stderr.write(__doc__)
        return 2
    kind, port, d = sys.argv[1], int(sys.argv[2]), os.path.abspath(sys.argv[3])
    remove_users_of(d)
    home = os.path.join(d, "raiz")
    os.makedirs(home, mode=0o755, exist_ok=True)
    user, password, uid, gid = make_user(d, home)
    stopping = []

    def cleanup():
        # userdel refuses while a session process of the user still ends.
        for _ in range(30):
            if subprocess.run(["userdel", user], stderr=subprocess.DEVNULL).returncode != 8:
                break
            time.sleep(0.1)

    try:
        write(os.path.join(d, "YFTP0000.CFG"), "ftp_usuario=%s\nftp_senha=%s\n" % (user, password), 0o600)
        write(os.path.join(d, "uid"), str(uid))
        write(os.path.join(d, "gid"), str(gid))
        cmd = vsftpd(d, port, user) if kind == "ftp" else sshd(d, port, user)
        # Listings give times in UTC, whatever the machine's zone.
        server = subprocess.Popen(cmd, env=dict(os.environ, TZ="UTC"))
    except BaseException:
        cleanup()
        raise

    def on_term(signum, frame):
        stopping.append(signum)
        server.terminate()

    signal.signal(signal.SIGTERM, on_term)
    signal.signal(signal.SIGINT, on_term)
    try:
        while True:
            try:
                rc = server.wait()
                break
            except InterruptedError:
                continue
    finally:
        cleanup()
    return 0 if stopping else rc


if __name__ == "__main__":
    sys.exit(main())
