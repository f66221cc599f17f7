"""The returning user's journey: the real editor and print service on an X server of their own.

Everything here waits on conditions (a window by name, a control in the editor's UI map, a
file, a service record) against the deadline of the step it runs in; a step past its deadline
fails with a screenshot and the editor's stacks.
"""
import contextlib
import fcntl
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

import ximage

SERVICE_PORT = 18080  # the port the shipped settings name
STEP_SECONDS = 55
FROZEN_SECONDS = 20


class StepFailed(Exception):
    pass


def loopback_up():
    """Brings up lo in a fresh network namespace (the ioctl `ip link set lo up` makes)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        ifr = struct.pack("16sH14s", b"lo", 0, b"")
        flags = struct.unpack("16sH14s", fcntl.ioctl(s, 0x8913, ifr))[1]  # SIOCGIFFLAGS
        fcntl.ioctl(s, 0x8914, struct.pack("16sH14s", b"lo", flags | 0x1 | 0x40, b""))  # SIOCSIFFLAGS
    finally:
        s.close()


def port_free(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


class Journey:
    def __init__(self, build, source, work, shots):
        self.build = build
        self.source = source
        self.work = work
        self.shots = shots
        self.home = os.path.join(work, "home")
        self.runtime = os.path.join(work, "runtime")
        self.uploads = os.path.join(work, "uploads")
        self.ui_map = os.path.join(work, "ui.json")
        self.procs = []
        self.editor = None
        self.editor_log = None
        self.starts = 0
        self.step_name = None
        self.deadline = None
        self.display = None
        self.last_alive = None
        self.alive_seen = time.monotonic()

    # ---- processes ----

    def log(self, text):
        line = "[journey %6.1fs] %s" % (time.monotonic() - self.t0, text)
        print(line, flush=True)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("LUMORA_", "XDG_", "DBUS_", "QT_", "WAYLAND_")) and k not in ("SESSION_MANAGER", "DISPLAY")}
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "1",
        })
        return env

    def start(self):
        self.t0 = time.monotonic()
        for d in (self.home, self.uploads, self.shots):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(w)
        self.procs.append(xvfb)
        number = b""
        end = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip().isdigit():
            raise StepFailed("Xvfb did not start")
        self.display = ":" + number.strip().decode()
        self.log("X server %s" % self.display)

        if not port_free(SERVICE_PORT):
            raise StepFailed("port %d is taken: the shipped settings need it for the print service" % SERVICE_PORT)
        service = os.path.join(self.build, "lumora-print-service")
        self.service_out = os.path.join(self.work, "service.out")
        self.service = subprocess.Popen([service, "--port", str(SERVICE_PORT), "--data", os.path.join(self.source, "data"),
                                         "--uploads", self.uploads], stdout=open(self.service_out, "w"),
                                        stderr=open(os.path.join(self.work, "service.err"), "w"), env=self.env())
        self.procs.append(self.service)
        self.wait(lambda: open(self.service_out).readline().startswith("http://127.0.0.1:%d/" % SERVICE_PORT),
                  "the print service's address", timeout=30)

    def stop(self):
        if self.editor and self.editor.poll() is None:
            self.editor.kill()
            self.editor.wait(timeout=30)
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(timeout=10)

    def start_editor(self, *args):
        self.starts += 1
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.ui_map)
        self.editor_log = os.path.join(self.work, "editor-%d.log" % self.starts)
        self.editor = subprocess.Popen([os.path.join(self.build, "lumora-editor"), *args], cwd=self.work,
                                       env=dict(self.env(), LUMORA_UI_MAP=self.ui_map), stdout=open(self.editor_log, "w"),
                                       stderr=subprocess.STDOUT)
        self.last_alive, self.alive_seen = None, time.monotonic()
        self.log("editor start %d (pid %d)" % (self.starts, self.editor.pid))
        self.wait(lambda: self.x_windows(), "an editor window mapped on the X server")
        self.wait(lambda: self.widgets(), "the editor's UI map")

    def x_windows(self):
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.editor.pid), "--name", "."],
                             env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout
        return out.split()

    def quit_editor(self, discard=False):
        """Quit from the application's menu; with `discard`, unsaved changes are answered No."""
        self.menu("Lumora Editor", "Quit Lumora Editor")
        if discard:
            self.wait(lambda: self.editor.poll() is not None or
                      self.find(text="No", cls="QPushButton", under="QMessageBox"), "the editor to end or ask to save")
            no = self.editor.poll() is None and self.find(text="No", cls="QPushButton", under="QMessageBox")
            if no:
                self.click(no)
        self.wait(lambda: self.editor.poll() is not None, "the editor to end after Quit")
        if self.editor.returncode != 0:
            raise StepFailed("the editor ended with status %d" % self.editor.returncode)

    def kill_editor(self):
        self.editor.send_signal(signal.SIGKILL)
        self.editor.wait(timeout=30)

    # ---- the editor's windows ----

    def ui(self):
        try:
            with open(self.ui_map) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {"widgets": []}

    def check_alive(self, what):
        """Fails when the editor runs but its main thread has not written its map for a while."""
        if not self.editor or self.editor.poll() is not None or not os.path.exists(self.ui_map):
            return
        alive = self.ui().get("alive")
        now = time.monotonic()
        if alive != self.last_alive:
            self.last_alive, self.alive_seen = alive, now
        elif now - self.alive_seen > FROZEN_SECONDS:
            raise StepFailed("the editor's main thread has not answered for %d s (waiting for %s)" % (FROZEN_SECONDS, what))

    def widgets(self):
        return self.ui().get("widgets", [])

    @staticmethod
    def plain(text):
        return (text or "").replace("&", "").strip()

    def find_all(self, kind="widget", text=None, cls=None, name=None, contains=None, under=None, tip=None,
                 visible_area=True):
        out = []
        for e in self.widgets():
            if under is not None and under not in e.get("path", ""):
                continue
            if tip is not None and tip not in e.get("tip", ""):
                continue
            if kind and e.get("kind") != kind:
                continue
            if text is not None and self.plain(e.get("text")) != text:
                continue
            if contains is not None and contains.lower() not in self.plain(e.get("text")).lower():
                continue
            if cls is not None and e.get("cls") != cls:
                continue
            if name is not None and e.get("name") != name:
                continue
            if visible_area and (e.get("w", 0) <= 0 or e.get("h", 0) <= 0):
                continue
            out.append(e)
        return out

    def find(self, **kw):
        found = self.find_all(**kw)
        return found[0] if found else None

    def wait_find(self, what=None, timeout=None, **kw):
        return self.wait(lambda: self.find(**kw), what or "a control %r" % kw, timeout)

    # ---- input through the X server ----

    def xdotool(self, *args):
        t = time.monotonic()
        self._xdotool(*args)
        if time.monotonic() - t > 1:
            self.log("  slow xdotool %s: %.1fs" % (args, time.monotonic() - t))

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env(), check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def centre(e):
        return e["x"] + e["w"] // 2, e["y"] + e["h"] // 2

    def pointer(self):
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env(), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, timeout=30).stdout
        return dict(line.split("=", 1) for line in out.split() if "=" in line)

    def move(self, x, y):
        # Not --sync: it waits for a motion that never comes when the pointer is there already.
        self.xdotool("mousemove", x, y)
        end = time.monotonic() + 3
        while time.monotonic() < end:
            here = self.pointer()
            if (here.get("X"), here.get("Y")) == (str(x), str(y)):
                return
            time.sleep(0.02)

    def click_at(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def click(self, e, button=1, repeat=1):
        if e is None:
            raise StepFailed("nothing to click")
        self.click_at(*self.centre(e), button=button, repeat=repeat)

    def fresh_map(self):
        """Waits until the editor has written its map anew twice, so what it lists was laid out after now."""
        seen = self.ui().get("alive")
        for _ in range(2):
            self.wait(lambda: self.ui().get("alive") != seen, "the editor's map written anew", timeout=10)
            seen = self.ui().get("alive")

    def click_until(self, target, done, what, tries=3, each=10):
        """Clicks what `target` finds in a fresh map until `done` holds: a click on a window that was
        still moving into place lands beside its control, and is made again."""
        for attempt in range(tries):
            self.fresh_map()
            self.click(self.wait(target, "a control to click for %s" % what))
            try:
                return self.wait(done, what, timeout=each)
            except StepFailed:
                if attempt == tries - 1:
                    raise
                self.log("  the click for %s took no effect: clicking again" % what)

    def click_text(self, text, kind="widget", **kw):
        e = self.wait_find("%s %r" % (kind, text), text=text, kind=kind, **kw)
        self.click(e)
        return e

    def menu(self, *path):
        """Opens a menu-bar menu and chooses down the path, by the items' texts."""
        title = self.wait_find("the %s menu" % path[0], text=path[0], kind="action", cls="QMenuBar")
        for _ in range(4):
            self.click(title)
            # A click that only brings the window forward opens nothing: again, then.
            try:
                self.wait(lambda: self.find(kind="action", cls="QMenu", text=path[1]), "the %s menu" % path[0], timeout=3)
                break
            except StepFailed:
                if self.find(cls="QMenu"):
                    self.key("Escape")
        for item in path[1:]:
            self.click_text(item, kind="action", cls="QMenu")

    def focus_under_pointer(self):
        """There is no window manager: the top-level under the pointer gets the keyboard."""
        window = self.pointer().get("WINDOW")
        if window and window != "0":
            self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.focus_under_pointer()
        self.xdotool("key", "--delay", 60, *keys)

    def type(self, text):
        self.focus_under_pointer()
        self.xdotool("type", "--delay", 40, text)

    def drag(self, x0, y0, x1, y1):
        self.move(x0, y0)
        self.xdotool("mousedown", 1)
        # Through a few points: a drag starts after the pointer has moved a little.
        # While a drag grabs the pointer xdotool cannot read it back (--sync would wait for ever);
        # the drop is checked by what it does on the page.
        for i in range(1, 9):
            self.xdotool("mousemove", x0 + (x1 - x0) * i // 8, y0 + (y1 - y0) * i // 8)
            time.sleep(0.05)
        time.sleep(0.3)
        self.xdotool("mouseup", 1)

    # ---- seeing ----

    def screenshot(self, label):
        path = os.path.join(self.shots, "%02d-%s.png" % (len(os.listdir(self.shots)), label))
        ximage.grab(self.display).save_png(path)
        return path

    def screen(self):
        return ximage.grab(self.display)

    # ---- waiting and steps ----

    def wait(self, condition, what, timeout=None):
        end = time.monotonic() + (timeout or STEP_SECONDS)
        if self.deadline:
            end = min(end, self.deadline)
        delay = 0.05
        started = time.monotonic()
        while True:
            try:
                value = condition()
            except (OSError, ValueError, KeyError, IndexError):
                value = None
            if value:
                if time.monotonic() - started > 5:
                    self.log("  (%.1fs for %s)" % (time.monotonic() - started, what))
                return value
            if self.editor and self.editor.poll() is not None and self.editor.returncode < 0 \
                    and self.editor.returncode != -signal.SIGKILL:
                raise StepFailed("the editor died (signal %d) while waiting for %s" % (-self.editor.returncode, what))
            if time.monotonic() > end:
                raise StepFailed("timed out waiting for %s (pointer %s)" % (what, self.pointer()))
            self.check_alive(what)
            time.sleep(delay)
            delay = min(delay * 1.5, 0.5)

    @contextlib.contextmanager
    def step(self, name, seconds=STEP_SECONDS):
        self.step_name = name
        self.deadline = time.monotonic() + seconds
        self.log("step: %s" % name)
        started = time.monotonic()
        try:
            yield
        except Exception as e:
            self.deadline = None
            self.report_failure(name, e)
            raise StepFailed("step %r failed: %s" % (name, e)) from e
        finally:
            self.deadline = None
        self.log("  done in %.1fs" % (time.monotonic() - started))

    def report_failure(self, name, error):
        print("\n==== JOURNEY STEP FAILED: %s ====\n%s: %s" % (name, type(error).__name__, error), flush=True)
        try:
            print("screenshot: %s" % self.screenshot("FAILED-" + name.replace(" ", "_")[:40]), flush=True)
        except Exception as e:  # the screenshot is a help, never the failure
            print("screenshot failed: %s" % e, flush=True)
        if self.editor and self.editor.poll() is None:
            try:
                stacks = subprocess.run(["gdb", "-p", str(self.editor.pid), "-batch", "-nx", "-ex", "set pagination off",
                                         "-ex", "thread apply all bt 30"], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=90, text=True, errors="replace").stdout
                stacks = "\n".join(line for line in stacks.splitlines()
                                    if not line.startswith(("[New LWP", "[Thread debugging", "Using host libthread_db")))
                print("---- editor stacks (gdb) ----\n%s" % stacks, flush=True)
            except Exception as e:
                print("gdb failed: %s" % e, flush=True)
        elif self.editor:
            print("(the editor had ended, status %s)" % self.editor.returncode)
        ui = self.ui()
        print("---- shown windows ----")
        for e in ui.get("widgets", []):
            if e.get("kind") == "widget" and e.get("cls") and (e.get("modal") is not None or e.get("cls") in (
                    "QLabel", "QPushButton")) and e.get("text"):
                print("  %s %r" % (e["cls"], e["text"][:120]))
        for path in (self.editor_log, os.path.join(self.work, "service.err")):
            if path and os.path.exists(path):
                with open(path, errors="replace") as f:
                    tail = f.readlines()[-40:]
                print("---- %s (last lines) ----\n%s" % (os.path.basename(path), "".join(tail)), flush=True)
