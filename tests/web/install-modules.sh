#!/bin/sh
# Installs the browser test's npm packages into a folder of the build tree, as the lockfile pins
# them, and builds node-pty's native part against this machine's Node headers. node-pty has no
# Linux prebuild, and its own install script would let node-gyp fetch headers from the internet:
# so no package script runs, and node-gyp is pointed at the headers next to the node binary.
# Skips all of it when that folder already holds this lockfile's packages for this node.
set -eu
source_dir=$(cd "$(dirname "$0")" && pwd)
destination=$1

node_binary=$(command -v node) || { echo "install-modules: no node on PATH (Debian package nodejs)" >&2; exit 1; }
node_dir=$(node -p 'require("path").resolve(process.execPath, "..", "..")')
if [ ! -f "$node_dir/include/node/node.h" ]; then
    echo "install-modules: no Node headers in $node_dir/include/node for $node_binary" >&2
    exit 1
fi

stamp="$(node --version) $node_binary $(sha256sum "$source_dir/package-lock.json" | cut -d' ' -f1)"
if [ -f "$destination/installed" ] && [ "$(cat "$destination/installed")" = "$stamp" ] &&
   [ -f "$destination/node_modules/node-pty/build/Release/pty.node" ]; then
    echo "install-modules: $destination is up to date"
    exit 0
fi

mkdir -p "$destination"
rm -f "$destination/installed"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$destination/"
cd "$destination"
# Packages already in npm's cache come from it without asking the registry (the lockfile pins
# their checksums). A download can stall with its connection open and npm waiting for ever, so
# each attempt is bounded and a stalled one is made again.
attempt=1
until timeout 300 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error --prefer-offline; do
    if [ "$attempt" -ge 3 ]; then
        echo "install-modules: npm ci failed $attempt times" >&2
        exit 1
    fi
    attempt=$((attempt + 1))
    echo "install-modules: npm ci again, attempt $attempt" >&2
done
(cd node_modules/node-pty && npx --no node-gyp rebuild --nodedir="$node_dir" --loglevel=warn)
node -e 'require("node-pty")'
echo "$stamp" > installed
echo "install-modules: installed into $destination"
