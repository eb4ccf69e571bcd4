#!/bin/bash
# Stops the sshd that sshd_up.sh DIR started. DIR stays; a session still open ends when its
# client goes.
#   tests/remote/sshd_down.sh DIR
set -uo pipefail
dir=${1:?usage: sshd_down.sh DIR}
[ -f "$dir/sshd.env" ] || exit 0
# shellcheck disable=SC1091
. "$dir/sshd.env"
if kill -0 "$SSHD_PID" 2>/dev/null; then
    kill "$SSHD_PID"
    for _ in $(seq 1 50); do kill -0 "$SSHD_PID" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$SSHD_PID" 2>/dev/null || true
fi
rm -f "$dir/sshd.env"
