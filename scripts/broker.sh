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
                       A password "*" asks for a long random one, kept in DIR/generated (the
                       same at every start), and a join link for the table (below).
  --venue NAME         the venue of --tables and of the venue's settings
  --tables N           adds accounts table-1 ... table-N for the venue's tables table-1 ...
                       table-N, each with a long random password and a join link
  --stale SECONDS      a table whose last message is older is stale on the boards (default 120)
  --clear-after SECONDS
                       a finished match leaves the boards' live grid after this (default 600)
  --site URL           the app's site (https://... or http://...): prints for every table with a
                       random password a join link that sets a phone up as the table's scorer,
                       and a QR code picture of it in DIR/join/ (with Debian's qrencode)
  --phone-broker URL   the broker's WebSocket address as phones reach it, for the join links
                       (default: ws://HOST:WS-PORT for an http site, wss://HOST:WSS-PORT for an
                       https one, HOST being the site's host)
  --port N             MQTT over TCP (default 1883)
  --bind ADDR          address of the MQTT listener (default 127.0.0.1); a listener opened
                       for the hall also answers on loopback
  --ws-port N          MQTT over WebSockets, for the board (default 9001)
  --ws-interface NAME  network interface of the WebSocket listener (default lo); as --bind,
                       also on loopback
  --tls-cert FILE      server certificate (PEM, with its chain): adds MQTT over TLS and
  --tls-key FILE         WebSockets over TLS listeners, with this private key
  --tls-port N         MQTT over TLS (default 8883)
  --tls-bind ADDR      address of the TLS listener (default: as --bind)
  --wss-port N         WebSockets over TLS (default 8081)
  --wss-interface NAME interface of the wss listener (default: as --ws-interface)
  --max-packet BYTES   largest packet a client may send (default 16384; a state is under 2 KB)
  --user NAME          user that Mosquitto runs as when started as root (default: the caller)
  --config-only        write the files, print the configuration's path and stop
  -h, --help           this text

It makes an organiser account, "organiser", whose password (kept in DIR/organiser.password)
it prints at every start: typed into the board's ORGANISER view, it clears a table or a day's
results. It prints "broker: ready ..." once every listener is up, and refuses to run when a
listener meant for loopback is reachable on another address.
EOF
}

die() {
  echo "broker: $*" >&2
  exit 1
}

dir=${XDG_STATE_HOME:-$HOME/.local/state}/kestrelmark/broker
scorers=""
venue=""
tables=0
stale=120
clear_after=600
site=""
phone_broker=""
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
max_packet=16384
run_user=$(id -un)
config_only=0

while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --config-only) config_only=1; shift; continue ;;
    --dir | --scorers | --venue | --tables | --stale | --clear-after | --site | --phone-broker | --port | \
      --bind | --ws-port | --ws-interface | --tls-cert | --tls-key | --tls-port | --tls-bind | --wss-port | \
      --wss-interface | --max-packet | --user)
      (($# >= 2)) || die "$1 needs a value"
      ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
  case $1 in
    --dir) dir=$2 ;;
    --scorers) scorers=$2 ;;
    --venue) venue=$2 ;;
    --tables) tables=$2 ;;
    --stale) stale=$2 ;;
    --clear-after) clear_after=$2 ;;
    --site) site=$2 ;;
    --phone-broker) phone_broker=$2 ;;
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
command -v mosquitto_pub >/dev/null || die "mosquitto_pub is missing (Debian: apt-get install mosquitto-clients)"
command -v ss >/dev/null || die "ss is missing (Debian: apt-get install iproute2)"

for p in "$port" "$ws_port" "$tls_port" "$wss_port"; do
  if ! [[ $p =~ ^[0-9]+$ ]] || ((p < 1 || p > 65535)); then die "port \"$p\" is not a number from 1 to 65535"; fi
done
if ! [[ $max_packet =~ ^[0-9]+$ ]] || ((max_packet < 1024)); then die "--max-packet must be at least 1024"; fi
if ! [[ $stale =~ ^[0-9]+$ ]] || ((stale < 1 || stale > 86400)); then die "--stale must be 1 to 86400 seconds"; fi
if ! [[ $clear_after =~ ^[0-9]+$ ]] || ((clear_after < 1 || clear_after > 86400)); then
  die "--clear-after must be 1 to 86400 seconds"
fi
if ! [[ $tables =~ ^[0-9]+$ ]] || ((tables > 500)); then die "--tables must be 0 to 500"; fi
((tables == 0)) || [[ -n $venue ]] || die "--tables needs --venue NAME"
case $site in
  "" | http://?* | https://?*) ;;
  *) die "--site must be the site's address, http://... or https://..." ;;
esac
case $phone_broker in
  "" | ws://?* | wss://?*) ;;
  *) die "--phone-broker must be a WebSocket address, ws://HOST:PORT or wss://HOST:PORT" ;;
esac
if [[ $site == https://* && $phone_broker == ws://* ]]; then
  die "an https site can only open wss:// connections: --phone-broker must be wss://... (see docs/live.md)"
fi
if [[ -n $tls_cert || -n $tls_key ]]; then
  [[ -n $tls_cert && -n $tls_key ]] || die "TLS needs both --tls-cert and --tls-key"
  for f in "$tls_cert" "$tls_key"; do [[ -r $f ]] || die "cannot read $f"; done
  tls_cert=$(realpath "$tls_cert")
  tls_key=$(realpath "$tls_key")
fi

# The WebSocket listeners take a network interface, which must be there and have an IPv4 address.
check_interface() { # name option
  if [[ ! -e /sys/class/net/$1 ]]; then
    die "the network interface \"$1\" ($2) is not on this machine; it has: $(cd /sys/class/net && printf '%s ' *)(\`ip -brief address\` shows their addresses)"
  fi
  [[ -n $(ip -4 -o address show dev "$1" 2>/dev/null) ]] || die "the network interface \"$1\" ($2) has no IPv4 address"
}
check_interface "$ws_interface" --ws-interface
[[ -z $tls_cert ]] || check_interface "$wss_interface" --wss-interface

# Venue and table are topic levels: MQTT reserves + and # for subscriptions and / separates
# levels; control characters (C0, DEL and C1) have no place in a name and Mosquitto refuses some.
level_error() {
  local LC_ALL=C
  case $1 in
    "") echo "is empty" ;;
    *+*) echo 'contains "+"' ;;
    *'#'*) echo 'contains "#"' ;;
    */*) echo 'contains "/"' ;;
    *[$'\x01'-$'\x1f'$'\x7f']* | *$'\xc2'[$'\x80'-$'\x9f']*) echo "contains a control character" ;;
  esac
}
# A name as the messages show it: control characters as \xNN, so that they can be seen.
shown() {
  local LC_ALL=C text=$1 out="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == [$'\x01'-$'\x1f'$'\x7f'] ]]; then
      out+=$(printf '\\x%02X' "'$c")
    elif [[ $c == $'\xc2' && ${text:i+1:1} == [$'\x80'-$'\x9f'] ]]; then
      out+=$(printf '\\xC2\\x%02X' "'${text:i+1:1}")
      i=$((i + 1))
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}
if [[ -n $venue ]]; then
  e=$(level_error "$venue")
  [[ -z $e ]] || die "the venue \"$(shown "$venue")\" (--venue) $e"
fi

umask 077
mkdir -p "$dir/data"
dir=$(realpath "$dir")

# Passwords asked for with "*": made once, kept per user in DIR/generated, so that the join
# links stay the same from start to start.
generated=$dir/generated
touch "$generated"
declare -A generated_of=()
while IFS=' ' read -r user password; do
  [[ -n $user && -n ${password:-} ]] && generated_of[$user]=$password
done <"$generated"
random_password() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9'; }
remember() { # user: a generated password of its own
  if [[ ! -v "generated_of[$1]" ]]; then
    generated_of[$1]=$(random_password)
    printf '%s %s\n' "$1" "${generated_of[$1]}" >>"$generated"
  fi
  password=${generated_of[$1]}
}

declare -A password_of=()
declare -A tables_of=()
declare -A venues=()
users=()
joins=() # user, venue and table of the tables with a generated password, split by \x1f
[[ -z $venue ]] || venues[$venue]=1
add_scorer() { # where user venue table password
  local where=$1 user=$2 v=$3 t=$4 pw=$5 e
  [[ $user != *:* ]] || die "$where: a user name cannot contain \":\""
  [[ $user != organiser ]] || die "$where: the user name \"organiser\" is the organiser's account"
  e=$(level_error "$v")
  [[ -z $e ]] || die "$where: the venue \"$(shown "$v")\" $e"
  e=$(level_error "$t")
  [[ -z $e ]] || die "$where: the table \"$(shown "$t")\" $e"
  if [[ $pw == '*' ]]; then
    remember "$user"
    pw=$password
    joins+=("$user"$'\x1f'"$v"$'\x1f'"$t")
  fi
  if [[ -v "password_of[$user]" ]]; then
    [[ ${password_of[$user]} == "$pw" ]] || die "$where: $user is listed with two passwords"
  else
    users+=("$user")
    password_of[$user]=$pw
  fi
  tables_of[$user]+="$v/$t"$'\n'
  venues[$v]=1
}
if [[ -n $scorers ]]; then
  [[ -r $scorers ]] || die "cannot read the scorers file $scorers"
  [[ $(tr -d '\000' <"$scorers" | wc -c) == $(wc -c <"$scorers") ]] || die "$scorers contains a NUL byte"
  n=0
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    line=${line%$'\r'}
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    read -r user v t password <<<"$line"
    [[ -n ${password:-} ]] || die "$scorers:$n: expected USER VENUE TABLE PASSWORD"
    add_scorer "$scorers:$n" "$user" "$v" "$t" "$password"
  done <"$scorers"
fi
for ((i = 1; i <= tables; i++)); do add_scorer "--tables" "table-$i" "$venue" "table-$i" '*'; done

# The organiser's account: clears tables and results from the board, and writes the venues'
# settings at every start.
organiser_file=$dir/organiser.password
[[ -s $organiser_file ]] || random_password >"$organiser_file"
organiser_password=$(<"$organiser_file")

# The password file is written in plain text and hashed in place, so that no password ever
# appears on a command line.
passwords=$dir/passwords
: >"$passwords"
printf 'organiser:%s\n' "$organiser_password" >>"$passwords"
for user in "${users[@]}"; do printf '%s:%s\n' "$user" "${password_of[$user]}" >>"$passwords"; done
mosquitto_passwd -U "$passwords" || die "mosquitto_passwd could not hash $passwords"

# What a scorer may write of its table: the state, the events, the status of each of its
# connections (its Last Will) and the table's results.
table_topics() { # venue/table
  local v=${1%%/*} t=${1#*/}
  echo "kestrelmark/$v/$t/state"
  echo "kestrelmark/$v/$t/events"
  echo "kestrelmark/$v/$t/status/+"
  echo "kestrelmark/$v/results/$t/+"
}

acl=$dir/acl
{
  echo "# Written by scripts/broker.sh. Anonymous clients (the spectators) only read."
  echo "topic read kestrelmark/#"
  echo
  echo "user organiser"
  echo "topic read kestrelmark/#"
  echo "topic readwrite kestrelmark/+/+/state"
  echo "topic readwrite kestrelmark/+/+/status/+"
  echo "topic readwrite kestrelmark/+/results/#"
  echo "topic readwrite kestrelmark/+/venue"
  for user in "${users[@]}"; do
    echo
    echo "user $user"
    echo "topic read kestrelmark/#"
    while IFS= read -r t; do
      [[ -n $t ]] || continue
      while IFS= read -r topic; do echo "topic readwrite $topic"; done < <(table_topics "$t")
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

is_loopback() {
  [[ $1 =~ ^(127\.[0-9.]+|::1|\[::1\]|\[::ffff:127\.[0-9.]+\]|.*%lo|lo|localhost)$ ]]
}
# A listener on every address answers on loopback already.
is_everywhere() { [[ $1 == 0.0.0.0 || $1 == :: || $1 == '[::]' ]]; }

# A listener for the hall also answers on loopback, so that a board or a scorer on the same
# machine reaches it through localhost.
mqtt_listeners() { # port address [tls]
  local addresses=("$2") a
  if ! is_loopback "$2" && ! is_everywhere "$2"; then addresses+=(127.0.0.1); fi
  for a in "${addresses[@]}"; do
    echo
    echo "listener $1 $a"
    echo "protocol mqtt"
    if [[ ${3:-} == tls ]]; then
      echo "certfile $tls_cert"
      echo "keyfile $tls_key"
    fi
  done
}
websocket_listeners() { # port interface [tls]
  websocket_listener "$@"
  [[ $2 == lo ]] || websocket_listener "$1" lo "${3:-}"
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
  mqtt_listeners "$port" "$bind"
  websocket_listeners "$ws_port" "$ws_interface"
  if [[ -n $tls_cert ]]; then
    mqtt_listeners "$tls_port" "$tls_bind" tls
    websocket_listeners "$wss_port" "$wss_interface" tls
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

mosquitto -c "$config" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' INT TERM

# Each check is PORT:WHERE; a listener for the hall is up once loopback answers too.
checks=("$port:$bind" "$ws_port:$ws_interface")
[[ -z $tls_cert ]] || checks+=("$tls_port:$tls_bind" "$wss_port:$wss_interface")
listening_everywhere() { # port where
  local found
  found=$(listen_addresses "$1")
  [[ -n $found ]] || return 1
  is_loopback "$2" || is_everywhere "$2" || grep -Eq '^(127\.|\[::1\]|\[::ffff:127\.)' <<<"$found"
}
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    die "mosquitto did not start: $(grep -m1 -i 'error' "$dir/mosquitto.log" 2>/dev/null || echo "see $dir/mosquitto.log")"
  fi
  up=1
  for c in "${checks[@]}"; do listening_everywhere "${c%%:*}" "${c#*:}" || up=0; done
  ((up)) && break
  sleep 0.1
done
((up)) || { kill "$pid"; die "mosquitto did not open its listeners within 10 s (see $dir/mosquitto.log)"; }

for c in "${checks[@]}"; do
  p=${c%%:*}
  where=${c#*:}
  is_loopback "$where" || continue
  while IFS= read -r a; do
    if ! is_loopback "$a"; then
      kill "$pid"
      die "the listener on port $p is open on $a, not on loopback only"
    fi
  done < <(listen_addresses "$p")
done

# The venues' settings, retained, written as the organiser: mosquitto_pub reads its login from
# an options file of its own, so the password appears on no command line.
publisher=$dir/publisher
mkdir -p "$publisher"
printf -- '-h 127.0.0.1\n-p %s\n-u organiser\n-P %s\n-V 5\n' "$port" "$organiser_password" >"$publisher/mosquitto_pub"
for v in "${!venues[@]}"; do
  printf '{"v":2,"stale":%s,"clearAfter":%s}' "$stale" "$clear_after" |
    XDG_CONFIG_HOME=$publisher mosquitto_pub -t "kestrelmark/$v/venue" -r -q 1 -s ||
    { kill "$pid"; die "could not write the settings of the venue \"$v\""; }
done

# The join links: the app's site with, after the "#" (which the browser never sends to the site),
# the table's address and its password.
uri_encode() {
  local LC_ALL=C text=$1 out="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}
if ((${#joins[@]})); then
  if [[ -z $site ]]; then
    echo "broker: ${#joins[@]} tables have a generated password; --site URL prints their join links"
  else
    host=${site#*://}
    host=${host%%/*}
    host=${host##*@}
    if [[ $host == \[* ]]; then host=${host%%]*}]; else host=${host%%:*}; fi
    if [[ -z $phone_broker ]]; then
      if [[ $site == https://* ]]; then
        [[ -n $tls_cert ]] || { kill "$pid"; die "an https site needs the broker's wss listener: give --tls-cert and --tls-key, or --phone-broker wss://..."; }
        phone_broker="wss://$host:$wss_port"
      else
        phone_broker="ws://$host:$ws_port"
      fi
    fi
    mkdir -p "$dir/join"
    qr=1
    command -v qrencode >/dev/null || { qr=0; echo "broker: no QR codes: qrencode is not installed (Debian: apt-get install qrencode)"; }
    : >"$dir/join/links.txt"
    n=0
    for j in "${joins[@]}"; do
      IFS=$'\x1f' read -r user v t <<<"$j"
      n=$((n + 1))
      address="${phone_broker%/}"
      address="${address%%://*}://$(uri_encode "$user")@${address#*://}/$(uri_encode "$v")/$(uri_encode "$t")"
      link="${site%%#*}#live=$(uri_encode "$address")&password=${password_of[$user]}"
      printf '%s %s %s\n' "$v" "$t" "$link" >>"$dir/join/links.txt"
      picture=""
      if ((qr)); then
        picture=$dir/join/table-$n.png
        printf '%s' "$link" | qrencode -t PNG -s 8 -m 2 -o "$picture"
      fi
      echo "broker: join $v $t: $link${picture:+ (QR code $picture)}"
    done
  fi
fi
echo "broker: organiser password: $organiser_password (for the board's ORGANISER view)"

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
