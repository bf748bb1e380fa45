#!/usr/bin/env bash
# Runs a command with a real SMB network share mounted, for the tests that
# put the suite on a file server:
#
#   tests/share/with_smb_share.sh ctest --test-dir build -L share
#
# A samba server of its own (smbd, on a free port of the loopback, its
# configuration, state and share in a fresh temporary directory, a user with
# a random password) and a FUSE client mounting it (smbnetfs, with its
# client configuration in the same directory). The command sees
#   VARN_SHARE_DIR         the share as the client mounts it (where stations work)
#   VARN_SHARE_SERVER_DIR  the same directory on the server's side
# The mount is taken down and the server stopped when the command ends, also
# when it fails or the script is interrupted. The exit status is the
# command's.
#
# Without /dev/fuse there is no way to mount the share: the script says so
# in one line and exits 0 without running the command.
set -euo pipefail

if [ ! -c /dev/fuse ]; then
  echo "-- SMB share tests skipped: no /dev/fuse on this machine"
  exit 0
fi
for tool in smbd smbpasswd smbnetfs fusermount3 python3; do
  command -v "$tool" >/dev/null || { echo "with_smb_share: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
(($# > 0)) || { echo "usage: $0 command [arguments...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/varn-smb-XXXXXX")
smbd_pid=""
client_pid=""
mount_dir="$work/mnt"

stop() {
  local status=$?
  trap - EXIT INT TERM HUP
  if mountpoint -q "$mount_dir" 2>/dev/null; then
    fusermount3 -u "$mount_dir" 2>/dev/null || fusermount3 -uz "$mount_dir" 2>/dev/null || true
  fi
  for pid in $client_pid $smbd_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $client_pid $smbd_pid; do
    # smbd's children end with their parent; wait a bounded time for both.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# A port nobody listens on: the kernel picks it; smbd takes it over a moment
# later. A clash with another run is retried below.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

server_dir="$work/server/suite"
state="$work/state"
mkdir -p "$server_dir" "$state"/{private,lock,state,cache,ncalrpc} "$work/client/.smb" "$mount_dir"
chmod 0777 "$server_dir"
password=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
user=$(id -un)

start_server() {
  port=$(free_port)
  cat >"$state/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  server min protocol = SMB2
  private dir = $state/private
  lock directory = $state/lock
  state directory = $state/state
  cache directory = $state/cache
  pid directory = $state
  ncalrpc dir = $state/ncalrpc
  log file = $state/smbd.log
  max log size = 1000
  passdb backend = tdbsam:$state/private/passdb.tdb
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
[suite]
  path = $server_dir
  read only = no
  force user = $user
EOF
  printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$state/smb.conf" -a -s "$user" >/dev/null
  smbd -F -s "$state/smb.conf" </dev/null >>"$state/smbd.out" 2>&1 &
  smbd_pid=$!
  for _ in $(seq 100); do
    kill -0 "$smbd_pid" 2>/dev/null || return 1
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
started=0
for _ in 1 2 3; do
  if start_server; then started=1; break; fi
  kill "$smbd_pid" 2>/dev/null || true
  wait "$smbd_pid" 2>/dev/null || true
  smbd_pid=""
done
if ((started == 0)); then
  echo "with_smb_share: smbd did not start; its log:" >&2
  tail -20 "$state/smbd.out" "$state/smbd.log" >&2 2>/dev/null || true
  exit 2
fi

# The client: libsmbclient reads its smb.conf from $HOME/.smb. It ignores
# "smb ports" there, so the port goes into the path instead
# (<mount>/<host>:<port>/<share>).
cat >"$work/client/.smb/smb.conf" <<EOF
[global]
  client min protocol = SMB2
EOF
cat >"$work/client/.smb/smbnetfs.conf" <<EOF
auth "$user" "$password"
smb_query_browsers "false"
use_libsecret "false"
# Many stations on a small machine can keep the server and its client off
# the processor for long: a request then waits rather than failing (EIO).
smb_timeout 120000
reply_timeout 120
EOF
chmod 0600 "$work/client/.smb/smbnetfs.conf"
HOME="$work/client" smbnetfs "$mount_dir" -f \
  -o config="$work/client/.smb/smbnetfs.conf",log_file="$state/smbnetfs.log",auto_unmount \
  </dev/null >>"$state/smbnetfs.out" 2>&1 &
client_pid=$!

share_dir="$mount_dir/127.0.0.1:$port/suite"
mounted=0
for _ in $(seq 100); do
  kill -0 "$client_pid" 2>/dev/null || break
  if mountpoint -q "$mount_dir" && [ -d "$share_dir" ]; then mounted=1; break; fi
  sleep 0.1
done
if ((mounted == 0)); then
  echo "with_smb_share: smbnetfs did not mount the share; its log:" >&2
  tail -20 "$state/smbnetfs.out" "$state/smbnetfs.log" >&2 2>/dev/null || true
  exit 2
fi

export VARN_SHARE_DIR="$share_dir"
export VARN_SHARE_SERVER_DIR="$server_dir"
echo "-- SMB share: smbd on 127.0.0.1:$port, mounted by smbnetfs at $share_dir"
# Not exec: the trap must run after the command.
status=0
"$@" || status=$?
exit "$status"
