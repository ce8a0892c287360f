#!/usr/bin/python3
# Run from the worktree after building build/test:  /usr/bin/python3 tests/accessibility/atspi_walk.py [--out FILE]
# Needs Xvfb, dbus-run-session, at-spi2-core and python3-pyatspi; exits 1 when it finds a fault.
"""Walks the application as a screen-reader user meets it, over Qt's AT-SPI bridge.

Starts its own X server, session bus and accessibility bus, the local service with its demo
account and the application against it; signs in, opens each main screen through the
accessibility interface's actions (and the keyboard where a person types), dumps each tree,
presses Tab 40 times and reports every fault class a screen reader user would meet."""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("PELARVINDE_BUILD", os.path.join(ROOT, "build", "test"))
WIDTH, HEIGHT = 1600, 1000
TAB_PRESSES = 40


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_display():
    for n in range(70, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise SystemExit("no free X display")


def outer(args):
    """Starts the X server, then runs this program again inside a session bus of its own."""
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                break
            time.sleep(0.1)
        env = dict(os.environ, DISPLAY=":%d" % display, ATSPI_WALK_INNER="1")
        for name in ("QT_QUICK_BACKEND", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        return subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + args,
                               env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


class Faults:
    def __init__(self):
        self.by_screen = {}

    def add(self, screen, kind, text):
        self.by_screen.setdefault(screen, []).append("%s: %s" % (kind, text))


class Walk:
    def __init__(self, args):
        self.args = args
        self.faults = Faults()
        self.lines = []
        self.procs = []
        self.home = tempfile.mkdtemp(prefix="atspi-walk-")

    def say(self, text=""):
        print(text, flush=True)
        self.lines.append(text)

    # -- the programs --------------------------------------------------------------------
    def start_service(self):
        port = free_port()
        data = os.path.join(self.home, "service")
        os.makedirs(data)
        env = dict(os.environ, PELARVINDE_TEST_PASSWORD_ROUNDS="1000", QT_QPA_PLATFORM="offscreen")
        log = open(os.path.join(self.home, "service.log"), "w")
        self.procs.append(subprocess.Popen([os.path.join(BUILD, "pelarvinde-localservice"), "--port", str(port),
                                            "--data", data, "--seed-demo"], stdout=log, stderr=log, env=env))
        account = os.path.join(data, "demo-account.txt")
        for _ in range(300):
            if os.path.exists(account) and len(open(account).read().split("\n")) >= 2:
                try:
                    socket.create_connection(("127.0.0.1", port), 1).close()
                    break
                except OSError:
                    pass
            time.sleep(0.1)
        lines = open(account).read().split("\n")
        self.base = "http://127.0.0.1:%d" % port
        self.email, self.password = lines[0].strip(), lines[1].strip()

    def start_app(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"), LC_ALL="C.UTF-8",
                   QT_LOGGING_RULES="qt.qpa.*=false")
        env.pop("QT_QUICK_BACKEND", None)
        log = open(os.path.join(self.home, "app.log"), "w")
        self.app_proc = subprocess.Popen([os.path.join(BUILD, "tests", "pelarvinde-atspi-host"), self.base,
                                          "%dx%d" % (WIDTH, HEIGHT)], stdout=log, stderr=log, env=env)
        self.procs.append(self.app_proc)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        for log in ("app.log", "service.log"):
            if os.path.exists(os.path.join(self.home, log)):
                shutil.copy(os.path.join(self.home, log), os.path.join(tempfile.gettempdir(), "atspi-walk-" + log))
        shutil.rmtree(self.home, ignore_errors=True)

    def run(self):
        try:
            self.start_service()
            self.start_app()
            import pyatspi
            self.pyatspi = pyatspi
            self.app = self.wait_for(self.find_app, 60, "the application on the accessibility bus")
            return self.walk()
        finally:
            self.stop()

    def wait_for(self, what, seconds, told):
        end = time.time() + seconds
        while time.time() < end:
            found = what()
            if found:
                return found
            time.sleep(0.2)
        raise SystemExit("timed out waiting for " + told)

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.get_process_id() == self.app_proc.pid and child.childCount > 0:
                return child
        return None

    # -- reading the tree ----------------------------------------------------------------
    def info(self, obj):
        P = self.pyatspi
        try:
            states = obj.getState()
        except Exception:
            return None
        try:
            action = obj.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except Exception:
            actions = []
        try:
            e = obj.queryComponent().getExtents(P.DESKTOP_COORDS)
            extents = (e.x, e.y, e.width, e.height)
        except Exception:
            extents = None
        names = [P.stateToString(x) for x in states.getStates()]
        return {"obj": obj, "role": obj.getRoleName(), "name": obj.name or "", "states": set(names),
                "actions": actions, "extents": extents}

    def shown(self, root=None):
        """Every object of the window that is showing, with its depth and parent, in tree order."""
        out = []

        def visit(obj, depth, parent):
            item = self.info(obj)
            if item is None:
                return
            if depth >= 1 and "showing" not in item["states"]:
                return
            item["depth"], item["parent"] = depth, parent
            out.append(item)
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child is not None:
                    visit(child, depth + 1, item)

        visit(root or self.frame(), 0, None)
        return out

    def frame(self):
        for i in range(self.app.childCount):
            child = self.app.getChildAtIndex(i)
            if child is not None and child.getRoleName() == "frame":
                return child
        return self.app

    def find(self, name, roles=None, within=None):
        for item in self.shown(within):
            if item["name"] == name and (roles is None or item["role"] in roles):
                return item
        return None

    def find_by(self, test, within=None):
        for item in self.shown(within):
            if test(item):
                return item
        return None

    def press(self, name, roles=None, seconds=20):
        item = self.wait_for(lambda: self.find(name, roles), seconds, '"%s" to show' % name)
        self.act(item, "Press")
        return item

    def act(self, item, action):
        ac = item["obj"].queryAction()
        for i in range(ac.nActions):
            if ac.getName(i) == action:
                try:
                    ac.doAction(i)
                except Exception as e:  # the reply may come late while a heavy page opens
                    self.say("   (no answer to %s on %s: %s)" % (action, self.describe(item), str(e)[:60]))
                return True
        raise SystemExit('"%s" (%s) has no %s action' % (item["name"], item["role"], action))

    def key(self, keysym):
        self.pyatspi.Registry.generateKeyboardEvent(keysym, None, self.pyatspi.KEY_SYM)

    def type_text(self, text):
        self.pyatspi.Registry.generateKeyboardEvent(0, text, self.pyatspi.KEY_STRING)

    def focused(self):
        # Every focus scope on the way to the focused item tells it is focused too: the
        # deepest one is where the keyboard is.
        found = None
        for item in self.shown():
            if "focused" in item["states"] and item["role"] not in ("frame", "application"):
                found = item
        return found

    def settle(self, seconds=1.5):
        """Waits until the shown tree stops changing (animations, loads), at most 15 s."""
        last, end = None, time.time() + 15
        while time.time() < end:
            time.sleep(seconds / 3)
            now = [(i["role"], i["name"], i["extents"]) for i in self.shown()]
            if now == last:
                return
            last = now

    # -- the checks ------------------------------------------------------------------------
    CLICKABLE = {"push button", "toggle button", "list item", "menu item", "page tab", "link",
                 "radio button", "check box", "radio menu item", "check menu item"}
    CHOICES = {"page tab", "radio button", "radio menu item"}
    UNTITLED = {"globe", "more"}
    DUTCH = ["Versturen", "Tijdlijn", "Meer", "Sleutel handmatig invoeren"]

    def describe(self, item):
        return '%s "%s"' % (item["role"], item["name"])

    def check(self, screen, items, tab_stops, window):
        fault = lambda kind, text: self.faults.add(screen, kind, text)
        sheet = None
        for item in items:
            if item["depth"] == 2 and item["role"] in ("dialog", "alert", "window") and \
                    any(c["parent"] is item for c in items) and item["extents"] and item["extents"][2] > 0:
                sheet = item
        named_controls = {}
        for item in items:
            role, name, states, actions = item["role"], item["name"], item["states"], item["actions"]
            if role == "password text" and not name.strip():
                fault("password-unnamed", self.describe(item))
            if ("focusable" in states or "Press" in actions) and not name.strip() and role not in ("scroll bar",) \
                    and role not in ("label", "static", "text", "password text", "panel", "filler"):
                fault("unnamed", self.describe(item))
            if role in self.CLICKABLE and not ({"Press", "Toggle", "Click"} & set(actions)):
                fault("no-press", self.describe(item))
            for word in self.DUTCH:
                if re.search(r"\b%s\b" % re.escape(word), name):
                    fault("dutch", '%s (word "%s")' % (self.describe(item), word))
            if role == "image" and re.fullmatch(r"[A-Z]( ?[A-Z])", name.strip()):
                fault("letter-code", self.describe(item))
            if re.search(r":[a-z][a-z0-9_]+:", name):
                fault("raw-code", self.describe(item))
            parent = item["parent"]
            if parent is not None and name.strip() and parent["name"] == name and role not in ("heading",) \
                    and parent["role"] not in ("heading",) and role == parent["role"]:
                fault("read-twice", self.describe(item))
            if name.strip() and role in self.CLICKABLE | {"text", "password text", "combo box", "slider", "spin button"}:
                named_controls.setdefault((role, name), []).append(item)
            if sheet is not None and item["depth"] >= 2:
                at = item
                while at is not None and at is not sheet and at["depth"] > 2:
                    at = at["parent"]
                if at is not sheet and item["depth"] >= 3 and name.strip() and "notice" not in name.lower():
                    fault("behind-sheet", self.describe(item))
        # One name for different controls of one view; a row's own buttons are told apart by
        # the row they sit in.
        for (role, name), same in named_controls.items():
            by_context = {}
            for s in same:
                by_context.setdefault(id(self.context(s)), []).append(s)
            for group in by_context.values():
                if len(group) > 1 and len({g["extents"] for g in group}) > 1:
                    fault("same-name", '%s x%d' % (self.describe(group[0]), len(group)))
        # Three or more siblings at one rectangle: objects no one sees, stacked where they hide.
        by_place = {}
        for item in items:
            if item["extents"] and item["extents"][2] > 0 and item["parent"] is not None:
                by_place.setdefault((id(item["parent"]), item["extents"]), []).append(item)
        for same in by_place.values():
            if len(same) >= 3:
                fault("stacked", "%s and %d more at %s" % (self.describe(same[0]), len(same) - 1, same[0]["extents"]))
        # The globe and the more sheet show no titles; every other screen has its sections'.
        if screen not in self.UNTITLED and not any(i["role"] == "heading" for i in items):
            fault("no-heading", "no object of the heading role")
        # A choice of several, one chosen: the chosen one tells so.
        groups = {}
        for item in items:
            if item["role"] in self.CHOICES | {"check box"} and item["parent"] is not None:
                groups.setdefault(id(item["parent"]), []).append(item)
        for members in groups.values():
            if len(members) < 2:
                continue
            chosen = [m for m in members if {"checked", "selected"} & m["states"]]
            if members[0]["role"] in self.CHOICES and not chosen:
                fault("no-chosen-state", "none of %s tells it is chosen" % ", ".join(self.describe(m) for m in members))
            if all(m["role"] == "check box" for m in members) and len(members) >= 3 and len(chosen) == 1:
                fault("exclusive-as-check-boxes", ", ".join(self.describe(m) for m in members))
        wx, wy, ww, wh = window
        for stop in tab_stops:
            e = stop["extents"]
            if e and (e[1] + e[3] <= wy or e[1] >= wy + wh or e[0] + e[2] <= wx or e[0] >= wx + ww):
                fault("tab-outside", "%s at %s" % (self.describe(stop), e))

    def context(self, item):
        at = item["parent"]
        while at is not None and at["role"] not in ("list item", "table row", "tree item", "dialog", "alert"):
            at = at["parent"]
        return at

    def check_rows(self, screen, items):
        """The logbook's rows: Down from the list reaches a row that takes focus and selection
        and reads its buddies."""
        fault = lambda kind, text: self.faults.add(screen, kind, text)
        rows = [i for i in items if i["role"] == "list item" and i["parent"] and i["parent"]["role"] == "list"]
        if not rows:
            fault("rows-unreachable", "the logbook shows no row")
            return
        listed = rows[0]["parent"]
        listed["obj"].queryComponent().grabFocus()
        time.sleep(0.4)
        self.key(0xff54)  # Down
        time.sleep(0.6)
        row = self.focused()
        self.dump_lines.append("  down from the list: %s" % (self.describe(row) if row else "(nothing focused)"))
        if not row or row["role"] != "list item":
            fault("rows-unreachable", "Down from the list focuses %s" % (self.describe(row) if row else "nothing"))
            return
        if not {"focusable", "selectable"} <= row["states"] or not {"focused", "selected"} & row["states"]:
            fault("row-state", "%s states %s" % (self.describe(row), sorted(row["states"])))
        self.key(0xff09)
        time.sleep(0.4)
        button = self.focused()
        if not button or button["role"] != "push button" or self.context(button) is None:
            fault("row-buttons-unreachable", "Tab from a row focuses %s" % (self.describe(button) if button else "nothing"))
        for r in rows:
            children = [i for i in items if i["parent"] is r and i["role"] in ("label", "heading")]
            missing = [c["name"] for c in children if c["name"].strip() and c["name"] not in r["name"]]
            if missing:
                fault("row-text", "%s leaves out %s" % (self.describe(r), missing))

    # -- the screens -----------------------------------------------------------------------
    def visit(self, screen):
        self.settle()
        items = self.shown()
        window = self.info(self.frame())["extents"]
        self.say("== %s: %d objects shown" % (screen, len(items)))
        for item in items:
            self.dump_lines.append("%s%s %r [%s] %s %s" % ("  " * item["depth"], item["role"], item["name"],
                                   ",".join(sorted(item["states"] & {"focusable", "focused", "checked", "selected",
                                                                      "checkable", "selectable", "editable"})),
                                   item["actions"], item["extents"]))
        stops = []
        for n in range(TAB_PRESSES):
            self.key(0xff09)
            time.sleep(0.25)
            stop = self.focused()
            if stop is None:
                time.sleep(0.5)
                stop = self.focused()
            if stop is None:
                self.dump_lines.append("  tab %d: (nothing focused)" % (n + 1))
                continue
            # A view may scroll to its focused object: its place is read once it settled.
            time.sleep(0.15)
            stop = self.info(stop["obj"]) or stop
            stops.append(stop)
            self.dump_lines.append("  tab %d: %s %s" % (n + 1, self.describe(stop), stop["extents"]))
        self.check(screen, items, stops, window)
        if screen == "logbook":
            self.check_rows(screen, items)
        self.summary.append((screen, len(items), len({(s["role"], s["name"], s["extents"]) for s in stops})))
        found = self.faults.by_screen.get(screen, [])
        for line in found:
            self.say("   fault %s" % line)
        self.say("   Tab stops: %d distinct in %d presses; faults: %d" % (self.summary[-1][2], TAB_PRESSES, len(found)))
        return items

    def escape(self):
        self.key(0xff1b)
        self.settle()

    def walk(self):
        self.dump_lines, self.summary = [], []
        self.settle(3)
        self.visit("login")
        email = self.wait_for(lambda: self.find("E-mail", {"text"}), 20, "the e-mail field")
        email["obj"].queryComponent().grabFocus()
        time.sleep(0.3)
        self.type_text(self.email)
        password = self.find_by(lambda i: i["role"] == "password text")
        password["obj"].queryComponent().grabFocus()
        time.sleep(0.3)
        self.type_text(self.password)
        time.sleep(0.3)
        self.press("Log in", {"push button"})
        try:
            self.wait_for(lambda: self.find("Logbook") or self.find("Skip"), 60, "the signed-in shell")
            self.first_run()
            self.wait_for(lambda: self.find("Logbook"), 30, "the signed-in shell")
        except SystemExit:
            self.say("\n".join("%s%s %r %s" % ("  " * i["depth"], i["role"], i["name"], i["actions"])
                               for i in self.shown()))
            raise
        try:
            self.walk_screens()
        finally:
            if self.args.out:
                with open(self.args.out, "w") as out:
                    out.write("\n".join(self.lines) + "\n\n-- trees and Tab stops --\n" + "\n".join(self.dump_lines) + "\n")
        return self.report()

    def walk_screens(self):
        for screen, opens in self.screens():
            try:
                opens()
            except SystemExit as e:
                self.dump_now()
                self.faults.add(screen, "unreachable", str(e))
                self.say("== %s: could not be opened: %s" % (screen, e))
                continue
            self.visit(screen)

    def first_run(self):
        """What a first sign-in on this computer shows before the globe: pass it by."""
        for _ in range(6):
            self.settle()
            for name in ("Skip", "Close", "Not now", "Done", "Got it", "Later"):
                item = self.find(name, {"push button"})
                if item:
                    self.act(item, "Press")
                    break
            else:
                return

    def screens(self):
        return [
            ("globe", lambda: None),
            ("more", lambda: self.press("More", {"list item"})),
            ("statistics", lambda: self.press("Statistics")),
            ("account", lambda: (self.back_to_globe(), self.press("Account"))),
            ("logbook", lambda: (self.back_to_globe(), self.press("Logbook", {"list item"}))),
            ("dive-editor", lambda: (self.back_to_globe(), self.press("New dive", {"list item"}))),
            ("site-page", lambda: (self.back_to_globe(), self.open_site())),
            ("chat", lambda: (self.back_to_globe(), self.open_chat())),
        ]

    def back_to_globe(self):
        for _ in range(4):
            if self.find("Globe", {"list item"}) and not self.find_by(lambda i: i["role"] == "dialog"):
                break
            self.escape()
        self.press("Globe", {"list item"})
        self.settle()

    def press_first(self, test, told, seconds=20):
        item = self.wait_for(lambda: self.find_by(test), seconds, told)
        self.act(item, "Press")
        self.settle()
        return item

    def open_site(self):
        # A dive site of the diver's own on the globe, then its page from the panel that opens.
        self.press_first(lambda i: i["role"] == "push button" and ", Your dive," in i["name"]
                         and not i["name"].startswith(("Netherlands", "Egypt", "Bonaire")), "a site on the globe")
        self.press_first(lambda i: i["role"] in ("push button", "link") and
                         i["name"] == "More about this site", "the site page's button")

    def open_chat(self):
        self.press_first(lambda i: i["role"] == "push button" and i["name"] == "Chat", "the globe's chat layer")
        # The demo account's linked buddy has written to it.
        self.press_first(lambda i: i["role"] in ("push button", "list item") and i["name"].startswith("Lotte Bakker, "),
                         "the chat with the linked buddy")

    def dump_now(self):
        self.dump_lines.append("\n".join("%s%s %r %s %s" % ("  " * i["depth"], i["role"], i["name"], i["actions"], i["extents"])
                           for i in self.shown()))

    def report(self):
        self.say()
        self.say("screen | objects | Tab stops | faults")
        total = 0
        for screen, objects, stops in self.summary:
            n = len(self.faults.by_screen.get(screen, []))
            total += n
            self.say("%s | %d | %d | %d" % (screen, objects, stops, n))
        for screen, found in self.faults.by_screen.items():
            if screen not in [s[0] for s in self.summary]:
                total += len(found)
                self.say("%s | - | - | %d" % (screen, len(found)))
        self.say("faults in all: %d" % total)
        if self.args.out:
            with open(self.args.out, "w") as out:
                out.write("\n".join(self.lines) + "\n\n-- trees and Tab stops --\n" + "\n".join(self.dump_lines) + "\n")
        if self.args.dump:
            print("\n".join(self.dump_lines))
        return 1 if total else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", help="also write the report to this file")
    parser.add_argument("--dump", action="store_true", help="print every tree in full")
    args, rest = parser.parse_known_args()
    if not os.environ.get("ATSPI_WALK_INNER"):
        return outer(sys.argv[1:])
    return Walk(args).run()


if __name__ == "__main__":
    sys.exit(main())
