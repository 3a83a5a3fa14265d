"""The desktop the walks run on: a private X server (Xvfb), a window manager and the program,
driven only through the X server (XTest, by xdotool) as a person drives it, and asked through
its test socket only where things are drawn and what a field holds."""

import ctypes
import ctypes.util
import multiprocessing.connection
import os
import re
import shutil
import signal
import socket
import subprocess
import struct
import sys
import tempfile
import time
import traceback
import zlib


class StepFailed(Exception):
    pass


class _XImage(ctypes.Structure):
    # Xlib's XImage up to its functions, of which only destroy_image is called
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def _xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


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
        # a command line the session bus and the program run under (another user's, for one)
        self.run_as = []
        self.run_uid = None
        # the processes of the walk's bus clients (BusClient)
        self.clients = []
        # the folder the program writes its shots into, when not the shots folder itself
        self.program_shots = None

    # ---- another user ----

    def reaches(self, path, mode="r"):
        """Whether the user the program runs as may read (mode "r") or write ("w") path: asked
        of a process running as that user, which sees every folder on the way as he does."""
        return subprocess.run([*self.run_as, "test", "-" + mode, path], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def run_as_user(self, uid):
        """The session bus and the program run as the user uid (the walk runs as root); the
        walk's home is his. A program or shots folder he cannot reach (a checkout below a
        folder only its owner may enter) is reached another way: the program folder's files
        through a folder of the walk's (hard links, or copies of files he may not read), the
        shots through a folder of his, moved into the shots folder as they are taken. Returns
        why the program cannot run as him (None when it can): the caller skips what needs him,
        and says so."""
        self.run_as = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]
        self.run_uid = uid
        for top, dirs, files in os.walk(self.home):
            for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                os.chown(name, uid, uid)
        folder = os.path.dirname(os.path.abspath(self.program))
        needed = [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if os.path.isfile(os.path.join(folder, n))]
        if not all(self.reaches(f) for f in needed):
            staged = os.path.join(self.home, "program")
            os.mkdir(staged)
            os.chmod(staged, 0o755)
            for f in needed:
                target = os.path.join(staged, os.path.basename(f))
                try:
                    os.link(f, target)
                except OSError:
                    shutil.copy2(f, target)
                if not self.reaches(target):
                    os.unlink(target)
                    shutil.copy2(f, target)
                    os.chmod(target, 0o755)
            print("the program's folder %s is out of reach of user %d: the program runs from %s" % (folder, uid, staged),
                  flush=True)
            self.program = os.path.join(staged, os.path.basename(self.program))
        if not (self.reaches(self.program) and subprocess.run([*self.run_as, "test", "-x", self.program]).returncode == 0):
            self.run_as, self.run_uid = [], None
            return "user %d cannot run %s" % (uid, self.program)
        if not self.reaches(self.shots, "w"):
            self.program_shots = os.path.join(self.home, "shots")
            os.mkdir(self.program_shots)
            os.chown(self.program_shots, uid, uid)
        return None

    # ---- the X server, the window manager and the program ----

    def start_x(self):
        for tool in ("Xvfb", "xdotool", "xprop", "openbox", "dbus-daemon"):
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
            self.wait(lambda: "window id" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK"), "the window manager", 120)

    def start_bus(self):
        # a private session bus: the program serves its automation there, and nothing
        # tries to start a bus of its own
        bus = subprocess.Popen([*self.run_as, "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.procs.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise StepFailed("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_program(self, *args):
        self.log = open(os.path.join(self.shots, "program.log"), "w")
        self.app = subprocess.Popen([*self.run_as, self.program, *args], env=self.env, cwd=self.docs,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        self.procs.append(self.app)
        self.wait(lambda: os.path.exists(self.env["TAVO_TEST_PROBE"]), "the program's test socket", 180)

    def program_ended(self):
        """Fails when the program has ended: nothing a step waits for comes then. The failure
        holds the program's last words."""
        app = getattr(self, "app", None)
        if app is None or app.poll() is None:
            return
        self.log.flush()
        try:
            with open(self.log.name, encoding="utf-8", errors="replace") as f:
                said = f.read().strip().splitlines()[-6:]
        except OSError:
            said = []
        raise StepFailed("the program ended with status %s%s" % (app.returncode, "".join("\n  " + l for l in said)))

    def stop(self):
        for pid in self.clients:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except OSError:
                pass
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
        self.program_ended()
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(60)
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

    def wait(self, check, what, timeout=60):
        """Waits until check() holds; fails after timeout seconds, or at once when the program
        ends before it holds."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if check():
                return
            try:
                self.program_ended()
            except StepFailed as e:
                raise StepFailed("waiting for %s: %s" % (what, e)) from None
            time.sleep(0.1)
        raise StepFailed("waited %d s for %s" % (timeout, what))

    def wait_rect(self, request, timeout=60):
        found = []
        self.wait(lambda: found.append(self.rect(request)) or found[-1] is not None, request, timeout)
        return found[-1]

    def wait_settled_rect(self, request, timeout=60):
        """Waits for the thing to be drawn and to stand still (the same place in two answers
        running): a window floated or docked again is placed, then fitted, after it shows."""
        seen = [self.wait_rect(request, timeout)]

        def settled():
            seen.append(self.rect(request))
            return seen[-1] is not None and seen[-1] == seen[-2]
        self.wait(settled, "%s to stand still" % request, timeout)
        return seen[-1]

    def wait_state(self, key, text, timeout=60):
        self.wait(lambda: text in self.state().get(key, ""), "%s containing %r" % (key, text), timeout)

    # ---- the windows as the X server and its window manager hold them ----

    def xprop(self, *args):
        run = subprocess.run(["xprop", *args], env=dict(self.env, LANG="C.UTF-8", LC_ALL="C.UTF-8"),
                             capture_output=True, timeout=30)
        return run.stdout.decode("utf-8", "replace")

    @staticmethod
    def _ids(text):
        return [int(x, 16) for x in re.findall(r"0x[0-9a-fA-F]+", text)]

    def x_windows(self):
        """The windows the window manager holds, bottom to top: dicts of id, title and the
        window it is transient for (None when for none)."""
        out = []
        for wid in self._ids(self.xprop("-root", "_NET_CLIENT_LIST_STACKING").partition("#")[2]):
            props = self.xprop("-id", hex(wid), "_NET_WM_NAME", "WM_TRANSIENT_FOR")
            title = re.search(r'_NET_WM_NAME\(\w+\) = "(.*)"', props)
            transient = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-fA-F]+)", props)
            out.append({"id": wid, "title": title.group(1) if title else "",
                        "transient_for": int(transient.group(1), 16) if transient else None})
        return out

    def x_active(self):
        ids = self._ids(self.xprop("-root", "_NET_ACTIVE_WINDOW").partition("#")[2])
        return ids[0] if ids else None

    def x_window(self, title, timeout=60):
        """Waits for a window whose title holds title; returns it (the topmost of several)."""
        found = []

        def seen():
            found[:] = [w for w in self.x_windows() if title in w["title"]]
            return bool(found)
        self.wait(seen, "a window titled %r" % title, timeout)
        return found[-1]

    def activate(self, title, timeout=60):
        """Waits for the window, then brings it to the front itself: a loaded machine may map
        a window long before the window manager gives it the keyboard."""
        w = self.x_window(title, timeout)
        if self.x_active() != w["id"]:
            self.xdo("windowactivate", hex(w["id"]))
        self.wait(lambda: self.x_active() == w["id"], "the window %r active" % title, timeout)
        return w

    def expect_in_front(self, title, owner_title, timeout=60, active=True):
        """The window titled title is transient for the window titled owner_title, stacked
        above it and (with active) has the keyboard: the window manager shows it in front of
        the window it came from."""
        def check():
            ws = self.x_windows()
            mine = [w for w in ws if title in w["title"]]
            owner = [w for w in ws if owner_title in w["title"]]
            if not mine or not owner:
                return False
            w, o = mine[-1], owner[-1]
            return ((not active or self.x_active() == w["id"]) and w["transient_for"] == o["id"]
                    and ws.index(w) > ws.index(o))
        self.wait(check, "%r in front of %r, transient for it%s" % (title, owner_title, " and active" if active else ""),
                  timeout)

    def window_report(self):
        """The windows bottom to top, for a failure's report."""
        try:
            active = self.x_active()
            ws = self.x_windows()
        except Exception as e:
            return "  (the window list could not be read: %s)" % e
        names = {w["id"]: w["title"] for w in ws}
        lines = []
        for w in ws:
            lines.append("  %s %-10s %r%s" % ("*" if w["id"] == active else " ", hex(w["id"]), w["title"],
                                             " transient for %r" % names.get(w["transient_for"], hex(w["transient_for"]))
                                             if w["transient_for"] else ""))
        return "\n".join(lines) or "  (none)"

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

    def screen_pixels(self, rect, every=1):
        """The pixels of a rectangle of the screen (cut to the screen) as the X server shows
        them, read from its root window rather than asked of the program: a list of (r, g, b),
        of every pixel or (with every n) of every n-th one of every n-th row."""
        x, y, w, h = rect
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.size[0], x + w), min(self.size[1], y + h)
        if x1 <= x0 or y1 <= y0:
            raise StepFailed("the rectangle %s lies off the screen" % (rect,))
        _, _, rows = self._x_picture(None, (x0, y0, x1 - x0, y1 - y0), every)
        return [p for row in rows for p in zip(row[0::3], row[1::3], row[2::3])]

    def _x_picture(self, window, rect=None, every=1):
        """A picture of the window (None: the root window) or of its rectangle, as the X server
        holds it: (width, height, rows of r, g, b bytes), of every n-th pixel of every n-th row
        with every n."""
        xlib = _xlib()
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise StepFailed("the X server %s does not answer" % self.env["DISPLAY"])
        try:
            drawable = window if window is not None else xlib.XDefaultRootWindow(display)
            if rect is None:
                info = subprocess.run(["xwininfo", "-id", hex(drawable)], env=self.env, capture_output=True,
                                      text=True).stdout
                size = [re.search(r"%s:\s+(\d+)" % k, info) for k in ("Width", "Height")]
                if not all(size):
                    raise StepFailed("the X server knows no window %s" % hex(drawable))
                rect = (0, 0, int(size[0].group(1)), int(size[1].group(1)))
            image = xlib.XGetImage(display, drawable, *rect, 0xFFFFFFFF, 2)
            if not image:
                raise StepFailed("the X server gave no picture of %s" % (rect,))
            im = image.contents
            try:
                if im.bits_per_pixel != 32:
                    raise StepFailed("a screen of %d bits a pixel is not read here" % im.bits_per_pixel)
                raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
                masks = [(m, (m & -m).bit_length() - 1) for m in (im.red_mask, im.green_mask, im.blue_mask)]
                order = "little" if im.byte_order == 0 else "big"
                rows = []
                for row in range(0, im.height, every):
                    line = raw[row * im.bytes_per_line:row * im.bytes_per_line + 4 * im.width]
                    out = bytearray()
                    for i in range(0, len(line), 4 * every):
                        v = int.from_bytes(line[i:i + 4], order)
                        out.extend((v & m) >> shift for m, shift in masks)
                    rows.append(out)
                return len(rows[0]) // 3 if rows else 0, len(rows), rows
            finally:
                im.destroy_image(ctypes.addressof(im))
        finally:
            xlib.XCloseDisplay(display)

    def wait_drawn(self, rect, what, timeout=60):
        """Waits until the rectangle of the screen is drawn: less than half of it black. A
        window the program has stopped painting stays black (the X server fills nothing in for
        it), a menu it opens then too."""
        black = [1.0]

        def drawn():
            pixels = self.screen_pixels(rect, 4)
            black[0] = sum(1 for p in pixels if p == (0, 0, 0)) / len(pixels)
            return black[0] < 0.5
        deadline = time.time() + timeout
        while not drawn():
            self.program_ended()
            if time.time() > deadline:
                raise StepFailed("%s at %s stays black (%d %% of its pixels, %d s)" % (what, rect, round(100 * black[0]),
                                                                                       timeout))
            time.sleep(0.1)

    # ---- steps ----

    def shot(self, name):
        self.shot_no += 1
        path = os.path.abspath(os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, name)))
        if self.program_shots is None:
            self.ask("shot " + path)
        else:
            taken = os.path.join(self.program_shots, os.path.basename(path))
            self.ask("shot " + taken)
            if os.path.exists(taken):
                shutil.move(taken, path)
        return path

    def window_shot(self, wid, name):
        """A shot of one window as the X server holds it, not of the screen: a dialog laid wholly
        over its parent reads black from the root window."""
        self.shot_no += 1
        path = os.path.abspath(os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, name)))
        width, height, rows = self._x_picture(wid)
        png = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                  + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + png(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + png(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(r) for r in rows))) + png(b"IEND", b""))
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

    def wait_edit(self, symbol, timeout=60):
        self.wait(lambda: self.state().get("edit") == symbol, "the editor on field %s" % symbol, timeout)

    def fill(self, symbol, text, key="Tab"):
        """Clicks a field, types into its editor and leaves it with a key."""
        self.click_field(symbol)
        self.wait_edit(symbol.split()[0])
        self.type(text)
        self.key(key)

    def wait_value(self, symbol, want, timeout=60):
        deadline = time.time() + timeout
        got = None
        while time.time() < deadline:
            got = self.value(symbol)
            if got == want:
                return
            time.sleep(0.1)
        raise StepFailed("field %s holds %r, expected %r" % (symbol, got, want))


class BusClient:
    """A client of the walk's session bus on a connection of its own, as another program is:
    it speaks the wire protocol itself (tests/shell/dbus_fuzz.py's connection), in a child
    process of the walk that takes the user the program runs as (a bus lets in its own user
    only), driven over a pipe. send() sends a call and returns its serial; reply() waits for its
    answer: (kind: 2 a reply, 3 an error, 0 none in time; the error's name; the first string,
    path or boolean of the body); answered() tells whether the answer has come already."""

    def __init__(self, d):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
        from dbus_fuzz import Bus
        self.pipe, theirs = multiprocessing.connection.Pipe()
        pid = os.fork()
        if pid == 0:
            status = 1
            try:
                self.pipe.close()
                if d.run_uid is not None:
                    os.setgroups([])
                    os.setresgid(d.run_uid, d.run_uid, d.run_uid)
                    os.setresuid(d.run_uid, d.run_uid, d.run_uid)
                bus = Bus(d.env["DBUS_SESSION_BUS_ADDRESS"])
                theirs.send(bus.name)
                while True:
                    request = theirs.recv()
                    if request is None:
                        break
                    what, args = request
                    theirs.send(bus.send(*args) if what == "send" else bus.reply(*args) if what == "reply"
                                else args[0] in bus.replies)
                status = 0
            except BaseException:
                traceback.print_exc()
            finally:
                os._exit(status)
        theirs.close()
        self.pid = pid
        d.clients.append(pid)
        self.name = self._answer()

    def _ask(self, what, *args):
        self.pipe.send((what, args))
        return self._answer()

    def _answer(self):
        try:
            return self.pipe.recv()
        except EOFError:
            raise StepFailed("the bus client ended") from None

    def send(self, *call):
        return self._ask("send", *call)

    def reply(self, serial, timeout=60.0):
        return self._ask("reply", serial, timeout)

    def call(self, *call, timeout=60.0):
        return self.reply(self.send(*call), timeout)

    def answered(self, serial):
        return self._ask("answered", serial)


def run_walk(d, name, body, args=()):
    """Starts the desktop and the program (with args on its command line) and runs body(d). On
    a failure: a shot "FAILED", the step and the reason on standard error, status 1. The
    desktop is stopped in every case."""
    started = time.time()
    try:
        d.start_x()
        d.start_bus()
        d.start_program(*args)
        body(d)
    except Exception as e:  # the step, its shot and the reason
        try:
            d.shot("FAILED")
        except Exception:
            pass
        print("%s failed at step '%s': %s" % (name, d.step_name, e), file=sys.stderr)
        if not isinstance(e, StepFailed):
            traceback.print_exc()
        print("windows, bottom to top (* active):\n" + d.window_report(), file=sys.stderr)
        try:
            print("the program's own view: %s" % d.ask("state"), file=sys.stderr)
        except Exception:
            pass
        return 1
    finally:
        d.stop()
    print("%s: every step passed in %.0f s" % (name, time.time() - started))
    return 0
