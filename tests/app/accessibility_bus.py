"""What a screen reader gets from the program, read through the desktop's
accessibility bus (AT-SPI) while the keys drive it, as a blind user's would.

Run by accessibility_bus.sh inside a session bus and an X display of its
own; the argument is the program file. Every wait is for the condition it
names; the deadline only ends a run that has already failed.
"""

import os
import subprocess
import sys
import time

import dbus
import pyatspi
from gi.repository import GLib

DEADLINE_SECONDS = 60
MENU = ["Install", "Uninstall", "Run Demos", "Explore CD", "Install DirectX", "Exit"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, what):
    """Lets the bus's events in until condition() holds."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        pump()
        try:
            value = condition()
        except Exception:  # an object that went away while being read
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("waited in vain for " + what)
        GLib.MainContext.default().iteration(False)
        time.sleep(0.01)


def states(accessible):
    return set(accessible.getState().getStates())


def children(accessible):
    return [c for c in (accessible.getChildAtIndex(i) for i in range(accessible.childCount)) if c]


def walk(accessible):
    yield accessible
    for child in children(accessible):
        yield from walk(child)


def describe(accessible, depth=0):
    """The tree as a screen reader finds it, one object a line."""
    shown = sorted(pyatspi.stateToString(s) for s in states(accessible)
                   if s in (pyatspi.STATE_SHOWING, pyatspi.STATE_FOCUSED, pyatspi.STATE_IS_DEFAULT))
    line = "%s%s %r" % ("  " * depth, accessible.getRoleName(), accessible.name)
    if accessible.description:
        line += " description=%r" % accessible.description
    if shown:
        line += " [" + ", ".join(shown) + "]"
    lines = [line]
    for child in children(accessible):
        lines.extend(describe(child, depth + 1))
    return lines


class Program:
    def __init__(self, path):
        # As a screen reader does: the desktop's accessibility is switched on
        # before the program starts, and Qt's bridge follows it.
        bus = dbus.SessionBus()
        status = dbus.Interface(bus.get_object("org.a11y.Bus", "/org/a11y/bus"),
                                "org.freedesktop.DBus.Properties")
        status.Set("org.a11y.Status", "IsEnabled", True)
        status.Set("org.a11y.Status", "ScreenReaderEnabled", True)
        self.focus = []  # (role, name) of each object that took the focus
        self.focus_windows = []  # and the name of its window
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")
        self.process = subprocess.Popen([path])
        self.app = wait_for(self._application, "the program on the bus")

    def _on_focus(self, event):
        if event.detail1 == 1 and event.source:
            self.focus.append((event.source.getRoleName(), event.source.name))
            self.focus_windows.append(top_level_name(event.source))

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.description == self.process.args[0] or app.name == "setup":
                return app
        return None

    def window(self, name, role=None):
        """The showing top-level window of this name, once there is one."""
        def find():
            for w in children(self.app):
                if w.name == name and pyatspi.STATE_SHOWING in states(w) and (
                        role is None or w.getRoleName() == role):
                    return w
            return None
        return wait_for(find, "a window named %r" % name)

    def open(self, name):
        """The window of this name once it has the keys: something in it has
        taken the focus, so a key pressed now goes to it."""
        window = self.window(name)
        wait_for(lambda: self.focus_windows and self.focus_windows[-1] == name,
                 "the keys in %r (focus events: %s)" % (name, self.focus[-4:]))
        return window

    def gone(self, name):
        wait_for(lambda: all(w.name != name or pyatspi.STATE_SHOWING not in states(w)
                             for w in children(self.app)),
                 "the window %r to go" % name)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "0", *keys], check=True)

    def last_focus(self):
        return self.focus[-1] if self.focus else None

    def wait_focus(self, name, role="push button"):
        wait_for(lambda: self.last_focus() == (role, name),
                 "the focus on %s %r (focus events: %s)" % (role, name, self.focus[-6:]))

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(30)


def top_level_name(accessible):
    try:
        while accessible.parent and accessible.parent.getRoleName() != "application":
            accessible = accessible.parent
        return accessible.name
    except Exception:  # gone while being read
        return None


def find(root, role, name=None):
    for a in walk(root):
        if a.getRoleName() == role and (name is None or a.name == name):
            return a
    return None


def labelled_by(accessible):
    return [r.getTarget(i).name for r in accessible.getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for i in range(r.getNTargets())]


def menu_names_and_arrow_focus(program):
    frame = program.window("Velmora Install")
    wait_for(lambda: frame.childCount == 6, "the six commands once the menu shows")
    buttons = children(frame)
    check([b.name for b in buttons] == MENU, "the menu's buttons: %s" % [b.name for b in buttons])
    check(all(b.getRoleName() == "push button" for b in buttons), "the commands are push buttons")
    check(all(b.queryAction().getName(0) == "Press" for b in buttons), "a command can be pressed")
    # The window has the keys without a click, and the lit command is named last.
    program.wait_focus("Install")
    for key, name in [("Down", "Uninstall"), ("Down", "Run Demos"), ("Up", "Uninstall"),
                      ("End", "Exit"), ("Home", "Install")]:
        program.keys(key)
        program.wait_focus(name)


def message_box_text_and_focus_after_it(program):
    # Uninstall with nothing installed: a box that says so.
    program.keys("Down")
    program.wait_focus("Uninstall")
    program.keys("Return")
    box = program.open("Error")
    print("The box, as the bus shows it:\n  " + "\n  ".join(describe(box)))
    text = "No installation detected!"
    check(box.description == text, "the box's description: %r" % box.description)
    labels = [a for a in walk(box) if a.getRoleName() == "label"
              and pyatspi.STATE_SHOWING in states(a)]
    check(any(a.name == text for a in labels),
          "a showing label with the box's text: %s" % [a.name for a in labels])
    program.wait_focus("OK")
    since = len(program.focus)
    program.keys("Return")
    program.gone("Error")
    program.wait_focus("Uninstall")
    # The next key's event follows with nothing in between: the window did
    # not take the focus back from the lit command.
    program.keys("Down")
    program.wait_focus("Run Demos")
    after = program.focus[since:]
    print("Focus events after the box closed: %s" % after)
    at = after.index(("push button", "Uninstall"))
    check(after[at + 1:] == [("push button", "Run Demos")],
          "nothing took the focus after the lit command: %s" % after)
    program.keys("Up")
    program.wait_focus("Uninstall")


def wizard_page_and_find_directory(program):
    program.keys("Home")
    program.wait_focus("Install")
    program.keys("Return")
    wizard = program.open("Destination Directory")
    print("The wizard's page, as the bus shows it:\n  " + "\n  ".join(describe(wizard)))
    for caption in ["Space Required :", "Space Available :"]:
        figure = next((a for a in walk(wizard) if caption in labelled_by(a)), None)
        check(figure is not None and figure.name.replace(",", "").isdigit(),
              "a figure labelled %r: %r" % (caption, figure and figure.name))
    # One default button, the one Return presses: the focused push button
    # (Change Directory, the page's first control) as on the system.
    defaults = [a.name for a in walk(wizard) if a.getRoleName() == "push button"
                and {pyatspi.STATE_IS_DEFAULT, pyatspi.STATE_SHOWING} <= states(a)]
    check(defaults == ["Change Directory..."], "the default buttons: %s" % defaults)
    check(find(wizard, "push button", "Next >") is not None, "the wizard's Next button")
    change = find(wizard, "push button", "Change Directory...")
    check(change is not None, "the page's Change Directory button")

    program.keys("alt+c")
    chooser = program.open("Choose Directory")
    program.keys("alt+b")
    finder = program.open("Find Directory")
    tree = wait_for(lambda: find(finder, "tree") or find(finder, "tree table"),
                    "Find Directory's tree")
    check(tree.name == "Choose a directory", "the tree's name: %r" % tree.name)
    drives = [a.name for a in walk(tree) if a.getRoleName() in ("tree item", "table cell")]
    check(any(name.startswith("Local Disk") and "(C:)" in name for name in drives),
          "drive C: is named with its kind: %s" % drives)
    program.keys("Escape")
    program.gone("Find Directory")
    program.keys("Escape")
    program.gone("Choose Directory")
    del chooser
    program.keys("Escape")
    program.gone("Destination Directory")
    program.wait_focus("Install")


def box_saying(program, caption, says, what, since):
    """The box of this caption whose text says(), once it shows and has
    the keys (its OK took the focus after focus event `since`); a screen
    reader reads its text as its description and its showing label."""
    def find():
        for w in children(program.app):
            if (w.name == caption and pyatspi.STATE_SHOWING in states(w)
                    and says(w.description)):
                return w
        return None
    box = wait_for(find, "a box %r with %s" % (caption, what))
    wait_for(lambda: ("push button", "OK") in program.focus[since:],
             "the keys in the box %r (focus events: %s)" % (caption, program.focus[since:]))
    labels = [a.name for a in walk(box) if a.getRoleName() == "label"
              and pyatspi.STATE_SHOWING in states(a)]
    check(box.description in labels,
          "the %r box shows its text as a label: %r, %s" % (caption, box.description, labels))
    return box


def kept_files_are_named(program):
    # Installed by the keys alone: Next, then Finish on the folder page.
    program.keys("Home")
    program.wait_focus("Install")
    program.keys("Return")
    program.open("Destination Directory")
    program.keys("alt+n")
    program.open("Start Menu Folder")
    since = len(program.focus)
    program.keys("Return")
    box_saying(program, "Message", lambda text: text == "Velmora is now installed.",
               "the installation's end", since)
    program.keys("Return")
    program.gone("Message")
    program.wait_focus("Install")

    # A file of the user's in the installation stays, and the box names it.
    drive_c = os.path.join(os.environ["XDG_DATA_HOME"], "velmora-install", "drive_c")
    with open(os.path.join(drive_c, "Velmora", "bin", "my notes.txt"), "w") as mine:
        mine.write("mine\n")
    program.keys("Down")
    program.wait_focus("Uninstall")
    program.keys("Return")
    program.open("Uninstall?")
    since = len(program.focus)
    program.keys("alt+y")
    kept = box_saying(program, "Message", lambda text: "did not delete" in text, "what was kept",
                      since)
    check("C:\\Velmora\\bin\\my notes.txt" in kept.description,
          "the kept file is named: %r" % kept.description)
    since = len(program.focus)
    program.keys("Return")
    box_saying(program, "Message", lambda text: text == "Velmora is now Uninstalled!",
               "the removal's end", since)
    program.keys("Return")
    program.gone("Message")
    program.wait_focus("Uninstall")


def main():
    program = Program(sys.argv[1])
    try:
        for scenario in [menu_names_and_arrow_focus, message_box_text_and_focus_after_it,
                         wizard_page_and_find_directory, kept_files_are_named]:
            print("==", scenario.__name__.replace("_", " "))
            scenario(program)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        program.end()
    window_manager = os.environ.get("VELMORA_BUS_TEST_WM", "no window manager")
    print("Passed, with %s." % window_manager)
    return 0


if __name__ == "__main__":
    sys.exit(main())
