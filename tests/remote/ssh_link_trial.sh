#!/bin/bash
# The program tried as a remote applicant tries it: over a real sshd on loopback, behind a relay
# that carries the server's bytes one after another at a set rate, holds the rest as a network
# path does and delays every byte each way, into a 24-bit colour libvterm terminal of 80x50. For
# each link it prints both changes of screen timed from the key to the next screen settled, over
# 64/70 s and over the link's limit (64/70 s, a round trip, the next screen's bytes at the rate),
# the bytes that crossed, and whether the far terminal ended up with exactly what a local run
# shows.
#
#   tests/remote/ssh_link_trial.sh [BUILD_DIR]     (default: build/bench, else build/debug)
#
# ZYKEAPP names the program to try (default: BUILD_DIR/src/zykeapp); RATES the relay's rates in
# bytes a second (default "0 131072 32768"; 0 is no limit); TRIALS the kinds of run (default
# "plain palette tmux-far tmux-near silent"):
#   plain      ssh -tt straight into zykeapp
#   palette    the same, into a terminal that plays xterm: its palette can be set and asked (the
#              screens are still compared with a local run's in 24-bit colour, and the terminal
#              must have its own colours back after the end and after a break inside a fade)
#   tmux-far   zykeapp inside tmux on the server's side (tmux answers the terminal's queries)
#   tmux-near  ssh inside tmux on the applicant's side
#   silent     a terminal that never answers
# DELAYS the relay's delays each way in milliseconds (default "0 25 75 150": round trips of
# loopback's own, 50, 150 and 300 ms).
# The plain and palette runs go at every rate and delay, the tmux and silent runs at the middle
# rate and the first delay. It
# starts its own sshd (sshd_up.sh) and stops everything it started when it ends. Exit status 0
# when every run came out exact (and, for the palette runs, gave the terminal's colours back).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
    build=$source_dir/build/bench
    [ -x "$build/tests/zyke_link_trial" ] || build=$source_dir/build/debug
fi
build=$(cd "$build" && pwd)
zykeapp=${ZYKEAPP:-$build/src/zykeapp}
rates=${RATES:-0 131072 32768}
trials=${TRIALS:-plain palette tmux-far tmux-near silent}
delays=${DELAYS:-0 25 75 150}
relay=$build/tests/zyke_rate_relay
driver=$build/tests/zyke_link_trial
for program in "$zykeapp" "$relay" "$driver"; do
    [ -x "$program" ] || { echo "ssh_link_trial.sh: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zyke-ssh-trial-XXXXXX")
relay_pid=
tmux_socket=zyke-trial-$$
stop_all() {
    [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
    tmux -L "$tmux_socket" kill-server 2>/dev/null
    "$here/sshd_down.sh" "$work/sshd"
    rm -rf "$work"
}
trap stop_all EXIT

"$here/sshd_up.sh" "$work/sshd" >/dev/null || exit 1
# shellcheck disable=SC1091
. "$work/sshd/sshd.env"
mkdir -p "$work/applications"
cat >"$work/tmux.conf" <<CONFIG
set -g status off
set -g default-terminal tmux-256color
set -as terminal-features ',xterm-256color:RGB'
set -g escape-time 10
CONFIG

start_relay() {
    [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
    rm -f "$work/relay.port"
    relay_rate=$1
    relay_delay=$2
    "$relay" --to "$SSHD_PORT" --rate "$1" --delay "$2" --port-file "$work/relay.port" >/dev/null &
    relay_pid=$!
    for _ in $(seq 1 100); do [ -s "$work/relay.port" ] && break; sleep 0.02; done
    relay_port=$(cat "$work/relay.port")
}

status=0
run() {  # label, driver options..., -- command...
    local label=$1
    shift
    "$driver" --reference "$zykeapp" --label "$label" --link-rate "$relay_rate" --link-delay "$relay_delay" \
        "$@" || status=1
    tmux -L "$tmux_socket" kill-server 2>/dev/null
}

remote_app="cd $work/applications && exec $zykeapp"
remote_tmux="exec tmux -L $tmux_socket -f $work/tmux.conf new-session -x 80 -y 50 '$remote_app'"
rate_name() {
    if [ "$relay_rate" = 0 ]; then echo -n "full speed"; else echo -n "$relay_rate B/s"; fi
    if [ "$relay_delay" != 0 ]; then echo -n ", $relay_delay ms each way"; fi
}
ssh_to() { echo ssh -F "$SSH_CONFIG" -p "$relay_port" -tt zyke-trial; }

for delay in $delays; do
    for rate in $rates; do
        start_relay "$rate" "$delay"
        case " $trials " in *" plain "*)
            run "ssh at $(rate_name)" -- $(ssh_to) "$remote_app" ;;
        esac
        case " $trials " in *" palette "*)
            run "ssh at $(rate_name)" --terminal xterm -- $(ssh_to) "$remote_app" ;;
        esac
    done
done

middle=$(echo "$rates" | awk '{ print $(int((NF + 1) / 2)) }')
start_relay "$middle" "$(echo "$delays" | awk '{ print $1 }')"
case " $trials " in *" tmux-far "*)
    run "ssh at $(rate_name), zykeapp inside tmux on the server" -- $(ssh_to) "$remote_tmux" ;;
esac
case " $trials " in *" tmux-near "*)
    run "ssh at $(rate_name) inside tmux on the applicant's side" -- \
        tmux -L "$tmux_socket" -f "$work/tmux.conf" new-session -x 80 -y 50 "$(ssh_to) '$remote_app'" ;;
esac
case " $trials " in *" silent "*)
    run "ssh at $(rate_name)" --silent -- $(ssh_to) "$remote_app" ;;
esac
exit $status
