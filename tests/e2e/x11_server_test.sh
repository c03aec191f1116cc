#!/usr/bin/env bash
# The X server that the window tests and the memory benchmark start (x11_driver.sh): it
# accepts a connection as soon as bq_start_xvfb returns, and it keeps its state when its
# last client leaves, as it must when the viewer is started again after one has ended.
# A root window property that one client sets must still be there for the clients after it.
#
#   tests/e2e/x11_server_test.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BQ_WORK=$(mktemp -d "${TMPDIR:-/tmp}/bq-xserver.XXXXXX")
# shellcheck source=tests/e2e/x11_driver.sh
source "$here/x11_driver.sh"

finish() {
  local status=$?
  bq_cleanup
  rm -rf "$BQ_WORK"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

bq_require_tools
command -v xprop >/dev/null 2>&1 || bq_fail "missing xprop (./test installs x11-utils)"

bq_start_xvfb
xprop -root -f BQ_MARK 8s -set BQ_MARK kept ||
  bq_fail "no connection to $DISPLAY right after bq_start_xvfb"
# Each xprop is the server's only client, and the last one when it leaves.
for client in 2 3 4; do
  said=$(xprop -root BQ_MARK 2>&1) || bq_fail "client $client found no server on $DISPLAY: $said"
  [ "$said" = 'BQ_MARK(STRING) = "kept"' ] ||
    bq_fail "client $client: the server forgot the root window's property when the last client left: $said"
done
echo "PASS: the X server answers at once and keeps its state between clients"
