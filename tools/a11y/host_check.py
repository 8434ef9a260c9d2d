#!/usr/bin/python3
"""Drives the client through AT-SPI alone, as a screen reader user would, on a fresh home:

1. the sign-in page: the e-mail and password fields and the sign-in button, found by name;
   the demo account typed into the fields through the editable-text interface and the button
   pressed through its accessibility action;
2. the connection page after signing in: its connect button pressed the same way, then its
   status text read until it says the client is connected, and the announcement of the
   status's live region heard (its text's name change, then the region shown again);
3. the sign-in, connection, lines, store and Me pages dumped (tools/a11y/dump.py), each into
   OUT/PAGE.txt; an unnamed control on any of them fails the check;
4. a dialog (removing a device from the Devices page): a modal dialog named by its title, its
   answers buttons that can be pressed, the page behind it out of the tree; Cancel pressed;
5. Escape in the real window (xdotool): it pops the Devices page, closes the sidebar overlay
   of a 700 px window, and on each root page and in the lines' search field leaves the window
   shown and the client running;
6. the rest of a user's round, through AT-SPI alone: a line picked on the lines page, a plan
   bought in the store (Renew, Confirm renewal; the order paid on the double's loopback pay
   page, as a browser would), Done pressed, and the account signed out from the Me page.

    tools/a11y/host_check.py --pid PID --out DIR     (run by tools/a11y/host-check.sh)
"""
import argparse
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dump  # noqa: E402

EMAIL, PASSWORD = "demo@velquin.test", "demo-password"
FIELD_ROLES = {pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT}


def log(*parts):
    print(*parts, flush=True)


# The window once found, where to write what it showed when a step timed out, and whether the
# operator's notification pop-ups are closed as they come (they are modal: while one is up, the
# page behind is out of the tree).
SEEN = {"win": None, "out": None, "close_popups": True}


def close_popups():
    win = SEEN["win"]
    if win is None or not SEEN["close_popups"]:
        return
    for dialog in find_all(win, lambda n: n.getRole() == pyatspi.ROLE_DIALOG):
        # A pop-up that must be read has "Got it" in place of "Close".
        close = (named(dialog, "Close", {pyatspi.ROLE_PUSH_BUTTON})
                 or named(dialog, "Got it", {pyatspi.ROLE_PUSH_BUTTON}))
        if close is not None:
            log("closed the pop-up %r" % dialog.name)
            press(close)
            time.sleep(0.6)


def pump_events():
    """Delivers the AT-SPI events that have arrived to the listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait(what, fn, seconds=30):
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        pump_events()
        try:
            close_popups()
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


def heard(name):
    """A name as a screen reader speaks it: service names keep their direction to themselves
    with isolates (U+2066 to U+2069), which are not read out."""
    return re.sub("[\u2066-\u2069]", "", name or "")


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


class Announcements:
    """What a screen reader hears of live regions: a text's name change, then its region shown
    again (Qt 6.4 has no announcement event; that pair is how the client sends one)."""

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(
            self.record, "object:property-change:accessible-name", "object:state-changed:showing")

    def record(self, event):
        try:
            self.events.append((event.type, event.source.name, event.detail1, event.source))
        except Exception:
            pass

    def heard(self, text):
        for i, (kind, name, _, source) in enumerate(self.events):
            if not kind.startswith("object:property-change:accessible-name") or name != text:
                continue
            regions = []
            node = source
            for _ in range(4):
                node = node.parent if node is not None else None
                regions.append(node)
            for kind2, _, shown, source2 in self.events[i + 1:]:
                if kind2.startswith("object:state-changed:showing") and shown == 1 and (
                        source2 in regions):
                    return "%r, then its region shown" % name
        return None


class Keys:
    """Key presses in the client's real window (xdotool on its display)."""

    def __init__(self, pid):
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
        if not ids:
            sys.exit("no visible window of the client for the key presses")
        self.window = ids[-1]
        self.pid = pid

    def press(self, *names):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)
        time.sleep(0.6)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)

    def resize(self, width, height):
        subprocess.run(["xdotool", "windowsize", "--sync", self.window, str(width), str(height)],
                       check=True)

    def alive_and_shown(self):
        try:
            os.kill(self.pid, 0)
        except OSError:
            return False
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True).stdout.split()
        return self.window in shown


def dump_page(win, page, out, unnamed_all):
    # Once the page has come to rest (its transition over, its content loaded).
    previous, deadline = None, time.monotonic() + 15
    while True:
        close_popups()
        lines, unnamed = [], []
        try:
            dump.walk(win, 0, unnamed, [], lines.append, dump.extents(win))
        except GLib.GError:  # an object went away during the walk: walk again
            lines = None
        if (lines is not None and lines == previous) or time.monotonic() > deadline:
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
    # The sign-in page: the fields and the button by their names (found again after the dump:
    # a pop-up coming and going takes the page out of the tree and back).
    wait("the e-mail field", lambda: visible_named(win, "Email", FIELD_ROLES), 60)
    dump_page(win, "sign-in", out, unnamed)
    email = wait("the e-mail field", lambda: visible_named(win, "Email", FIELD_ROLES), 60)
    password = wait("the password field", lambda: visible_named(win, "Password", FIELD_ROLES))
    sign_in = wait("the sign-in button", lambda: visible_named(win, "Sign in", buttons))
    if not password.getState().contains(pyatspi.STATE_EDITABLE):
        sys.exit("the password field is not editable")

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
    announcements = Announcements()
    press(connect)
    log("pressed Connect now")
    status = wait("the connected status",
                  lambda: find_all(win, lambda n: n.name == "Connected"
                                   and n.getRole() not in buttons), 60)[0]
    log("status after connect: %s %r" % (status.getRoleName(), status.name))
    heard = wait("the announcement of the connected status",
                 lambda: announcements.heard("Connected"), 20)
    log("announced: " + heard)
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

    check_dialog(win)
    check_escape(win, Keys(pid), buttons)
    buy_and_sign_out(win, buttons)
    log("ok: signed in, connected and read back over AT-SPI; five pages dumped; a dialog and "
        "Escape checked; a line picked, a plan bought and the account signed out")


def tab(win, name):
    """The sidebar's button of a page."""
    roles = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TOGGLE_BUTTON}
    return named(win, name, roles)


def open_devices(win):
    press(wait("the Me page", lambda: tab(win, "Me")))
    # A row or button found while its page settles can be replaced before it is pressed: it is
    # found again then.
    wait("the Devices row pressed", lambda: pressed(next(iter(find_all(
        win, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.startswith("Devices"))),
        None)))
    wait("a device's Remove button",
         lambda: visible_named(win, "Remove", {pyatspi.ROLE_PUSH_BUTTON}), 30)


def check_dialog(win):
    """The question before a device is removed: modal, named, with answers to press."""
    open_devices(win)
    SEEN["close_popups"] = False
    wait("the Remove button pressed",
         lambda: pressed(visible_named(win, "Remove", {pyatspi.ROLE_PUSH_BUTTON})), 30)
    dialog = wait("the removal dialog",
                  lambda: find_all(win, lambda n: n.getRole() == pyatspi.ROLE_DIALOG), 10)[0]
    title = dialog.name
    if title != "Remove this device?":
        sys.exit("the dialog is named %r" % title)
    if not dialog.getState().contains(pyatspi.STATE_MODAL):
        sys.exit("the dialog is not modal")
    buttons = {pyatspi.ROLE_PUSH_BUTTON}
    answers = {name: named(dialog, name, buttons) for name in ("Cancel", "Remove")}
    for name, button in answers.items():
        if button is None:
            sys.exit("the dialog has no %r button" % name)
        action = button.queryAction()
        if "Press" not in [action.getName(i) for i in range(action.nActions)]:
            sys.exit("the dialog's %r cannot be pressed" % name)
    if tab(win, "Me") is not None:
        sys.exit("the page behind the dialog is still in the tree")
    press(answers["Cancel"])
    wait("the dialog to close",
         lambda: not find_all(win, lambda n: n.getRole() == pyatspi.ROLE_DIALOG), 10)
    wait("the page behind it back", lambda: tab(win, "Me"), 10)
    SEEN["close_popups"] = True
    log("dialog: %r, modal, with Cancel and Remove; the page behind hidden; Cancel closed it"
        % title)


def check_escape(win, keys, buttons):
    # A pushed page: Escape goes back from it.
    wait("the Devices page", lambda: visible_named(win, "Remove", {pyatspi.ROLE_PUSH_BUTTON}), 10)
    keys.press("Escape")
    wait("Escape to leave the Devices page",
         lambda: not visible_named(win, "Remove", {pyatspi.ROLE_PUSH_BUTTON}), 10)
    log("escape: left the Devices page")
    # On each root page, nothing: the window stays and the client runs.
    for name in ("Connect", "Locations", "Store", "Me"):
        button = wait("the %s page" % name, lambda: tab(win, name))
        press(button)
        wait("the %s page shown" % name,
             lambda: button.getState().contains(pyatspi.STATE_SELECTED), 20)
        keys.press("Escape")
        if not keys.alive_and_shown():
            sys.exit("Escape on the %s page hid the window or ended the client" % name)
        if not button.getState().contains(pyatspi.STATE_SELECTED):
            sys.exit("Escape on the %s page left it" % name)
    log("escape: each root page stays, the window shown")
    # In the search field.
    press(wait("the lines page", lambda: tab(win, "Locations")))
    field = wait("the search field", lambda: find_all(
        win, lambda n: n.getRole() in FIELD_ROLES and n.getState().contains(pyatspi.STATE_SHOWING)),
        20)[0]
    field.queryComponent().grabFocus()
    wait("the search field focused", lambda: field.getState().contains(pyatspi.STATE_FOCUSED), 10)
    keys.type("Hong")
    keys.press("Escape")
    if not keys.alive_and_shown():
        sys.exit("Escape in the search field hid the window or ended the client")
    log("escape: the search field keeps the window")
    # A 700 px window: the sidebar's panel opens over the page and Escape closes it.
    keys.resize(700, 760)
    expand = wait("the sidebar's Expand button", lambda: tab(win, "Expand"), 20)
    before = len(find_all(win, lambda n: n.name == "Store" and n.getRole() in buttons))
    press(expand)
    wait("the sidebar's panel", lambda: len(find_all(
        win, lambda n: n.name == "Store" and n.getRole() in buttons)) > before, 10)
    keys.press("Escape")
    wait("Escape to close the panel", lambda: len(find_all(
        win, lambda n: n.name == "Store" and n.getRole() in buttons)) == before, 10)
    if not keys.alive_and_shown():
        sys.exit("Escape on the sidebar's panel hid the window")
    keys.resize(1280, 880)
    log("escape: closed the 700 px sidebar panel")


def buy_and_sign_out(win, buttons):
    def button(name, seconds=30):
        return wait("the %r button" % name, lambda: visible_named(win, name, buttons), seconds)

    def starting(prefix, seconds=30):
        return wait("a button named %r…" % prefix, lambda: find_all(
            win, lambda n: n.getRole() in buttons and heard(n.name).startswith(prefix)),
            seconds)[0]

    press(wait("the lines page", lambda: tab(win, "Locations")))
    # The search typed earlier filters the list: emptied, every line shows.
    for field in find_all(win, lambda n: n.getRole() in FIELD_ROLES):
        type_into(field, "")
    line = starting("Tokyo")
    picked = line.name  # read first: the object may stand for another node once pressed
    press(line)
    press(tab(win, "Connect"))
    wait("the line card to show Tokyo", lambda: find_all(
        win, lambda n: n.name.startswith("Current line") and "Tokyo" in n.name), 20)
    log("picked the line %r" % picked)

    press(tab(win, "Store"))
    press(button("Renew"))
    press(button("Confirm renewal"))
    # No browser runs here: the page's own Pay form is submitted on loopback instead.
    link = wait("the payment link", lambda: [
        m.group(0) for n in find_all(win, lambda n: "/pay/" in (n.name or ""))
        for m in [re.search(r"http://127\.0\.0\.1:\d+/pay/\d+", n.name)] if m], 30)[0]
    subprocess.run(["curl", "-s", "-o", "/dev/null", "-X", "POST", link + "/pay"], check=True)
    press(button("Done", 60))
    log("bought a plan: Renew, Confirm renewal, paid on %s, Done" % link)

    press(tab(win, "Me"))
    press(starting("Sign out"))
    button("Sign in")
    log("signed out from the Me page")


if __name__ == "__main__":
    main()
