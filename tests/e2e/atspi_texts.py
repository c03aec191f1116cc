#!/usr/bin/python3
"""Prints what assistive technology learns of the viewer over the accessibility bus.

    atspi_texts.py [SECONDS]

Finds the application "bildquelle" on the AT-SPI bus (waiting up to SECONDS, default 10)
and prints one line for each of its top-level windows, "window ROLE NAME", and one for
each label inside them, "label NAME", in tree order. Exits 1 when the application does
not show up.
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


def labels(node, out):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if child.get_role() == Atspi.Role.LABEL:
            out.append(child.get_name())
        labels(child, out)


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    app = find_application(seconds)
    if app is None:
        print("the application bildquelle is not on the accessibility bus", file=sys.stderr)
        return 1
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        print("window", window.get_role_name(), window.get_name())
        found = []
        labels(window, found)
        for name in found:
            print("label", name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
