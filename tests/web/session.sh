#!/bin/sh
# What WeTTY runs for each connection in the browser test: the built zykeapp in the test's own
# directory, the way the board's session script runs it in a directory of the connection's own.
# When the test runs as an ordinary user WeTTY runs "ssh" instead, and this script stands in for
# it (it takes ssh's arguments and ignores them).
set -eu
cd "$ZYKE_WEB_APPLICATION_DIR"
exec "$ZYKEAPP"
