#!/bin/sh
# Runs a test's command with a temporary folder of its own (TMPDIR, made
# under the one given), removed when the command ends, passed or failed.
#   in_temp_dir.sh command [arguments...]
work=$(mktemp -d) || exit 1
# A test may leave a folder it made unwritable: the removal can still enter it.
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
TMPDIR=$work "$@"
