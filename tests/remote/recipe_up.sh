#!/bin/bash
# Starts an sshd of its own (sshd_up.sh) that serves the SSH recipe of deploy/ to the user who runs
# this script, for trials on loopback: the session script and the sshd include as a sysop
# installs them, with the board's paths made the trial's, sshd logging at INFO (what a board's
# sshd writes to its log) and room for many connections starting at once.
#
#   tests/remote/recipe_up.sh DIR ZYKEAPP [OLD NEW]...
#       DIR       a new or empty directory, kept until sshd_down.sh DIR/sshd
#       ZYKEAPP   the program the session script runs
#       OLD NEW   further changes to the session script (tools/site_copy), such as
#                 idle_limit=600 idle_limit=30
#
# The records go in DIR/applications. Writes DIR/sshd/sshd.env as sshd_up.sh does; sshd's log is
# DIR/sshd/sshd.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
dir=${1:?usage: recipe_up.sh DIR ZYKEAPP [OLD NEW]...}
zykeapp=${2:?usage: recipe_up.sh DIR ZYKEAPP [OLD NEW]...}
shift 2
mkdir -p "$dir/applications"
dir=$(cd "$dir" && pwd)
"$source_dir/tools/site_copy" "$source_dir/deploy/zykeapp-session" "$dir/zykeapp-session" \
    /var/lib/zykeapp/applications "$dir/applications" zykeapp=/usr/bin/zykeapp "zykeapp=$zykeapp" "$@"
"$source_dir/tools/site_copy" "$source_dir/deploy/sshd-zykeapp.conf" "$dir/zykeapp.conf.match" \
    "Match User apply" "Match User $(id -un)" /usr/local/sbin/zykeapp-session "$dir/zykeapp-session" \
    "PermitEmptyPasswords yes" "PermitEmptyPasswords no"
{
    echo "MaxStartups 200"
    cat "$dir/zykeapp.conf.match"
} >"$dir/zykeapp.conf"
SSHD_LOG_LEVEL=INFO "$here/sshd_up.sh" "$dir/sshd" "$dir/zykeapp.conf"
