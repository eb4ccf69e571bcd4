#!/bin/bash
# Starts an sshd of its own for trials on loopback, for the user who runs this script.
#
#   tests/remote/sshd_up.sh DIR [INCLUDE]
#       DIR: a new or empty directory, kept until sshd_down.sh
#       INCLUDE: a file of settings read after the server's own (a Match block, such as the
#                application account's from deploy/, with its user and paths made the trial's)
#
# Everything lives in DIR: a host key, a client key, the server's and the client's settings, the
# log. The system's sshd and its settings are not touched. openssh-server is installed when
# missing (root only: Debian's package; policy may keep its own service from starting).
# It listens on 127.0.0.1 on a free port and lets in this user alone, by the client key.
#
# On success it prints the port and writes DIR/sshd.env for `source`:
#   SSHD_PORT    the port sshd listens on
#   SSHD_PID     its process id (sshd_down.sh DIR stops it)
#   SSH_CONFIG   a client configuration whose host "zyke-trial" is this server:
#                  ssh -F "$SSH_CONFIG" zyke-trial COMMAND
#                (to go through a relay: ssh -F "$SSH_CONFIG" -p RELAY_PORT zyke-trial ...;
#                 the host key is known under the name zyke-trial, whatever the port)
#   SSH_USER     the user it lets in
# SSHD_LOG_LEVEL sets its LogLevel (default ERROR; a board's own sshd logs at INFO).
# Exit status: 0 started; 77 sshd is not there and cannot be installed; 1 anything else.
set -euo pipefail

dir=${1:?usage: sshd_up.sh DIR [INCLUDE]}
include=${2:-}
sshd=/usr/sbin/sshd

if [ ! -x "$sshd" ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
        echo "sshd_up.sh: $sshd is missing and only root can install openssh-server" >&2
        exit 77
    fi
    export DEBIAN_FRONTEND=noninteractive
    { apt-get install -y --no-install-recommends openssh-server ||
        { apt-get update && apt-get install -y --no-install-recommends openssh-server; }; } >"${dir%/}.apt.log" 2>&1 ||
        { echo "sshd_up.sh: installing openssh-server failed (see ${dir%/}.apt.log)" >&2; exit 77; }
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
chmod 700 "$dir"
user=$(id -un)
# As root, sshd separates privileges into an empty directory that its service would make.
if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd && chmod 755 /run/sshd; fi

rm -f "$dir/host_key" "$dir/host_key.pub" "$dir/client_key" "$dir/client_key.pub"
ssh-keygen -q -t ed25519 -N '' -C zyke-trial-host -f "$dir/host_key"
ssh-keygen -q -t ed25519 -N '' -C zyke-trial-client -f "$dir/client_key"
cp "$dir/client_key.pub" "$dir/authorized_keys"
echo "zyke-trial $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"

write_sshd_config() {
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$1
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
PermitTTY yes
PermitUserRC no
AcceptEnv LANG LC_* COLORTERM
DisableForwarding yes
PrintMotd no
PrintLastLog no
UseDNS no
LogLevel ${SSHD_LOG_LEVEL:-ERROR}
CONFIG
    if [ -n "$include" ]; then echo "Include $(cd "$(dirname "$include")" && pwd)/$(basename "$include")" >>"$dir/sshd_config"; fi
}

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

for attempt in $(seq 1 20); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_answers "$port" && continue
    write_sshd_config "$port"
    "$sshd" -D -e -f "$dir/sshd_config" 2>>"$dir/sshd.log" &
    pid=$!
    for _ in $(seq 1 100); do
        if port_answers "$port"; then
            cat >"$dir/ssh_config" <<CONFIG
Host zyke-trial
    HostName 127.0.0.1
    Port $port
    User $user
    HostKeyAlias zyke-trial
    IdentityFile $dir/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $dir/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    SendEnv LANG COLORTERM
    LogLevel ERROR
CONFIG
            printf 'SSHD_PORT=%s\nSSHD_PID=%s\nSSH_CONFIG=%s\nSSH_USER=%s\n' \
                "$port" "$pid" "$dir/ssh_config" "$user" >"$dir/sshd.env"
            echo "$port"
            exit 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
echo "sshd_up.sh: sshd did not start; its log:" >&2
cat "$dir/sshd.log" >&2 || true
exit 1
