# Sourced by the fleet's test, benchmark and demo: a throwaway PostgreSQL, run as an
# unprivileged user (postgres when we are root: initdb refuses root) on a Unix socket in a
# folder of its own, with no TCP port. The caller stops it in its exit trap (pg_scratch stop).
#   pg_scratch_init DIR      initdb in DIR; sets pg_url (user zx917, database postgres)
#   pg_scratch start|stop    pg_ctl on it
#   pg_sql DB SQL            one statement by psql, its rows unaligned
pg_scratch_init() {
    pg_dir="$1"
    pg_bin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
    pg_as=()
    [ "$(id -u)" = 0 ] && pg_as=(runuser -u postgres --)
    mkdir -p "$pg_dir" && chmod 777 "$pg_dir" && chmod o+x "$(dirname "$pg_dir")" || return 1
    "${pg_as[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U zx917 --auth=trust >/dev/null || return 1
    pg_url="host=$pg_dir user=zx917 dbname=postgres"
}
pg_scratch() {
    [ -n "${pg_dir:-}" ] || return 0
    "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -o "-k $pg_dir -c listen_addresses=''" -l "$pg_dir/log" -w \
        "$@" $([ "$1" = stop ] && echo "-m fast") >/dev/null
}
pg_sql() { "$pg_bin/psql" -X -q -t -A -h "$pg_dir" -U zx917 -d "$1" -c "$2"; }
