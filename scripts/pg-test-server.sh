#!/usr/bin/env bash
# A private PostgreSQL server for the library tests: a fresh cluster in a
# temporary folder, reachable only through a socket in that folder.
#   scripts/pg-test-server.sh start STATEFILE   starts it; STATEFILE gets the URL (line 1) and the folder
#   scripts/pg-test-server.sh stop STATEFILE    stops it and removes the folder
# When KATHRIX_TEST_PG_URL is set (scripts/test.sh starts one server for all
# runs), start only writes that URL and stop leaves that server alone.
# initdb and postgres refuse to run as root: as root the server runs as the
# user "postgres".
set -euo pipefail
cmd="${1:-}"
state="${2:-}"
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: scripts/pg-test-server.sh start|stop STATEFILE" >&2
  exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
  as=(runuser -u postgres --)
  user=postgres
else
  as=()
  user="$(id -un)"
fi
pgbin() {
  local b
  b="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -n "$b" ] && [ -x "$b/$1" ]; then echo "$b/$1"; else command -v "$1"; fi
}

case "$cmd" in
  start)
    mkdir -p "$(dirname "$state")"
    if [ -n "${KATHRIX_TEST_PG_URL:-}" ]; then
      printf '%s\n%s\n' "$KATHRIX_TEST_PG_URL" "" >"$state"
      exit 0
    fi
    initdb="$(pgbin initdb)" || { echo "PostgreSQL's initdb is not installed (Debian: postgresql)" >&2; exit 1; }
    pgctl="$(pgbin pg_ctl)"
    dir="$(mktemp -d /tmp/kathrix-pg.XXXXXX)"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    # The folder is known before the server starts, so that stop can clean up
    # whatever start left behind.
    printf '%s\n%s\n' "" "$dir" >"$state"
    "${as[@]}" "$initdb" -D "$dir/data" -U "$user" --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    "${as[@]}" "$pgctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=200" start \
      >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    printf '%s\n%s\n' "postgresql://$user@/postgres?host=$dir" "$dir" >"$state"
    echo "postgresql://$user@/postgres?host=$dir"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir="$(sed -n 2p "$state")"
    rm -f "$state"
    if [ -n "$dir" ] && [ -d "$dir" ]; then
      if [ -f "$dir/data/postmaster.pid" ]; then
        "${as[@]}" "$(pgbin pg_ctl)" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
      fi
      rm -rf "$dir"
    fi
    ;;
  *)
    echo "usage: scripts/pg-test-server.sh start|stop STATEFILE" >&2
    exit 2
    ;;
esac
