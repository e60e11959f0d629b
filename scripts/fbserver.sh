#!/usr/bin/env bash
# A private Firebird server for tests, as an ordinary process on loopback.
#   fbserver.sh start DIR PORT PASSWORD   prints the server's PID once it listens
#   fbserver.sh stop DIR
set -euo pipefail
FBROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start DIR PORT PASSWORD | stop DIR" >&2; exit 2; }
case "$cmd" in
start)
  port="$3"; pw="$4"
  mkdir -p "$dir/lock" "$dir/data"
  for f in plugins intl UDF firebird.msg plugins.conf; do ln -sfn "$FBROOT/$f" "$dir/$f"; done
  cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
  cat > "$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
CONF
  echo "CREATE OR ALTER USER SYSDBA PASSWORD '$pw' USING PLUGIN Srp; COMMIT;" |
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -user SYSDBA "$dir/security3.fdb" >"$dir/isql.log" 2>&1
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/lock" nohup /usr/sbin/firebird >"$dir/server.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" > "$dir/server.pid"
  for _ in $(seq 1 200); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then echo "$pid"; exit 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "firebird did not start:" >&2; cat "$dir/server.log" >&2; exit 1
  ;;
stop)
  if [ -f "$dir/server.pid" ]; then
    pid="$(cat "$dir/server.pid")"
    kill "$pid" 2>/dev/null || true
    # The server may ignore TERM while it has attachments: then it is killed.
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
