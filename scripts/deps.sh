#!/bin/sh
# Installs the Debian packages the build and the tests need; does nothing
# when they are all there already.
set -eu
pkgs="cmake ninja-build g++ make binutils pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      zlib1g-dev libxml2-dev"
pkgs="$pkgs python3"  # the value-type tests check arithmetic with python's decimal
pkgs="$pkgs clang libclang-rt-14-dev"  # the fuzz targets (libFuzzer) and the clang build
pkgs="$pkgs gzip util-linux"  # gunzip and flock, used by the archive and lock tests
pkgs="$pkgs libcurl4-openssl-dev openssl"  # the URL client; openssl s_server is a TLS peer of its tests
pkgs="$pkgs libcjson-dev rapidjson-dev libssl-dev libinih-dev"  # the peers the benchmarks measure beside
pkgs="$pkgs librabbitmq-dev rabbitmq-server"  # the AMQP wrapper's client library; the broker of its tests
pkgs="$pkgs curl"  # a client of the SOAP server's web server in its tests
pkgs="$pkgs python3-websockets"  # the WebSocket peer (client and server, version 13) of the WebSocket tests
pkgs="$pkgs vsftpd openssh-server openssh-sftp-server openssh-client"  # the FTP and SFTP peers of the FTP client's tests
pkgs="$pkgs libncurses-dev ncurses-base tmux"  # the console libraries; their tests drive a terminal through tmux
pkgs="$pkgs libmbedtls-dev"  # the AES buffer cipher over mbed TLS
pkgs="$pkgs genisoimage zsync rsync wget libarchive-tools"  # directory distribution; bsdtar unpacks images in its tests
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
# The presentation link binds the address the host name resolves to: a host
# whose name does not resolve gets it on loopback.
host=$(uname -n)
if ! getent hosts "$host" >/dev/null 2>&1 && [ -w /etc/hosts ]; then
  echo "127.0.1.1 $host" >> /etc/hosts
fi
