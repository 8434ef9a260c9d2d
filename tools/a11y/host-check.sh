#!/usr/bin/env bash
# The client as a screen reader sees and drives it, over real AT-SPI: the host on the embedded
# default (started by scripts/run: operator double, private session bus, keyring, Xvfb) with
# the AT-SPI registry on that bus. tools/a11y/host_check.py signs in through the accessibility
# layer alone (finds the fields and the button by name, types into the fields, presses the
# button), reads the connection page's status after connecting, and dumps the sign-in,
# connection, lines, store and Me pages (tools/a11y/dump.py), failing on unnamed controls;
# then checks a dialog and Escape, picks a line, buys a plan and signs out.
#
#   tools/a11y/host-check.sh [BUILD_DIR]     (default build/test; dumps land in BUILD_DIR/a11y)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD

if [[ -z "${VELQUIN_A11Y_OUT:-}" ]]; then
    BUILD="${1:-build/test}"
    [[ -x "$BUILD/host/Velquin" ]] || { echo "no $BUILD/host/Velquin" >&2; exit 2; }
    for p in at-spi2-core python3-pyatspi; do
        dpkg -s "$p" >/dev/null 2>&1 || apt-get install -y "$p" >/dev/null
    done
    out="$ROOT/$BUILD/a11y"
    rm -rf "$out"
    mkdir -p "$out"
    status=0
    # A display, bus and keyring of its own, and a fresh home: the client starts signed out.
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR \
        VELQUIN_A11Y_OUT="$out" VELQUIN_RUN_BUILD_DIR="$BUILD" \
        VELQUIN_RUN_LAUNCHER="$ROOT/tools/a11y/host-check.sh" \
        scripts/run --fresh --no-build >/dev/null || status=$?
    cat "$out/check.log" 2>/dev/null || true
    if ((status != 0)); then
        echo "a11y: FAILED (logs in $out)" >&2
    fi
    exit "$status"
fi

# ---- inside scripts/run, in place of the client: $1 is the client ----
client="$1"
shift
out="$VELQUIN_A11Y_OUT"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/at-spi.log" 2>&1 &
launcher=$!
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$client" "$@" >"$out/client.log" 2>&1 &
pid=$!
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
}
trap stop EXIT
status=0
/usr/bin/python3 "$ROOT/tools/a11y/host_check.py" --pid "$pid" --out "$out" >"$out/check.log" 2>&1 ||
    status=$?
exit "$status"
