"""Reads the program's windows as a screen reader does, through AT-SPI only, and drives it by
keys (xdotool): every shown focusable control named, no two of one window with one name; then a
whole download read as it goes. Run by tests/a11y/a11y.sh under Xvfb and a private D-Bus.

  atspi_read.py walk APP [WINDOW-TITLE...]   names in the windows of APP (a dump with -v)
  atspi_read.py download APP FILE            the keys-only download, read through AT-SPI
  atspi_read.py station APP                  the station's window and its slots' editor
"""
import subprocess
import sys
import time

import pyatspi

VERBOSE = "-v" in sys.argv
ARGS = [a for a in sys.argv[1:] if a != "-v"]
# Controls a user moves to and acts on; a label or a panel is read, not focused.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK, pyatspi.ROLE_DOCUMENT_FRAME, pyatspi.ROLE_HTML_CONTAINER,
    pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_MENU_ITEM,
}


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


APP = []  # the application read, once found: a failure's message says what it showed


def situation():
    """The windows and the focus, for a failure's message."""
    try:
        a = APP[0]
        return " (windows %s; focus on %s)" % ([w.name for w in windows(a)], spoken(focused(a)) if focused(a) else None)
    except Exception:
        return ""


def wait_for(what, test, seconds=60.0):
    """Polls the accessibility tree (the events of another process) until TEST holds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = test()
        except Exception:  # an object that went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail("waited %.0f s for %s%s" % (seconds, what, situation()))


def app(name):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == name:
                APP[:] = [a]
                return a
        return None
    return wait_for("the application " + name + " on the accessibility bus", find)


def showing(node):
    s = node.getState()
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def nodes(node, depth=0):
    """The node and its shown descendants (depth first), with their depth."""
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and showing(child):
            yield from nodes(child, depth + 1)


def windows(application):
    return [application.getChildAtIndex(i) for i in range(application.childCount)
            if application.getChildAtIndex(i) is not None and showing(application.getChildAtIndex(i))]


def window(application, title, seconds=30.0):
    return wait_for("the window '%s'" % title,
                    lambda: next((w for w in windows(application) if w.name == title), None), seconds)


def controls(win):
    """The shown focusable controls; a combo box's own list and edit line belong to it."""
    found = []
    for node, depth in nodes(win):
        if VERBOSE:
            print("  " * depth + "%s '%s' <%s> [%s]" % (node.getRoleName(), node.name, label_of(node), node.description.replace("\n", " ")[:60]))
        if node.getRole() not in CONTROLS or not node.getState().contains(pyatspi.STATE_FOCUSABLE):
            continue
        parent = node.parent
        if parent is not None and parent.getRole() == pyatspi.ROLE_COMBO_BOX:
            continue
        found.append(node)
    return found


def label_of(node):
    """The label a control is labelled by, as a screen reader reads it; None when there is none."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name.strip().rstrip(":")
    return None


def spoken(node):
    """What a screen reader calls a control: a combo box by its label (its name is its current
    item), any other by its name, else by its label."""
    if node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return label_of(node) or ""
    return node.name.strip() or label_of(node) or ""


def check_names(win):
    """Each focusable control has a name, and no two share one. Returns the problems."""
    problems, names = [], {}
    for c in controls(win):
        if not spoken(c):
            problems.append("%s: a %s without a name" % (win.name, c.getRoleName()))
        else:
            names.setdefault(spoken(c), []).append(c.getRoleName())
    problems += ["%s: %d controls named '%s'" % (win.name, len(v), k) for k, v in names.items() if len(v) > 1]
    return problems


def keys(*which):
    subprocess.run(["xdotool", "key", "--delay", "60", *which], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def focused(application):
    for win in windows(application):
        for node, _ in nodes(win):
            if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRole() in CONTROLS:
                return node
    return None


def named(win, role, start):
    return next((n for n, _ in nodes(win) if n.getRole() == role and n.name.startswith(start)), None)


def walk(name, titles):
    application = app(name)
    problems = []
    for title in titles or [w.name for w in windows(application)]:
        win = window(application, title)
        n = len(controls(win))
        problems += check_names(win)
        print("%s: %d focusable controls" % (title, n), flush=True)
    for p in problems:
        print("UNNAMED OR SHARED: " + p)
    sys.exit(1 if problems else 0)


def page(application, main, number):
    """Waits for the wizard's page (its title is the window's description) and checks it."""
    wait_for("page %d" % number, lambda: main.description.startswith("Step %d of 6" % (number + 1)))
    problems = check_names(main)
    if problems:
        fail("; ".join(problems))
    print("page %d: %s; focus on '%s'" % (number, main.description, getattr(focused(application), "name", None)), flush=True)


def download(name, file_name):
    application = app(name)
    main = window(application, "Quorvex ZX917 Download Program Ver.02.01")
    title = main.name
    page(application, main, 0)
    keys("F1")  # the help, read and closed by keys
    helper = wait_for("the help window", lambda: next((w for w in windows(application) if w.name == "Help" or w.name.endswith(" Help")), None))
    problems = check_names(helper)
    if problems:
        fail("; ".join(problems))
    print("help '%s': every control named" % helper.name, flush=True)
    keys("Escape")
    wait_for("the help closed and the focus back", lambda: len(windows(application)) == 1 and focused(application) is not None)
    keys("alt+n")
    page(application, main, 1)
    boxes = [spoken(n) for n, _ in nodes(main) if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    if boxes != ["Comm Port", "Baud Rate", "Data Length", "Stop Bits", "Parity", "Xcontrol", "Terminator"]:
        fail("the settings page's boxes read as %s" % boxes)
    print("boxes: " + ", ".join(boxes), flush=True)
    keys("alt+n")
    page(application, main, 2)
    current = wait_for("the current revision", lambda: named(main, pyatspi.ROLE_LABEL, "Current Firmware: A."))
    print("read: " + current.name, flush=True)
    keys("space")  # the focus is on the file button
    chooser = wait_for("the file chooser", lambda: next((w for w in windows(application) if w.name != title), None))
    problems = check_names(chooser)
    if problems:
        fail("; ".join(problems))
    print("chooser '%s': every control named; focus on '%s'" % (chooser.name, spoken(focused(application))), flush=True)
    for _ in range(10):  # Tab, listening, to the name box
        if spoken(focused(application) or chooser) == "File Name":
            break
        keys("Tab")
        time.sleep(0.2)
    else:
        fail("Tab never reached the name box")
    typed(file_name)
    keys("Return")  # the name is checked: its revision shows
    rev = wait_for("the file's revision in the chooser", lambda: named(chooser, pyatspi.ROLE_LABEL, "New: A.02.00"))
    print("read: " + rev.name, flush=True)
    keys("alt+o")
    wait_for("the chooser closed", lambda: all(w.name == title for w in windows(application)))
    chosen = wait_for("the chosen file's revision and name",
                      lambda: named(main, pyatspi.ROLE_LABEL, "New Firmware: A.02.00 (" + file_name.upper() + ")"))
    print("read: " + chosen.name, flush=True)
    keys("alt+n")
    page(application, main, 3)
    keys("alt+e")
    box = wait_for("the question before the download", lambda: next((w for w in windows(application) if w.name != title), None))
    question = focused(application)
    if question is None or "OK to start the download?" not in question.description:
        fail("the question's focused button does not carry its text: %r" % (question and question.description))
    print("asked: %s (focus on '%s')" % (question.description, question.name), flush=True)
    keys("Return")
    page(application, main, 4)
    bar = wait_for("the progress bar", lambda: named(main, pyatspi.ROLE_PROGRESS_BAR, "Progress"))
    values, end = [], time.monotonic() + 600
    while time.monotonic() < end and not main.description.startswith("Step 6"):
        try:
            v = bar.queryValue().currentValue
            if not values or v != values[-1]:
                values.append(v)
        except Exception:
            pass
        time.sleep(0.2)
    if len(values) < 3 or values != sorted(values):
        fail("the progress read as %s" % values)
    print("progress read rising: %s" % values[:3] + " ... " + str(values[-1]), flush=True)
    page(application, main, 5)
    done = focused(application)
    if done is None or "Download successfully completed." not in done.description:
        fail("the completion is not said by the focused control: %r" % (done and done.description))
    print("said: " + done.description, flush=True)
    keys("Return")  # Confirm, then OK to the last word
    wait_for("the last word", lambda: len(windows(application)) > 1)
    keys("Return")
    print("OK", flush=True)


def station(name):
    """The station's window and its slots' editor: every control named; a tile read."""
    application = app(name)
    main = window(application, "ZX917 Download Station")
    problems = check_names(main)
    tiles = [n.name for n, _ in nodes(main) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and ": " in n.name]
    print("station: %d focusable controls; tiles %s" % (len(controls(main)), tiles), flush=True)
    keys("alt+l")
    editor = wait_for("the slots' editor", lambda: next((w for w in windows(application) if w.name == "Slots"), None))
    problems += check_names(editor)
    print("slots editor: %d focusable controls" % len(controls(editor)), flush=True)
    keys("Escape")
    wait_for("the editor closed", lambda: len(windows(application)) == 1)
    if problems:
        fail("; ".join(problems))
    if not tiles:
        fail("no tile says its slot's state")
    print("OK", flush=True)


if __name__ == "__main__":
    if len(ARGS) >= 2 and ARGS[0] == "walk":
        walk(ARGS[1], ARGS[2:])
    elif len(ARGS) == 2 and ARGS[0] == "station":
        station(ARGS[1])
    elif len(ARGS) == 3 and ARGS[0] == "download":
        download(ARGS[1], ARGS[2])
    else:
        print(__doc__)
        sys.exit(2)
