#!/bin/sh
# Runs a test program inside a private D-Bus session with an unlocked gnome-keyring (the Secret
# Service), whose files live in a temporary folder that is removed afterwards. Usage:
#   with-private-keyring.sh PROGRAM [ARGS...]
set -u
base="${VQ_TEST_TMP:-${TMPDIR:-$PWD}}"
mkdir -p "$base"
d=$(mktemp -d "$base/keyring.XXXXXX") || exit 1
trap 'rm -rf "$d"' EXIT
mkdir -p "$d/data" "$d/run" && chmod 700 "$d/run"
export HOME="$d" XDG_DATA_HOME="$d/data" XDG_RUNTIME_DIR="$d/run" VQ_PRIVATE_KEYRING=1
dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1; exec "$@"' sh "$@"
