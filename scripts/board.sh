#!/usr/bin/env bash
# Runs live scores from one machine: builds spectators/, starts a broker (scripts/broker.sh) with
# scorer accounts for the venue's tables, serves the board (and the app's site for phones, under
# /app/) and, with --demo, plays matches on the tables. By default everything is on loopback, to
# try it; --hall opens it to the venue's network. Everything stops with Ctrl-C.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  cat <<'EOF'
Usage: scripts/board.sh [OPTION]...
  --venue NAME      the venue (default demo)
  --tables N        tables table-1 ... table-N (default 6), which scorer account "demo" may write
  --phones          one account a table instead, each with a long random password and a join link
                    (and a QR code picture) that sets a phone's browser up as the table's scorer
  --scorers FILE    use these scorer accounts instead (format: see scripts/broker.sh --help)
  --hall INTERFACE  open the broker and the pages on the venue's network, at INTERFACE's address
                    (and on loopback too, for this machine's own browser)
  --site DIR        the app's site for phones, served under /app/ (default build-web/site, when
                    scripts/web.sh has built it)
  --demo            play matches on the tables with the test publisher
  --port N          broker's MQTT port (default 1883)
  --ws-port N       broker's WebSocket port (default 9001)
  --http-port N     the page's port (default 8080)
  --dir DIR         broker's folder (default: a temporary one, removed at the end)
  -h, --help        this text
EOF
}

die() {
  echo "board: $*" >&2
  exit 1
}

venue=demo
tables=6
scorers=""
phones=0
hall=""
site=""
demo=0
port=1883
ws_port=9001
http_port=8080
dir=""
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --demo) demo=1; shift; continue ;;
    --phones) phones=1; shift; continue ;;
    --venue | --tables | --scorers | --hall | --site | --port | --ws-port | --http-port | --dir)
      (($# >= 2)) || die "$1 needs a value" ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
  case $1 in
    --venue) venue=$2 ;;
    --tables) tables=$2 ;;
    --scorers) scorers=$2 ;;
    --hall) hall=$2 ;;
    --site) site=$2 ;;
    --port) port=$2 ;;
    --ws-port) ws_port=$2 ;;
    --http-port) http_port=$2 ;;
    --dir) dir=$2 ;;
  esac
  shift 2
done
if ! [[ $tables =~ ^[0-9]+$ ]] || ((tables < 1 || tables > 500)); then die "--tables must be 1 to 500"; fi
{ command -v node && command -v npm; } >/dev/null || die "node and npm (Node.js 20 or later) are needed"
((!phones)) || [[ -z $scorers ]] || die "--phones makes the tables' accounts; leave out --scorers"
((!phones || !demo)) || die "--demo plays on the demo account; leave out --phones"
if [[ -z $site && -f $root/build-web/site/index.html ]]; then site=$root/build-web/site; fi
[[ -z $site || -f $site/index.html ]] || die "no app's site in $site (scripts/web.sh builds build-web/site)"
((!phones)) || [[ -n $site ]] || die "--phones needs the app's site: run scripts/web.sh first, or give --site DIR"
# The address the venue's devices reach: the interface's first IPv4 address.
host=127.0.0.1
if [[ -n $hall ]]; then
  [[ -e /sys/class/net/$hall ]] || die "the network interface \"$hall\" (--hall) is not on this machine; it has: $(cd /sys/class/net && printf '%s ' *)"
  host=$(ip -4 -o address show dev "$hall" | awk '{sub(/\/.*/, "", $4); print $4; exit}')
  [[ -n $host ]] || die "the network interface \"$hall\" (--hall) has no IPv4 address"
fi
for p in "$port" "$ws_port" "$http_port"; do
  [[ $p =~ ^[0-9]+$ ]] || die "port \"$p\" is not a number"
  [[ -z $(ss -Hltn "sport = :$p") ]] ||
    die "port $p is in use (a system broker?): choose others with --port, --ws-port, --http-port"
done

[[ -d $root/spectators/node_modules ]] || (cd "$root/spectators" && npm ci --no-audit --no-fund --loglevel=error)
(cd "$root/spectators" && npm run --silent build)
if ((demo)) && [[ ! -d $root/tests/live/node_modules ]]; then
  (cd "$root/tests/live" && npm ci --no-audit --no-fund --loglevel=error)
fi

temporary=""
if [[ -z $dir ]]; then
  temporary=$(mktemp -d "${TMPDIR:-/tmp}/kestrelmark-board-XXXXXX")
  dir=$temporary
fi
mkdir -p "$dir"
pids=()
cleanup() {
  trap - EXIT INT TERM
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -z $temporary ]] || rm -rf "$temporary"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

password=""
accounts=()
if ((phones)); then
  accounts=(--venue "$venue" --tables "$tables")
elif [[ -z $scorers ]]; then
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  scorers=$dir/scorers.txt
  (umask 077 && for i in $(seq "$tables"); do echo "demo $venue table-$i $password"; done >"$scorers")
fi
[[ -z $scorers ]] || accounts+=(--scorers "$scorers")
listeners=()
[[ -z $hall ]] || listeners=(--bind "$host" --ws-interface "$hall")
pages=http://$host:$http_port/
[[ -z $site ]] || listeners+=(--site "${pages}app/")

"$root/scripts/broker.sh" --dir "$dir/broker" "${accounts[@]}" "${listeners[@]}" --port "$port" --ws-port "$ws_port" \
  >"$dir/broker.out" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  grep -q "^broker: ready" "$dir/broker.out" && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$dir/broker.out" >&2; die "the broker did not start"; }
  sleep 0.1
done
grep -q "^broker: ready" "$dir/broker.out" || die "the broker did not start within 15 s"

serving=(--port "$http_port" --host 127.0.0.1)
[[ -z $hall ]] || serving+=(--host "$host")
[[ -z $site ]] || serving+=(--app "$site")
node "$root/spectators/serve.mjs" "${serving[@]}" >"$dir/pages.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q "^board: serving" "$dir/pages.out" && break
  sleep 0.1
done
grep -q "^board: serving" "$dir/pages.out" || { cat "$dir/pages.out" >&2; die "the pages are not served"; }

if ((demo)); then
  [[ -n $password ]] || die "--demo plays on the demo account; leave out --scorers"
  KESTRELMARK_LIVE_PASSWORD=$password node "$root/tests/live/publisher.mjs" \
    --url "mqtt://127.0.0.1:$port" --venue "$venue" --tables "$tables" --user demo &
  pids+=($!)
fi

echo "board: open ${pages}?venue=$venue&broker=ws://$host:$ws_port"
[[ -z $site ]] || echo "board: the app's site is ${pages}app/"
if [[ -n $password ]]; then
  echo "board: scorers publish as mqtt://demo@$host:$port/$venue/table-1 ... table-$tables, password $password"
fi
# The broker's join links (one a table, with --phones) and the organiser's password.
grep -E "^broker: (join|organiser) " "$dir/broker.out" | sed 's/^broker: /board: /'
echo "board: broker log in $dir/broker.out; Ctrl-C stops everything"
wait -n "${pids[@]}" || true
