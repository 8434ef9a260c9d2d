#!/usr/bin/python3
"""Prints an application's accessible tree as assistive tools read it over AT-SPI: one line
per object (role, name, states that matter), indented by depth. Objects outside their window
(the pages of a tab strip that are not shown) are left out. Buttons, check boxes, links and
text fields without a name are listed at the end; the exit status is 1 when there are any.

    tools/a11y/dump.py [APPLICATION-NAME]

Runs on the session bus of the application (DBUS_SESSION_BUS_ADDRESS); without a name, every
application on the bus is dumped.
"""
import sys

import pyatspi

NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_LINK,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_PAGE_TAB,
}
SHOWN_STATES = [
    (pyatspi.STATE_FOCUSED, "focused"),
    (pyatspi.STATE_CHECKED, "checked"),
    (pyatspi.STATE_SELECTED, "selected"),
]


def extents(node):
    try:
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None


def outside(ext, bounds):
    if ext is None or bounds is None or ext.width <= 0 or ext.height <= 0:
        return False
    return (ext.x >= bounds.x + bounds.width or ext.y >= bounds.y + bounds.height
            or ext.x + ext.width <= bounds.x or ext.y + ext.height <= bounds.y)


def describe(node):
    parts = [node.getRoleName(), repr(node.name or "")]
    states = node.getState()
    parts += [name for state, name in SHOWN_STATES if states.contains(state)]
    if node.getRole() in NAMED_ROLES and not states.contains(pyatspi.STATE_ENABLED):
        parts.append("disabled")
    ext = extents(node)
    if ext is not None:
        parts.append("@%d,%d %dx%d" % (ext.x, ext.y, ext.width, ext.height))
    return " ".join(parts)


def walk(node, depth, unnamed, path, write=print, bounds=None):
    """Writes `node`'s subtree; adds the paths of its unnamed controls to `unnamed`. Windows
    (frames, dialogs) bound what is shown below them."""
    if node is None or outside(extents(node), bounds):
        return
    if node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
        bounds = extents(node)
    write("  " * depth + describe(node))
    here = path + [node.getRoleName()]
    if node.getRole() in NAMED_ROLES and not (node.name or "").strip():
        unnamed.append(" > ".join(here))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, unnamed, here, write, bounds)


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else None
    desktop = pyatspi.Registry.getDesktop(0)
    unnamed, found = [], False
    for app in desktop:
        if app is None or (wanted and app.name != wanted):
            continue
        found = True
        walk(app, 0, unnamed, [])
    if wanted and not found:
        print("no application named %r on the bus" % wanted, file=sys.stderr)
        return 2
    for path in unnamed:
        print("unnamed: " + path)
    return 1 if unnamed else 0


if __name__ == "__main__":
    sys.exit(main())
