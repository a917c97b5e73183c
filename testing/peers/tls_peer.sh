#!/bin/sh
# The TLS peer of the tests: openssl s_server with a throw-away self-signed
# certificate for 127.0.0.1 and localhost made in the working directory
# (servidor.pem), answering every GET with its status page.
#   tls_peer.sh PORT           any client
#   tls_peer.sh PORT cliente   a client certificate is required: the one it
#                              accepts is made here too, as cliente.pem (the
#                              certificate and its key encrypted with the pass
#                              phrase in cliente.senha)
set -eu
port=$1
novo() {
  cn=$1; shift
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -days 2 -subj "/CN=$cn" "$@" 2>/dev/null
}
novo localhost -nodes -keyout servidor.key -out servidor.pem -addext subjectAltName=IP:127.0.0.1,DNS:localhost
if [ "${2:-}" = cliente ]; then
  printf 'senha-de-teste-%s' "$$" > cliente.senha
  novo pdv -passout file:cliente.senha -keyout cliente.key -out cliente.crt
  cat cliente.crt cliente.key > cliente.pem
  exec openssl s_server -quiet -accept "127.0.0.1:$port" -cert servidor.pem -key servidor.key -www \
    -Verify 1 -CAfile cliente.crt
fi
exec openssl s_server -quiet -accept "127.0.0.1:$port" -cert servidor.pem -key servidor.key -www
