# Sourced by the end-to-end scripts that run a players server as a process of its own.
#
# start_players_server SERVER OPTION...: starts SERVER on a free port with the options given, its
# output read through a FIFO in $root (fd 3 then holds the rest of it, the access log); sets
# server_pid, server_line (its start line), url, host and port.
start_players_server() {
  local server=$1
  shift
  mkfifo "$root/out"
  "$server" --port 0 "$@" > "$root/out" &
  server_pid=$!
  exec 3< "$root/out"
  read -r -t 10 server_line <&3
  url=$(grep -oE 'http://[^ ]+' <<< "$server_line")
  local hostport=${url#http://}
  host=${hostport%:*}
  port=${hostport##*:}
  port=${port%%/*}
}

# request METHOD PATH [BODY]: one HTTP/1.1 request over bash's own TCP device; prints the response.
request() {
  local method=$1 path=$2 body=${3:-}
  exec 4<>"/dev/tcp/$host/$port"
  printf '%s %s HTTP/1.1\r\nHost: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$method" "$path" "$host" "$(printf '%s' "$body" | wc -c)" "$body" >&4
  cat <&4
  exec 4>&-
}
