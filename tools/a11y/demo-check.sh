#!/usr/bin/env bash
# The engine's window as a screen reader sees it, over real AT-SPI: engine-demo's input screen
# under Xvfb on a private session bus; its buttons are found by name and one is pressed through
# the accessibility action, and the status text must follow.
#   tools/a11y/demo-check.sh [BUILD_DIR]     (needs at-spi2-core, python3-pyatspi, xvfb)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build/test}"
DEMO="$BUILD/engine/engine-demo"
[[ -x "$DEMO" ]] || { echo "no $DEMO" >&2; exit 2; }
if [[ -z "${A11Y_INSIDE:-}" ]]; then
    display=":$((100 + RANDOM % 800))"
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    A11Y_INSIDE=1 DISPLAY="$display" dbus-run-session -- "$0" "$BUILD"
    exit $?
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ASAN_OPTIONS=detect_leaks=0
"$DEMO" --focus >/dev/null 2>&1 &
demo=$!
trap 'kill $demo $launcher 2>/dev/null || true' EXIT
/usr/bin/python3 - <<'PY'
import sys, time
import pyatspi

def wait(what, fn, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            got = fn()
            if got:
                return got
        except Exception:
            pass
        time.sleep(0.1)
    sys.exit("timed out waiting for " + what)

def frame():
    apps = [a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "engine-demo"]
    return apps[0].getChildAtIndex(0) if apps and apps[0].childCount else None

def named(root, name, role=None):
    for i in range(root.childCount):
        c = root.getChildAtIndex(i)
        if c.name == name and (role is None or c.getRole() == role):
            return c
        f = named(c, name, role)
        if f:
            return f
    return None

win = wait("the window", frame)
for name in ("Connect", "Servers", "Settings", "Quit"):
    wait("button " + name, lambda: named(win, name, pyatspi.ROLE_PUSH_BUTTON))
servers = named(win, "Servers", pyatspi.ROLE_PUSH_BUTTON)
action = servers.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
if "Press" not in names:
    sys.exit("no press action: %r" % names)
action.doAction(names.index("Press"))
wait("the status after the press", lambda: named(win, "Pressed Servers"))
print("ok: buttons found by name, pressed through AT-SPI, status read back")
PY
