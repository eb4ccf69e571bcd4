#!/bin/bash
# A client that holds an SSH session of the recipe: it connects with a terminal, takes the intro,
# then stops reading with its connection open (its terminal is never read again), as an applicant
# who walks away with a stalled window does. Prints when zykeapp ended and how, when the
# connection's sshd processes went, and what sshd logged (at INFO, as a board's sshd does).
#
#   tests/remote/ssh_held_trial.sh [BUILD_DIR] [IDLE_SECONDS]
#       BUILD_DIR     default build/debug
#       IDLE_SECONDS  the session script's idle_limit for the trial (default 600, the script's own)
#
# HOLD=stopped: the client's ssh itself is stopped (SIGSTOP) as well, so that not even its TCP
# connection is read.
# Exit status 0 when zykeapp ended and no process of the session was left.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$source_dir/build/debug}" && pwd)
idle=${2:-600}
work=$(mktemp -d "${TMPDIR:-/tmp}/zyke-held-XXXXXX")
trap '"$here/sshd_down.sh" "$work/sshd" >/dev/null 2>&1; rm -rf "$work"' EXIT

# zykeapp under GNU time: its status, CPU and peak RSS, and when it ended.
cat >"$work/zykeapp" <<WRAPPER
#!/bin/sh
exec /usr/bin/time -f '%x %U %S %M' -o "$work/zykeapp.time" "$build/src/zykeapp" "\$@"
WRAPPER
chmod +x "$work/zykeapp"
"$here/recipe_up.sh" "$work" "$work/zykeapp" idle_limit=600 "idle_limit=$idle" >/dev/null || exit 1
# shellcheck disable=SC1091
. "$work/sshd/sshd.env"

start=$(date +%s)
python3 - "$SSH_CONFIG" "$work/client.pid" <<'CLIENT' &
import os, pty, select, sys, time
config, pid_file = sys.argv[1], sys.argv[2]
pid, master = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.execvp("ssh", ["ssh", "-F", config, "-tt", "zyke-trial"])
open(pid_file, "w").write(str(pid))
import fcntl, struct, termios
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
got = 0
deadline = time.time() + 20
while got < 20000 and time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        got += len(os.read(master, 65536))
# From here on the terminal is never read; the client stays connected until it is killed.
time.sleep(100000)
CLIENT
client=$!
sleep 3
if [ "${HOLD:-}" = stopped ]; then kill -STOP "$(cat "$work/client.pid")"; fi
echo "session held from $(date -u +%T) with an idle limit of $idle s${HOLD:+ (client $HOLD)}"
sshd_children() { pgrep -P "$SSHD_PID" | wc -l; }
echo "  sshd processes of the connection: $(( $(pgrep -f "sshd: $(id -un)" | wc -l) ))"
app_end= sshd_end=
for _ in $(seq 1 $((idle + 300))); do
    sleep 1
    now=$(date +%s)
    if [ -z "$app_end" ] && ! pgrep -f "$work/zykeapp.time" >/dev/null; then
        app_end=$((now - start))
        # A hang-up ends GNU time too, before it writes anything.
        echo "  zykeapp ended after about $app_end s: status, user s, system s, peak RSS KB:" \
            "$(tail -1 "$work/zykeapp.time" 2>/dev/null | grep . || echo "none (ended by a hang-up)")"
    fi
    if [ -n "$app_end" ] && [ "$(sshd_children)" -eq 0 ]; then
        sshd_end=$((now - start))
        echo "  the connection's sshd processes were gone after about $sshd_end s"
        break
    fi
done
[ -z "$sshd_end" ] && echo "  the connection's sshd processes were still there after $((idle + 300)) s"
kill -CONT "$(cat "$work/client.pid")" 2>/dev/null
kill "$(cat "$work/client.pid")" 2>/dev/null
kill "$client" 2>/dev/null
wait "$client" 2>/dev/null
echo "sshd's log:"
sed 's/^/  /' "$work/sshd/sshd.log"
[ -n "$app_end" ] && [ -n "$sshd_end" ]
