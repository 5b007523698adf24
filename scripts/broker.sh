#!/usr/bin/env bash
# Writes a Mosquitto 2.0 configuration for live scores (listeners, scorers' passwords, the ACL)
# and runs Mosquitto in the foreground until it is stopped (Ctrl-C or SIGTERM).
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/broker.sh [OPTION]...
Runs a Mosquitto broker for Kestrelmark's live scores: scorers publish their table's topics with
a name and password, anyone may read (the spectators' board connects anonymously).

  --dir DIR            folder for mosquitto.conf, the password file, the ACL, the retained
                       messages and the log (default ~/.local/state/kestrelmark/broker)
  --scorers FILE       scorer accounts, one a line: USER VENUE TABLE PASSWORD (the password is
                       the rest of the line); the user may write kestrelmark/VENUE/TABLE/state and
                       .../events only. A user may be listed for several tables, with one password.
                       Keep the file private (chmod 600).
  --port N             MQTT over TCP (default 1883)
  --bind ADDR          address of the MQTT listener (default 127.0.0.1)
  --ws-port N          MQTT over WebSockets, for the board (default 9001)
  --ws-interface NAME  network interface of the WebSocket listener (default lo)
  --tls-cert FILE      server certificate (PEM, with its chain): adds MQTT over TLS and
  --tls-key FILE         WebSockets over TLS listeners, with this private key
  --tls-port N         MQTT over TLS (default 8883)
  --tls-bind ADDR      address of the TLS listener (default: as --bind)
  --wss-port N         WebSockets over TLS (default 8081)
  --wss-interface NAME interface of the wss listener (default: as --ws-interface)
  --max-packet BYTES   largest packet a client may send (default 262144)
  --user NAME          user that Mosquitto runs as when started as root (default: the caller)
  --config-only        write the files, print the configuration's path and stop
  -h, --help           this text

It prints "broker: ready ..." once every listener is up, and refuses to run when a listener meant
for loopback is reachable on another address.
EOF
}

die() {
  echo "broker: $*" >&2
  exit 1
}

dir=${XDG_STATE_HOME:-$HOME/.local/state}/kestrelmark/broker
scorers=""
port=1883
bind=127.0.0.1
ws_port=9001
ws_interface=lo
tls_cert=""
tls_key=""
tls_port=8883
tls_bind=""
wss_port=8081
wss_interface=""
max_packet=262144
run_user=$(id -un)
config_only=0

while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --config-only) config_only=1; shift; continue ;;
    --dir | --scorers | --port | --bind | --ws-port | --ws-interface | --tls-cert | --tls-key | \
      --tls-port | --tls-bind | --wss-port | --wss-interface | --max-packet | --user)
      (($# >= 2)) || die "$1 needs a value"
      ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
  case $1 in
    --dir) dir=$2 ;;
    --scorers) scorers=$2 ;;
    --port) port=$2 ;;
    --bind) bind=$2 ;;
    --ws-port) ws_port=$2 ;;
    --ws-interface) ws_interface=$2 ;;
    --tls-cert) tls_cert=$2 ;;
    --tls-key) tls_key=$2 ;;
    --tls-port) tls_port=$2 ;;
    --tls-bind) tls_bind=$2 ;;
    --wss-port) wss_port=$2 ;;
    --wss-interface) wss_interface=$2 ;;
    --max-packet) max_packet=$2 ;;
    --user) run_user=$2 ;;
  esac
  shift 2
done
tls_bind=${tls_bind:-$bind}
wss_interface=${wss_interface:-$ws_interface}

command -v mosquitto >/dev/null || die "mosquitto is not installed (Debian: apt-get install mosquitto mosquitto-clients)"
command -v mosquitto_passwd >/dev/null || die "mosquitto_passwd is missing (it comes with the mosquitto package)"
command -v ss >/dev/null || die "ss is missing (Debian: apt-get install iproute2)"

for p in "$port" "$ws_port" "$tls_port" "$wss_port"; do
  if ! [[ $p =~ ^[0-9]+$ ]] || ((p < 1 || p > 65535)); then die "port \"$p\" is not a number from 1 to 65535"; fi
done
if ! [[ $max_packet =~ ^[0-9]+$ ]] || ((max_packet < 1024)); then die "--max-packet must be at least 1024"; fi
if [[ -n $tls_cert || -n $tls_key ]]; then
  [[ -n $tls_cert && -n $tls_key ]] || die "TLS needs both --tls-cert and --tls-key"
  for f in "$tls_cert" "$tls_key"; do [[ -r $f ]] || die "cannot read $f"; done
  tls_cert=$(realpath "$tls_cert")
  tls_key=$(realpath "$tls_key")
fi

# Venue and table are topic levels: MQTT reserves + and # for subscriptions and / separates levels.
level_error() {
  case $1 in
    "") echo "is empty" ;;
    *+*) echo 'contains "+"' ;;
    *'#'*) echo 'contains "#"' ;;
    */*) echo 'contains "/"' ;;
  esac
}

umask 077
mkdir -p "$dir/data"
dir=$(realpath "$dir")

declare -A password_of=()
declare -A tables_of=()
users=()
if [[ -n $scorers ]]; then
  [[ -r $scorers ]] || die "cannot read the scorers file $scorers"
  [[ $(tr -d '\000' <"$scorers" | wc -c) == $(wc -c <"$scorers") ]] || die "$scorers contains a NUL byte"
  n=0
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    line=${line%$'\r'}
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    read -r user venue table password <<<"$line"
    where="$scorers:$n"
    [[ -n ${password:-} ]] || die "$where: expected USER VENUE TABLE PASSWORD"
    [[ $user != *:* ]] || die "$where: a user name cannot contain \":\""
    e=$(level_error "$venue")
    [[ -z $e ]] || die "$where: the venue \"$venue\" $e"
    e=$(level_error "$table")
    [[ -z $e ]] || die "$where: the table \"$table\" $e"
    if [[ -v "password_of[$user]" ]]; then
      [[ ${password_of[$user]} == "$password" ]] || die "$where: $user is listed with two passwords"
    else
      users+=("$user")
      password_of[$user]=$password
    fi
    tables_of[$user]+="$venue/$table"$'\n'
  done <"$scorers"
fi

# The password file is written in plain text and hashed in place, so that no password ever
# appears on a command line.
passwords=$dir/passwords
: >"$passwords"
for user in "${users[@]}"; do printf '%s:%s\n' "$user" "${password_of[$user]}" >>"$passwords"; done
if ((${#users[@]})); then
  mosquitto_passwd -U "$passwords" || die "mosquitto_passwd could not hash $passwords"
fi

acl=$dir/acl
{
  echo "# Written by scripts/broker.sh. Anonymous clients (the spectators) only read."
  echo "topic read kestrelmark/#"
  for user in "${users[@]}"; do
    echo
    echo "user $user"
    echo "topic read kestrelmark/#"
    while IFS= read -r t; do
      [[ -n $t ]] || continue
      echo "topic readwrite kestrelmark/$t/state"
      echo "topic readwrite kestrelmark/$t/events"
    done <<<"${tables_of[$user]}"
  done
} >"$acl"

# Mosquitto 2.0.11 ignores both a bind address and bind_interface on a WebSocket listener unless
# the listener's host names the interface and the socket is IPv4 only: then libwebsockets binds
# to that interface's address. The check after start-up makes sure of it.
websocket_listener() { # port interface [tls]
  echo
  echo "listener $1 $2"
  echo "protocol websockets"
  echo "socket_domain ipv4"
  echo "bind_interface $2"
  if [[ ${3:-} == tls ]]; then
    echo "certfile $tls_cert"
    echo "keyfile $tls_key"
  fi
}

config=$dir/mosquitto.conf
{
  echo "# Written by scripts/broker.sh; rewritten at every start."
  echo "per_listener_settings false"
  echo "allow_anonymous true"
  echo "password_file $passwords"
  echo "acl_file $acl"
  echo "persistence true"
  echo "persistence_location $dir/data/"
  echo "autosave_interval 30"
  echo "max_packet_size $max_packet"
  echo "log_dest file $dir/mosquitto.log"
  echo "log_dest stdout"
  echo "log_type error"
  echo "log_type warning"
  echo "log_type notice"
  echo "log_type information"
  echo "user $run_user"
  echo
  echo "listener $port $bind"
  echo "protocol mqtt"
  websocket_listener "$ws_port" "$ws_interface"
  if [[ -n $tls_cert ]]; then
    echo
    echo "listener $tls_port $tls_bind"
    echo "protocol mqtt"
    echo "certfile $tls_cert"
    echo "keyfile $tls_key"
    websocket_listener "$wss_port" "$wss_interface" tls
  fi
} >"$config"

# Started as root, Mosquitto drops to --user, which must be able to keep its retained messages.
if [[ $(id -u) == 0 && $run_user != root ]]; then chown -R "$run_user" "$dir"; fi

if ((config_only)); then
  echo "$config"
  exit 0
fi

listen_addresses() { # port: the local addresses listening on it, one a line
  ss -Hltn "sport = :$1" | awk '{print $4}' | sed 's/:[0-9]*$//'
}

is_loopback() {
  [[ $1 =~ ^(127\.[0-9.]+|::1|\[::1\]|\[::ffff:127\.[0-9.]+\]|.*%lo)$ ]]
}

mosquitto -c "$config" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' INT TERM

checks=("$port:$bind" "$ws_port:$ws_interface")
[[ -z $tls_cert ]] || checks+=("$tls_port:$tls_bind" "$wss_port:$wss_interface")
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; die "mosquitto did not start (see $dir/mosquitto.log)"; }
  up=1
  for c in "${checks[@]}"; do [[ -n $(listen_addresses "${c%%:*}") ]] || up=0; done
  ((up)) && break
  sleep 0.1
done
((up)) || { kill "$pid"; die "mosquitto did not open its listeners within 10 s"; }

for c in "${checks[@]}"; do
  p=${c%%:*}
  where=${c#*:}
  [[ $where == lo || $where == localhost ]] || is_loopback "$where" || continue
  while IFS= read -r a; do
    if ! is_loopback "$a"; then
      kill "$pid"
      die "the listener on port $p is open on $a, not on loopback only"
    fi
  done < <(listen_addresses "$p")
done

ready="mqtt on $bind:$port, ws on $ws_interface:$ws_port"
[[ -z $tls_cert ]] || ready+=", mqtts on $tls_bind:$tls_port, wss on $wss_interface:$wss_port"
echo "broker: ready, $ready, folder $dir"
status=0
wait "$pid" || status=$?
# A signal interrupts the first wait; the broker then saves its retained messages and exits.
if kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
fi
exit "$status"
