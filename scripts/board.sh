#!/usr/bin/env bash
# Tries the spectators' board on this machine: builds spectators/, starts a local broker
# (scripts/broker.sh) with a scorer account for the venue's tables, serves the page and, with
# --demo, plays matches on the tables. Everything stops with Ctrl-C.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  cat <<'EOF'
Usage: scripts/board.sh [OPTION]...
  --venue NAME      the venue (default demo)
  --tables N        scorer account "demo" may write tables table-1 ... table-N (default 6)
  --scorers FILE    use these scorer accounts instead (format: see scripts/broker.sh --help)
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
demo=0
port=1883
ws_port=9001
http_port=8080
dir=""
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --demo) demo=1; shift; continue ;;
    --venue | --tables | --scorers | --port | --ws-port | --http-port | --dir)
      (($# >= 2)) || die "$1 needs a value" ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
  case $1 in
    --venue) venue=$2 ;;
    --tables) tables=$2 ;;
    --scorers) scorers=$2 ;;
    --port) port=$2 ;;
    --ws-port) ws_port=$2 ;;
    --http-port) http_port=$2 ;;
    --dir) dir=$2 ;;
  esac
  shift 2
done
if ! [[ $tables =~ ^[0-9]+$ ]] || ((tables < 1 || tables > 500)); then die "--tables must be 1 to 500"; fi
{ command -v node && command -v npm; } >/dev/null || die "node and npm (Node.js 20 or later) are needed"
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
if [[ -z $scorers ]]; then
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  scorers=$dir/scorers.txt
  (umask 077 && for i in $(seq "$tables"); do echo "demo $venue table-$i $password"; done >"$scorers")
fi

"$root/scripts/broker.sh" --dir "$dir/broker" --scorers "$scorers" --port "$port" --ws-port "$ws_port" \
  >"$dir/broker.out" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  grep -q "^broker: ready" "$dir/broker.out" && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$dir/broker.out" >&2; die "the broker did not start"; }
  sleep 0.1
done
grep -q "^broker: ready" "$dir/broker.out" || die "the broker did not start within 15 s"

node "$root/spectators/serve.mjs" --port "$http_port" --host 127.0.0.1 &
pids+=($!)

if ((demo)); then
  [[ -n $password ]] || die "--demo plays on the demo account; leave out --scorers"
  KESTRELMARK_LIVE_PASSWORD=$password node "$root/tests/live/publisher.mjs" \
    --url "mqtt://127.0.0.1:$port" --venue "$venue" --tables "$tables" --user demo &
  pids+=($!)
fi

echo "board: open http://127.0.0.1:$http_port/?venue=$venue&broker=ws://127.0.0.1:$ws_port"
if [[ -n $password ]]; then
  echo "board: scorers publish as mqtt://demo@127.0.0.1:$port/$venue/table-1 ... table-$tables, password $password"
fi
echo "board: broker log in $dir/broker.out; Ctrl-C stops everything"
wait -n "${pids[@]}" || true
