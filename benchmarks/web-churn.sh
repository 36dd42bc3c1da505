#!/usr/bin/env bash
# Latency of logged-in requests for the calls page of the real RingvaleSvc
# (started with -gc, remote access on, password protection on) while ten other
# addresses (127.0.0.10 to 127.0.0.19) connect and close without a pause,
# beside nginx under the same churn serving the same page's bytes as a static
# file behind basic authentication, taking turns. The goal: no request over
# 0.5 s. Not part of the tests or CI.
#
#   benchmarks/web-churn.sh            (after `make build`)
#
# Environment: BUILD (build folder, default build), RATE (churn connections a
# second from the ten addresses together, default 5000), REQUESTS (timed
# requests per turn, default 200), INTERVAL_MS (between two requests,
# default 25), ROUNDS (turns of each, default 3), PER_ADDRESS (churning
# threads per address, default 4), NGINX_WORKERS (default 1: one process, as
# the service serves from one event loop). Each churning connection is reset
# once set up. nginx listens with its own default queue (511 on Linux); the
# service's is the system's largest.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
requests=${REQUESTS:-200}
rate=${RATE:-5000}
interval=${INTERVAL_MS:-25}
rounds=${ROUNDS:-3}
per_address=${PER_ADDRESS:-4}
workers=${NGINX_WORKERS:-1}

command -v nginx >/dev/null || PATH=$PATH:/usr/sbin
if ! command -v nginx >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends nginx-light
fi

cmake --build "$build" --target RingvaleSvc ringvale-reg bench-web-churn >/dev/null

work=$(mktemp -d)
host_pid=""
nginx_pid=""
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export RINGVALE_HOME=$work/home RINGVALE_REGISTRY=$work/registry XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$RINGVALE_HOME" "$RINGVALE_REGISTRY" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
bash "$here/scripts/install-data" "$RINGVALE_HOME" "$build/bin/ringvale-reg"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
web_port=$(free_port)
user=bench
password=Churn-bench-7Q
access='HKLM\SOFTWARE\Brask\Ringvale 1.1\RemoteAccess\TabInternetAccess'
"$build/bin/ringvale-reg" set "$access" txtWWWPort "$web_port"
"$build/bin/ringvale-reg" set "$access" chkAllowWWWRemoteAccess 1
"$build/bin/ringvale-reg" set "$access" chkWWWProtect 1
"$build/bin/ringvale-reg" set "$access" txtWWWUserName "$user"
"$build/bin/ringvale-reg" set "$access" txtWWWPass "$password"

"$build/bin/RingvaleSvc" -gc >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
for _ in $(seq 100); do
    curl -fsS -o /dev/null -u "$user:$password" "http://127.0.0.1:$web_port/calls" 2>/dev/null && break
    sleep 0.1
done
mkdir -p "$work/static"
curl -fsS -u "$user:$password" "http://127.0.0.1:$web_port/calls" -o "$work/static/calls" \
    || { cat "$work/host.err"; exit 1; }

nginx_port=$(free_port)
echo "$user:{PLAIN}$password" >"$work/htpasswd"
cat >"$work/nginx.conf" <<CONF
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
worker_processes $workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    default_type text/html;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/static;
        auth_basic "calls";
        auth_basic_user_file $work/htpasswd;
    }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
for _ in $(seq 50); do
    curl -fsS -o /dev/null -u "$user:$password" "http://127.0.0.1:$nginx_port/calls" 2>/dev/null && break
    sleep 0.1
done
cmp -s <(curl -fsS -u "$user:$password" "http://127.0.0.1:$nginx_port/calls") "$work/static/calls" \
    || { echo "nginx does not serve the same page"; exit 1; }
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$nginx_port/calls")" = 401 ] \
    || { echo "nginx serves the page without the password"; exit 1; }

echo "calls page, $(stat -c %s "$work/static/calls") bytes, logged in; $requests requests per turn from 127.0.0.1," \
    "one each $interval ms; churn of $rate connections/s from 127.0.0.10-19, $per_address threads each;" \
    "$rounds turns; nginx workers: $workers"
status=0
for r in $(seq "$rounds"); do
    for server in RingvaleSvc nginx; do
        port=$web_port
        [ "$server" = nginx ] && port=$nginx_port
        printf '%-12s turn %d: ' "$server" "$r"
        "$build/benchmarks/bench-web-churn" --port "$port" --auth "$user:$password" --requests "$requests" \
            --interval-ms "$interval" --rate "$rate" --per-address "$per_address" || status=1
    done
done
exit $status
