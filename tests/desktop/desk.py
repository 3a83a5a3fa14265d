"""The desktop the walks run on: a private X server (Xvfb), a window manager and the program,
driven only through the X server (XTest, by xdotool) as a person drives it, and asked through
its test socket only where things are drawn and what a field holds."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback


class StepFailed(Exception):
    pass


class Desktop:
    def __init__(self, program, shots, width=1280, height=1000):
        self.program = program
        self.shots = shots
        self.size = (width, height)
        self.procs = []
        self.home = tempfile.mkdtemp(prefix="tavo-walk-")
        self.step_name = "start"
        self.shot_no = 0
        os.makedirs(shots, exist_ok=True)
        self.env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(var, None)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "XDG_CONFIG_DIRS": os.path.join(self.home, "etc-xdg"),
            "TAVO_TEST_PROBE": os.path.join(self.home, "probe.sock"),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "pl_PL.UTF-8",
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        for d in ("config", "data", "cache", "state", "run", "docs"):
            os.makedirs(os.path.join(self.home, d), mode=0o700, exist_ok=True)
        self.docs = os.path.join(self.home, "docs")

    # ---- the X server, the window manager and the program ----

    def start_x(self):
        for tool in ("Xvfb", "xdotool", "openbox", "dbus-daemon"):
            if not shutil.which(tool):
                raise StepFailed("%s is missing: scripts/setup installs it" % tool)
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"],
                                pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(xvfb)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise StepFailed("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()
        wm = shutil.which("openbox")
        if wm:
            self.procs.append(subprocess.Popen([wm, "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(0.5)

    def start_bus(self):
        # a private session bus: the program serves its automation there, and nothing
        # tries to start a bus of its own
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise StepFailed("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_program(self, *args):
        self.log = open(os.path.join(self.shots, "program.log"), "w")
        self.app = subprocess.Popen([self.program, *args], env=self.env, cwd=self.docs,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        self.wait(lambda: os.path.exists(self.env["TAVO_TEST_PROBE"]), "the program's test socket", 60)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in reversed(self.procs):
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- questions ----

    def ask(self, request):
        if self.app.poll() is not None:
            raise StepFailed("the program ended with status %s" % self.app.returncode)
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(30)
        s.connect(self.env["TAVO_TEST_PROBE"])
        s.sendall((request + "\n").encode())
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        s.close()
        return data.decode().rstrip("\n")

    def state(self):
        out = {}
        for part in self.ask("state").split("\t"):
            k, _, v = part.partition("=")
            out[k] = v
        return out

    def rect(self, request):
        a = self.ask(request)
        if a == "none" or a.startswith("error"):
            return None
        return tuple(int(x) for x in a.split()[:4])

    def value(self, symbol):
        a = self.ask("value " + symbol)
        return a[1:] if a.startswith("=") else None

    def wait(self, check, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if check():
                return
            time.sleep(0.1)
        raise StepFailed("waited %d s for %s" % (timeout, what))

    def wait_rect(self, request, timeout=20):
        found = []
        self.wait(lambda: found.append(self.rect(request)) or found[-1] is not None, request, timeout)
        return found[-1]

    def wait_state(self, key, text, timeout=20):
        self.wait(lambda: text in self.state().get(key, ""), "%s containing %r" % (key, text), timeout)

    # ---- input through the X server ----

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, check=True)

    def click(self, x, y, button=1, double=False):
        self.move(x, y)
        self.xdo("click", *(["--repeat", "2", "--delay", "80"] if double else []), button)
        time.sleep(0.15)

    def click_rect(self, r, double=False):
        self.click(r[0] + r[2] // 2, r[1] + r[3] // 2, double=double)

    def move(self, x, y):
        # (xdotool's --sync waits for a motion that never comes when the pointer is there already)
        self.xdo("mousemove", x, y)
        time.sleep(0.05)

    def key(self, *keys):
        for k in keys:
            self.xdo("key", "--delay", "30", k)
            time.sleep(0.05)

    def type(self, text):
        self.xdo("type", "--delay", "25", text)
        time.sleep(0.1)

    # ---- steps ----

    def shot(self, name):
        self.shot_no += 1
        path = os.path.abspath(os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, name)))
        self.ask("shot " + path)
        return path

    def step(self, name):
        self.step_name = name
        if not hasattr(self, "t0"):
            self.t0 = time.time()
        print("step (%5.1f s): %s" % (time.time() - self.t0, name), flush=True)

    # ---- the page view ----

    def view(self):
        a = self.ask("view").split()
        return tuple(int(x) for x in a) if len(a) == 6 else None

    def show_field(self, symbol, tries=40):
        """Scrolls the page view with the mouse wheel, as a person does, until the field is
        drawn whole inside it; returns its screen rectangle."""
        direction = 5  # wheel down
        for _ in range(tries):
            v = self.view()
            r = self.rect("field " + symbol)
            if v is None:
                raise StepFailed("no page view")
            vx, vy, vw, vh, _, pos = v
            if r is not None:
                if r[1] >= vy and r[1] + r[3] <= vy + vh and r[0] >= vx and r[0] + r[2] <= vx + vw:
                    return r
                direction = 4 if r[1] < vy else 5
            self.move(vx + vw // 2, vy + vh // 2)
            self.xdo("click", direction)
            time.sleep(0.15)
            if self.view()[5] == pos and r is None:
                direction = 4 if direction == 5 else 5
        raise StepFailed("field %s never came into view" % symbol)

    def click_field(self, symbol, double=False):
        # the error panel may open or close after an edit and move the page under the pointer:
        # the rectangle is taken again until it stands still, as a person waits for the screen
        r = self.show_field(symbol)
        for _ in range(20):
            time.sleep(0.35)  # the error panel follows an edit 100 ms after its last change
            again = self.show_field(symbol)
            if again == r:
                break
            r = again
        self.click_rect(r, double=double)

    def wait_edit(self, symbol, timeout=10):
        self.wait(lambda: self.state().get("edit") == symbol, "the editor on field %s" % symbol, timeout)

    def fill(self, symbol, text, key="Tab"):
        """Clicks a field, types into its editor and leaves it with a key."""
        self.click_field(symbol)
        self.wait_edit(symbol.split()[0])
        self.type(text)
        self.key(key)

    def wait_value(self, symbol, want, timeout=10):
        deadline = time.time() + timeout
        got = None
        while time.time() < deadline:
            got = self.value(symbol)
            if got == want:
                return
            time.sleep(0.1)
        raise StepFailed("field %s holds %r, expected %r" % (symbol, got, want))


def run_walk(d, name, body):
    """Starts the desktop and the program and runs body(d). On a failure: a shot "FAILED", the
    step and the reason on standard error, status 1. The desktop is stopped in every case."""
    started = time.time()
    try:
        d.start_x()
        d.start_bus()
        d.start_program()
        body(d)
    except Exception as e:  # the step, its shot and the reason
        try:
            d.shot("FAILED")
        except Exception:
            pass
        print("%s failed at step '%s': %s" % (name, d.step_name, e), file=sys.stderr)
        if not isinstance(e, StepFailed):
            traceback.print_exc()
        return 1
    finally:
        d.stop()
    print("%s: every step passed in %.0f s" % (name, time.time() - started))
    return 0
