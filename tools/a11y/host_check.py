#!/usr/bin/python3
"""Drives the client through AT-SPI alone, as a screen reader user would, on a fresh home:

1. the sign-in page: the e-mail and password fields and the sign-in button, found by name;
   the demo account typed into the fields through the editable-text interface and the button
   pressed through its accessibility action;
2. the connection page after signing in: its connect button pressed the same way, then its
   status text read until it says the client is connected;
3. the sign-in, connection, lines, store and Me pages dumped (tools/a11y/dump.py), each into
   OUT/PAGE.txt; an unnamed control on any of them fails the check.

    tools/a11y/host_check.py --pid PID --out DIR     (run by tools/a11y/host-check.sh)
"""
import argparse
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dump  # noqa: E402

EMAIL, PASSWORD = "demo@velquin.test", "demo-password"
FIELD_ROLES = {pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT}


def log(*parts):
    print(*parts, flush=True)


# The window once found, and where to write what it showed when a step timed out.
SEEN = {"win": None, "out": None}


def wait(what, fn, seconds=30):
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        try:
            got = fn()
            if got:
                return got
        except Exception as e:  # the tree changes under the walk
            last = e
        time.sleep(0.1)
    if SEEN["win"] is not None:
        lines = []
        dump.walk(SEEN["win"], 0, [], [], lines.append, dump.extents(SEEN["win"]))
        with open(os.path.join(SEEN["out"], "timed-out.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
    sys.exit("timed out waiting for %s%s" % (what, " (%s)" % last if last else ""))


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(pid):
    app = application(pid)
    if not app:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
            return w
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find_all(root, match):
    found = []

    def visit(n):
        if n is None or not showing(n):
            return
        if match(n):
            found.append(n)
        for i in range(n.childCount):
            visit(n.getChildAtIndex(i))

    visit(root)
    return found


def named(root, name, roles):
    got = find_all(root, lambda n: n.name == name and n.getRole() in roles)
    return got[0] if got else None


def visible_named(win, name, roles):
    bounds = dump.extents(win)
    got = find_all(win, lambda n: n.name == name and n.getRole() in roles
                   and not dump.outside(dump.extents(n), bounds))
    return got[0] if got else None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        sys.exit("%s %r offers no press action: %r" % (node.getRoleName(), node.name, names))
    action.doAction(names.index("Press"))


def pressed(node):
    if node is None:
        return False
    press(node)
    return True


def type_into(field, text):
    editable = field.queryEditableText()
    editable.setTextContents(text)


def text_of(field):
    t = field.queryText()
    return t.getText(0, t.characterCount)


def dump_page(win, page, out, unnamed_all):
    # Once the page has come to rest (its transition over, its content loaded).
    previous, deadline = None, time.monotonic() + 15
    while True:
        lines, unnamed = [], []
        dump.walk(win, 0, unnamed, [], lines.append, dump.extents(win))
        if lines == previous or time.monotonic() > deadline:
            break
        previous = lines
        time.sleep(0.7)
    with open(os.path.join(out, page + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
        for u in unnamed:
            f.write("unnamed: " + u + "\n")
    log("dumped %s: %d objects, %d unnamed" % (page, len(lines), len(unnamed)))
    unnamed_all += [page + ": " + u for u in unnamed]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    pid, out = args.pid, args.out
    unnamed = []
    buttons = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TOGGLE_BUTTON}

    win = wait("the client's window", lambda: window(pid), 60)
    SEEN.update(win=win, out=out)
    # Signed out, the connection page offers the sign-in page.
    # Just after start-up the page may still be replacing its objects, so a button found can be
    # gone when pressed: it is found again then.
    wait("the sign-in button of the connection page",
         lambda: pressed(visible_named(win, "Sign in", buttons)), 60)
    # The sign-in page: the fields and the button by their names.
    email = wait("the e-mail field", lambda: visible_named(win, "Email", FIELD_ROLES), 60)
    password = wait("the password field", lambda: visible_named(win, "Password", FIELD_ROLES))
    sign_in = wait("the sign-in button", lambda: visible_named(win, "Sign in", buttons))
    if not password.getState().contains(pyatspi.STATE_EDITABLE):
        sys.exit("the password field is not editable")
    dump_page(win, "sign-in", out, unnamed)

    type_into(email, EMAIL)
    wait("the e-mail typed", lambda: text_of(email) == EMAIL)
    type_into(password, PASSWORD)
    # A password field shows no text, not even to a screen reader.
    time.sleep(0.3)
    if text_of(password) != "":
        sys.exit("the password field shows its text: %r" % text_of(password))
    log("typed the account into the fields")
    press(sign_in)
    log("pressed Sign in")

    # The connection page, signed in.
    connect = wait("the connect button", lambda: visible_named(win, "Connect now", buttons), 60)
    dump_page(win, "connection", out, unnamed)
    press(connect)
    log("pressed Connect now")
    status = wait("the connected status",
                  lambda: find_all(win, lambda n: n.name == "Connected"
                                   and n.getRole() not in buttons), 60)[0]
    log("status after connect: %s %r" % (status.getRoleName(), status.name))
    dump_page(win, "connected", out, unnamed)

    for page, tab in (("lines", "Locations"), ("store", "Store"), ("me", "Me")):
        button = wait("the %s tab" % page, lambda: named(win, tab, buttons))
        press(button)
        wait("the %s page" % page,
             lambda: button.getState().contains(pyatspi.STATE_SELECTED), 20)
        dump_page(win, page, out, unnamed)

    for u in unnamed:
        log("unnamed: " + u)
    if unnamed:
        sys.exit("%d unnamed controls" % len(unnamed))
    log("ok: signed in, connected and read back over AT-SPI; five pages dumped")


if __name__ == "__main__":
    main()
