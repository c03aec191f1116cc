#!/usr/bin/python3
"""Prints what assistive technology learns of the viewer over the accessibility bus.

    atspi_texts.py [SECONDS] [--controls]

Finds the application "bildquelle" on the AT-SPI bus (waiting up to SECONDS, default 10)
and prints one line for each of its top-level windows, "window ROLE NAME", and one for
each label shown inside them, "label NAME", in tree order; a label with a description
is followed by "description TEXT", its lines joined by " | ". With --controls, combo
boxes, spin buttons and check boxes shown are printed too, "ROLE NAME". Hidden widgets
are left out. Exits 1 when the application does not show up.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "bildquelle":
                return app
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)


CONTROL_ROLES = (Atspi.Role.COMBO_BOX, Atspi.Role.SPIN_BUTTON, Atspi.Role.CHECK_BOX)


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.VISIBLE)


def labels(node, out, controls):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None or not shown(child):
            continue
        role = child.get_role()
        if role == Atspi.Role.LABEL:
            out.append("label " + child.get_name())
            description = child.get_description()
            if description:
                out.append("description " + " | ".join(description.split("\n")))
        elif controls and role in CONTROL_ROLES:
            out.append(child.get_role_name() + " " + child.get_name())
        labels(child, out, controls)


def main():
    args = [a for a in sys.argv[1:] if a != "--controls"]
    controls = "--controls" in sys.argv[1:]
    seconds = float(args[0]) if args else 10.0
    app = find_application(seconds)
    if app is None:
        print("the application bildquelle is not on the accessibility bus", file=sys.stderr)
        return 1
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        print("window", window.get_role_name(), window.get_name())
        found = []
        labels(window, found, controls)
        for line in found:
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
