#!/bin/sh
# The AMQP broker of the tests: a RabbitMQ node of its own, started once per
# test run by a CTest fixture (rabbitmq.cmake), so that several build
# directories can run theirs side by side.
#   rabbitmq_fixture.sh start DIR  empties DIR and starts a node on three
#                                  loopback ports in a row of the tests'
#                                  allocator (AMQP, distribution, its own
#                                  epmd; testing/ports.py), held by the
#                                  node's processes for as long as they run,
#                                  with its node name, data, log and
#                                  configuration under DIR; adds a test user
#                                  with a fresh password through rabbitmqctl;
#                                  returns once the user may log in, with the
#                                  port, user and password in DIR/port,
#                                  DIR/usuario and DIR/senha.
#   rabbitmq_fixture.sh stop DIR   ends the node and everything it started.
#   rabbitmq_fixture.sh ctl DIR ...  runs rabbitmqctl on that node (tests that
#                                  look at the broker's side).
# Runs as any user, root included: the server's own scripts are called
# directly, not the packaged wrapper that switches to the rabbitmq user.
set -eu
sbin=/usr/lib/rabbitmq/bin
ports=$(cd "$(dirname "$0")/../../testing" && pwd)/ports.py
cmd=${1:?start or stop}
dir=$(mkdir -p "${2:?directory}" && cd "$2" && pwd)

# The node's environment, the same for the server and for rabbitmqctl, from
# the ports file named (DIR/portas when none is).
ambiente() {
  read -r porta dist epmd < "${1:-$dir/portas}"
  export HOME="$dir/home"
  export RABBITMQ_NODENAME="yvteste$porta@localhost"
  export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1 RABBITMQ_NODE_PORT="$porta" RABBITMQ_DIST_PORT="$dist"
  export ERL_EPMD_PORT="$epmd" ERL_EPMD_ADDRESS=127.0.0.1
  export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1}"
  export RABBITMQ_CONF_ENV_FILE="$dir/rabbitmq-env.conf" RABBITMQ_CONFIG_FILE="$dir/rabbitmq.conf"
  export RABBITMQ_ADVANCED_CONFIG_FILE="$dir/advanced.config"
  export RABBITMQ_ENABLED_PLUGINS_FILE="$dir/enabled_plugins"
  export RABBITMQ_MNESIA_BASE="$dir/data" RABBITMQ_LOG_BASE="$dir/log" RABBITMQ_PID_FILE="$dir/node.pid"
}

# Generous deadlines: on a loaded machine the Erlang node may take minutes
# to boot; a booted node answers at once anyway.
ctl() { "$sbin/rabbitmqctl" --timeout 120 "$@" > /dev/null; }

para() {
  [ -f "$dir/pid" ] || return 0
  grupo=$(cat "$dir/pid")
  kill -TERM "-$grupo" 2>/dev/null || { rm -f "$dir/pid"; return 0; }
  n=0
  while kill -0 "-$grupo" 2>/dev/null && [ $n -lt 150 ]; do sleep 0.1; n=$((n + 1)); done
  kill -KILL "-$grupo" 2>/dev/null || true
  rm -f "$dir/pid"
}

falhou() {
  echo "rabbitmq did not start: $1" >&2
  cat "$dir/saida" "$dir"/log/*.log 2>/dev/null | tail -40 >&2
  para
  exit 1
}

case $cmd in
node)
  # Inside the group started by "start", holding the ports from YV_PORT on.
  echo "$YV_PORT $((YV_PORT + 1)) $((YV_PORT + 2))" > "$dir/portas.novo"
  ambiente "$dir/portas.novo"
  : > "$RABBITMQ_CONF_ENV_FILE"
  echo '[].' > "$RABBITMQ_ADVANCED_CONFIG_FILE"
  echo '[].' > "$RABBITMQ_ENABLED_PLUGINS_FILE"
  printf 'listeners.tcp.default = 127.0.0.1:%s\nlog.file.level = warning\nlog.console = false\n' \
    "$RABBITMQ_NODE_PORT" > "$RABBITMQ_CONFIG_FILE"
  mv "$dir/portas.novo" "$dir/portas"
  epmd -port "$ERL_EPMD_PORT" -address 127.0.0.1 &
  n=0
  until epmd -port "$ERL_EPMD_PORT" -names > /dev/null 2>&1 || [ $n -ge 1200 ]; do sleep 0.05; n=$((n + 1)); done
  exec "$sbin/rabbitmq-server"
  ;;
stop)
  para
  ;;
ctl)
  shift 2
  ambiente
  exec "$sbin/rabbitmqctl" -q "$@"
  ;;
start)
  para  # a node left over by an interrupted run
  find "$dir" -mindepth 1 -delete
  chmod 700 "$dir"
  mkdir -p "$dir/home" "$dir/data" "$dir/log"
  # A group of its own, the port holder at its head and epmd inside it, so
  # that stopping the group ends all and frees the ports.
  setsid python3 "$ports" run 3 sh "$0" node "$dir" < /dev/null > "$dir/saida" 2>&1 &
  echo $! > "$dir/pid"
  n=0
  until [ -s "$dir/portas" ]; do
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || falhou "the node ended before it had its ports"
    [ $n -lt 12000 ] || falhou "no ports within 600 s"
    sleep 0.05
    n=$((n + 1))
  done
  ambiente
  "$sbin/rabbitmqctl" --timeout 600 wait "$RABBITMQ_PID_FILE" > /dev/null || falhou "the node did not boot within 600 s"
  senha=$(python3 -c 'import secrets; print(secrets.token_hex(12))')
  ctl add_user yvteste "$senha" || falhou "add_user"
  ctl set_permissions -p / yvteste '.*' '.*' '.*' || falhou "set_permissions"
  (umask 077 && echo yvteste > "$dir/usuario" && echo "$senha" > "$dir/senha")
  echo "$RABBITMQ_NODE_PORT" > "$dir/port"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
