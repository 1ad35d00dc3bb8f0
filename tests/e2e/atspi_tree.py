#!/usr/bin/env python3
"""Prints one application's accessible tree, as a screen reader reaches it
through AT-SPI, as JSON: each object's role, name, text and selected ranges
(where it has text), states, actions and children. Usage: atspi_tree.py PID,
or atspi_tree.py PID --press ROLE NAME to do the first action of the first
showing object of that role and name, as a screen reader's user does, and
print whether it was done. Run with the session's environment (its bus and
display); prints null while no application of that process is registered."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Bounds, so that a page's deep tree or a loop of references cannot keep
# the walk going.
MAX_DEPTH = 40
MAX_NODES = 3000
STATES = ("showing", "visible", "focused", "focusable", "sensitive", "enabled", "editable")


def text_of(obj):
    try:
        text = obj.get_text_iface()
        if text is None:
            return None
        return text.get_text(0, text.get_character_count())
    except Exception:  # noqa: BLE001 - an object may go while it is read
        return None


def selections_of(obj):
    """The selected ranges of an object's own text, as [start, end]."""
    try:
        text = obj.get_text_iface()
        if text is None:
            return []
        ranges = (text.get_selection(i) for i in range(text.get_n_selections()))
        return [[r.start_offset, r.end_offset] for r in ranges]
    except Exception:  # noqa: BLE001
        return []


def states_of(obj):
    try:
        states = obj.get_state_set()
    except Exception:  # noqa: BLE001
        return []
    return [s for s in STATES if states.contains(getattr(Atspi.StateType, s.upper()))]


def actions_of(obj):
    try:
        action = obj.get_action_iface()
        if action is None:
            return []
        return [action.get_action_name(i) for i in range(action.get_n_actions())]
    except Exception:  # noqa: BLE001
        return []


# Roles that at-spi2-core renamed: the name 2.46 (Debian 12) prints for
# each name a later release prints (2.56, Debian 13: "button").
RENAMED_ROLES = {"button": "push button"}


def role_of(obj):
    """The role's name, the same on every release."""
    name = obj.get_role_name()
    return RENAMED_ROLES.get(name, name)


def node(obj, depth, budget):
    budget[0] -= 1
    try:
        role, name = role_of(obj), obj.get_name()
        count = obj.get_child_count()
    except Exception as e:  # noqa: BLE001
        return {"role": "?", "name": "", "error": str(e), "children": []}
    out = {"role": role, "name": name, "states": states_of(obj), "children": []}
    text = text_of(obj)
    if text is not None:
        out["text"] = text
        selected = selections_of(obj)
        if selected:
            out["selected"] = selected
    actions = actions_of(obj)
    if actions:
        out["actions"] = actions
    if depth >= MAX_DEPTH:
        return out
    for i in range(count):
        if budget[0] <= 0:
            break
        try:
            child = obj.get_child_at_index(i)
        except Exception:  # noqa: BLE001
            continue
        if child is not None:
            out["children"].append(node(child, depth + 1, budget))
    return out


def press(obj, role, name, depth=0, budget=None):
    """Does the first action of the first showing object of that role and
    name under obj; True once done."""
    budget = budget if budget is not None else [MAX_NODES]
    budget[0] -= 1
    try:
        if role_of(obj) == role and obj.get_name() == name and "showing" in states_of(obj):
            return obj.get_action_iface().do_action(0)
        count = obj.get_child_count()
    except Exception:  # noqa: BLE001
        return False
    for i in range(count if depth < MAX_DEPTH else 0):
        if budget[0] <= 0:
            return False
        try:
            child = obj.get_child_at_index(i)
        except Exception:  # noqa: BLE001
            continue
        if child is not None and press(child, role, name, depth + 1, budget):
            return True
    return False


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # noqa: BLE001 - an application that went away
            continue
    return None


def main():
    pid = int(sys.argv[1])
    Atspi.init()
    app = application(pid)
    if len(sys.argv) == 5 and sys.argv[2] == "--press":
        print(json.dumps(app is not None and press(app, sys.argv[3], sys.argv[4])))
    else:
        print(json.dumps(node(app, 0, [MAX_NODES]) if app is not None else None, ensure_ascii=False))


if __name__ == "__main__":
    main()
