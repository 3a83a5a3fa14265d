#!/usr/bin/env python3
"""Run by ctest under dbus-run-session: the built program on a private X server (Xvfb, with
openbox) gets a few thousand calls of two clients over the session bus: wrong argument types,
texts far beyond the size the program takes, forms and definition paths it does not have,
paths of no window, client B on client A's windows, and calls while the program asks the user
something (the update question of its first window, answered with Escape through the X
server). Every call must be answered at once, the program must stay up, its bus connection
must answer Ping within a second and client A's window must still serve A.

The clients speak the D-Bus wire protocol themselves (no binding is needed), so they can send
what no binding would: any signature with any member.

usage: dbus_fuzz.py PROGRAM [CALLS] [SEED]
"""

import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

SERVICE = "pl.qeltv.Tavo2012NG"
ROOT = "/pl/qeltv/Tavo2012NG"
SERVER = SERVICE + ".ITAVO2012QEL"
WINDOW = SERVICE + ".ITavoWindow"
PROPS = "org.freedesktop.DBus.Properties"
BUSY = SERVICE + ".Error.Busy"
LIMIT = 4 * 1024 * 1024

SET_TEXT = ("[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n11=KOWALSKI\r\n"
            "12=JAN\r\n[ENDDATA]")


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


# ---- the wire protocol ---------------------------------------------------------------------

def pad(buf, n):
    buf.extend(b"\0" * ((-len(buf)) % n))


FIXED = {"y": "<B", "b": "<I", "i": "<i", "u": "<I", "x": "<q", "d": "<d"}


def marshal(buf, sig, value):
    if sig in ("s", "o"):
        pad(buf, 4)
        data = value.encode("utf-8")
        buf += struct.pack("<I", len(data)) + data + b"\0"
    elif sig == "g":
        data = value.encode("ascii")
        buf += struct.pack("<B", len(data)) + data + b"\0"
    elif sig in FIXED:
        size = struct.calcsize(FIXED[sig])
        pad(buf, size)
        buf += struct.pack(FIXED[sig], int(value))
    elif sig == "v":
        inner, val = value
        marshal(buf, "g", inner)
        marshal(buf, inner, val)
    else:
        raise ValueError(sig)


def body_of(signature, args):
    buf = bytearray()
    for sig, value in zip(signature, args):
        marshal(buf, sig, value)
    return bytes(buf)


class Bus:
    """One client connection: calls are sent and their replies matched by serial."""

    def __init__(self, address):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for part in address.split(";")[0].split(":", 1)[1].split(","):
            key, _, val = part.partition("=")
            if key == "path":
                self.sock.connect(val)
                break
            if key == "abstract":
                self.sock.connect("\0" + val)
                break
        else:
            fail("no unix address in " + address)
        self.sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        if not self._line().startswith(b"OK"):
            fail("the bus refused the client")
        self.sock.sendall(b"BEGIN\r\n")
        self.serial = 0
        self.buffer = b""
        self.replies = {}
        self.name = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")[2]

    def _line(self):
        data = b""
        while not data.endswith(b"\r\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                fail("the bus closed the connection")
            data += chunk
        return data

    def send(self, dest, path, iface, member, signature="", args=()):
        self.serial += 1
        body = body_of(signature, args)
        fields = bytearray()
        for code, sig, value in ((1, "o", path), (2, "s", iface), (3, "s", member), (6, "s", dest),
                                 (8, "g", signature)):
            if value is None or (code == 8 and not value):
                continue
            pad(fields, 8)
            fields += struct.pack("<B", code)
            marshal(fields, "v", (sig, value))
        head = bytearray(struct.pack("<cBBBII", b"l", 1, 0, 1, len(body), self.serial))
        head += struct.pack("<I", len(fields)) + fields
        pad(head, 8)
        self.sock.sendall(bytes(head) + body)
        return self.serial

    def _recv(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                fail("the bus closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _read_message(self):
        head = self._recv(16)
        if head[0:1] != b"l":
            fail("a big-endian message")
        kind = head[1]
        body_len, _serial, fields_len = struct.unpack("<III", head[4:16])
        fields = self._recv(fields_len + ((-(16 + fields_len)) % 8))[:fields_len]
        body = self._recv(body_len)
        info = {}
        at = 0
        while at < fields_len:
            at += (-at) % 8
            code = fields[at]
            sig_len = fields[at + 1]
            sig = fields[at + 2:at + 2 + sig_len].decode()
            at += 3 + sig_len
            if sig in ("s", "o"):
                at += (-at) % 4
                n = struct.unpack("<I", fields[at:at + 4])[0]
                info[code] = fields[at + 4:at + 4 + n].decode("utf-8", "replace")
                at += 5 + n
            elif sig == "g":
                n = fields[at]
                info[code] = fields[at + 1:at + 1 + n].decode()
                at += 2 + n
            elif sig == "u":
                at += (-at) % 4
                info[code] = struct.unpack("<I", fields[at:at + 4])[0]
                at += 4
            else:
                fail("an unexpected header field type " + sig)
        first = None
        signature = info.get(8, "")
        at = 0
        if signature[:1] == "v" and len(body) >= 2:
            # a variant holding a text: its signature, then the text
            at = 2 + body[0]
            at += (-at) % 4
            signature = body[1:1 + body[0]].decode()
        if signature[:1] in ("s", "o") and len(body) >= at + 4:
            n = struct.unpack("<I", body[at:at + 4])[0]
            first = body[at + 4:at + 4 + n].decode("utf-8", "replace")
        elif signature[:1] == "b" and len(body) >= at + 4:
            first = struct.unpack("<I", body[at:at + 4])[0] != 0
        return kind, info, first

    def reply(self, serial, timeout=20.0):
        """(kind, error name or None, first string, object path or boolean of the body)"""
        self.sock.settimeout(timeout)
        try:
            while serial not in self.replies:
                kind, info, first = self._read_message()
                if kind in (2, 3) and 5 in info:
                    self.replies[info[5]] = (kind, info.get(4), first)
        except socket.timeout:
            return (0, "timeout", None)
        finally:
            self.sock.settimeout(None)
        return self.replies.pop(serial)

    def call(self, *args, **kw):
        return self.reply(self.send(*args), **kw)


# ---- the calls -----------------------------------------------------------------------------

def wrong_text(rng):
    return rng.choice([
        "",
        "to nie są dane",
        "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=NIEMA_%d\r\n[FormulData]\r\n1=x\r\n[ENDDATA]" % rng.randrange(1000),
        "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\nProjectFileName=/etc/passwd\r\n[ENDDATA]",
        "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=X\r\nProjectFileName=../../../../dev/zero\r\n[ENDDATA]",
        "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=Y\r\nProjectFileName=/dev/zero\r\n[FormulData]\r\n[ENDDATA]",
        "[BEGINDATA]\r\n" * rng.randrange(1, 50),
        "".join(chr(rng.randrange(1, 0xD7FF)) for _ in range(rng.randrange(1, 200))),
    ])


def args_for(rng, signature):
    """Arguments of any value for a signature of basic types and variants."""
    pick = {"s": lambda: rng.choice(["", "DataAsString", WINDOW, "ą" * rng.randrange(100)]),
            "i": lambda: rng.randrange(-2**31, 2**31), "b": lambda: rng.random() < 0.5,
            "x": lambda: rng.randrange(-2**63, 2**63), "v": lambda: ("s", "x")}
    return tuple(pick[c]() for c in signature)


def random_call(rng, path):
    """(destination path, interface, member, signature, args) of one wrong or odd call."""
    windows = [path, ROOT + "/window/" + "%032x" % rng.getrandbits(128), ROOT + "/window", ROOT + "/x"]
    target = rng.choice(windows)
    n = rng.randrange(14)
    if n == 0:
        return ROOT, SERVER, "NewWindow", "xbs", (rng.choice([0, 1, -1, 2**62]), rng.random() < 0.5, wrong_text(rng))
    if n == 1:
        sig = rng.choice(["", "s", "sss", "i", "xb", "xbsx", "bbs", "xbv"])
        args = {"": (), "s": ("x",), "sss": ("a", "b", "c"), "i": (5,), "xb": (0, True), "xbsx": (0, True, "", 1),
                "bbs": (True, False, ""), "xbv": (0, False, ("s", SET_TEXT))}[sig]
        return ROOT, SERVER, rng.choice(["NewWindow", "ShowMainWindow", "FeedBack", "Nic"]), sig, args
    if n == 2:
        return target, PROPS, "Get", "ss", (WINDOW, rng.choice(["DataAsString", "Handle", "DataModified", "ID", "Nic", ""]))
    if n == 3:
        return target, PROPS, "Set", "ssv", (WINDOW, "DataAsString", ("s", wrong_text(rng)))
    if n == 4:
        return target, PROPS, "Set", "ssv", (WINDOW, rng.choice(["ID", "DataAsString", "Handle"]),
                                            rng.choice([("i", 7), ("b", True), ("x", -1), ("s", "id")]))
    if n == 5:
        return target, PROPS, "GetAll", "s", (WINDOW,)
    if n == 6:
        sig = rng.choice(["", "s", "i", "bb"])
        return target, WINDOW, "Close", sig, args_for(rng, sig)
    if n == 7:
        sig = rng.choice(["", "s", "i", "sv", "ssi"])
        return target, PROPS, rng.choice(["Get", "Set", "GetAll"]), sig, args_for(rng, sig)
    if n == 8:
        return target, "org.freedesktop.DBus.Introspectable", "Introspect", "", ()
    if n == 9:
        return target, rng.choice(["pl.qeltv.Nic", WINDOW, ""]) or None, rng.choice(["Close", "X"]), "", ()
    if n == 10:
        return ROOT, SERVER, "ShowMainWindow", "xb", (rng.randrange(-5, 5), rng.random() < 0.5)
    if n == 11:
        return ROOT, SERVER, "FeedBack", "o", (rng.choice(["/", ROOT, "/a/b"]),)
    if n == 12:
        return target, "org.freedesktop.DBus.Peer", "Ping", "", ()
    # now and then a text about the size the program takes, or twice that
    size = rng.choice([LIMIT - 64, LIMIT + 1, 2 * LIMIT]) if rng.random() < 0.1 else rng.randrange(64, 4096)
    return ROOT, SERVER, "NewWindow", "xbs", (0, False, "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=NIEMA\r\n" + "x" * size)


def check_answered(what, answer):
    kind, error, text = answer
    if kind == 0:
        fail("no answer to " + what)
    if kind == 3 and error.startswith(SERVICE) and not text:
        fail("an error without its message: %s to %s" % (error, what))


def burst(bus, calls, expect=None):
    """Sends the calls at once, then takes every answer; returns them."""
    serials = [bus.send(SERVICE, *c) for c in calls]
    answers = [bus.reply(s) for s in serials]
    for c, a in zip(calls, answers):
        check_answered("%s %s(%s)" % (c[0], c[2], c[3]), a)
        if expect and not expect(c, a):
            fail("unexpected answer %r to %s %s" % (a[:2], c[0], c[2]))
    return answers


def press_escape(env, title):
    """Escape, through the X server, once the window of this title (its start) is the active one."""
    for _ in range(600):
        active = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=env, capture_output=True, text=True)
        if active.stdout.startswith(title):
            subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
            return
        time.sleep(0.1)
    fail("the window \"%s\" did not come up" % title)


# ---- the run -------------------------------------------------------------------------------

def main():
    program = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 2012
    rng = random.Random(seed)
    work = tempfile.mkdtemp()
    procs = []
    try:
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
                   XDG_CACHE_HOME=work + "/cache", XDG_RUNTIME_DIR=work + "/run")
        os.makedirs(work + "/run", mode=0o700)
        # the program is ended by a signal at the end: its leaks are no finding; the X keyboard
        # library reads one byte past a string it hands strndup
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0:intercept_strndup=0"
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                                pass_fds=(wfd,), stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(wfd)
        with os.fdopen(rfd) as r:
            display = r.readline().strip()
        if not display:
            fail("Xvfb did not start")
        env.update(DISPLAY=":" + display, QT_QPA_PLATFORM="xcb")
        procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        out = open(work + "/out.txt", "w")
        prog = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT)
        procs.append(prog)

        def alive(after):
            if prog.poll() is not None:
                fail("the program ended (status %s) after %s:\n%s" % (prog.returncode, after, open(work + "/out.txt").read()[-4000:]))

        a = Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        b = Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        for _ in range(600):
            alive("its start")
            if a.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "s",
                      (SERVICE,))[0] == 2:
                owner = a.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", "s", (SERVICE,))
                if owner[0] == 2:
                    break
            time.sleep(0.1)
        else:
            fail("the program did not take its bus name")
        probe = (ROOT, SERVER, "NewWindow", "xbs", (0, False, "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=NIEMA\r\n[ENDDATA]"))

        # The first window asks the update question once it is active, that is once the
        # welcome window over it is closed (Escape): calls meanwhile are answered Busy at once,
        # and no window is made.
        press_escape(env, "Od autora")
        for _ in range(600):
            answer = a.call(SERVICE, *probe)
            check_answered("the probe", answer)
            if answer[1] == BUSY:
                break
            time.sleep(0.05)
        else:
            fail("the update question did not come")
        during = [random_call(rng, ROOT + "/window/none") for _ in range(200)]
        for client in (a, b):
            burst(client, during[:100], lambda c, ans: ans[1] != SERVICE + ".Error.OpenFailed" and ans[0] != 0)
            burst(client, [probe] * 20, lambda c, ans: ans[1] == BUSY)
            during = during[100:]
        alive("the calls during the question")
        print("calls during the question: answered Busy at once")
        press_escape(env, "Pytanie")
        for _ in range(600):
            answer = a.call(SERVICE, *probe)
            if answer[1] != BUSY:
                break
            time.sleep(0.05)
        else:
            fail("the question did not go")

        # client A's window, then the calls of both clients
        made = a.call(SERVICE, ROOT, SERVER, "NewWindow", "xbs", (0, False, SET_TEXT), timeout=60)
        if made[0] != 2 or not (made[2] or "").startswith(ROOT + "/window/"):
            fail("client A got no window: %r" % (made,))
        path = made[2]
        sent = 0
        while sent < calls:
            client = a if rng.random() < 0.5 else b
            batch = [random_call(rng, path) for _ in range(min(20, calls - sent))]
            answers = burst(client, batch)
            for c, ans in zip(batch, answers):
                if client is b and c[0] == path and c[1] in (PROPS, WINDOW) and ans[0] == 2:
                    fail("client B was served on A's window: %s" % c[2])
            sent += len(batch)
            alive("%d calls" % sent)
        print("%d calls answered" % sent)

        # eight texts of 8 MB naming no form, at once: each is refused, and none is kept
        huge = "[BEGINDATA]\r\n[Files]\r\nProjectSymbol=NIEMA\r\n" + "x" * (8 << 20)
        burst(a, [(ROOT, SERVER, "NewWindow", "xbs", (0, False, huge))] * 8,
              lambda c, ans: ans[1] == "org.freedesktop.DBus.Error.InvalidArgs")
        alive("eight texts of 8 MB")

        started = time.monotonic()
        ping = b.call(owner[2], "/", "org.freedesktop.DBus.Peer", "Ping", timeout=5)
        if ping[0] != 2 or time.monotonic() - started > 1.0:
            fail("Ping: %r after %.2f s" % (ping[:2], time.monotonic() - started))
        # the wrong texts sent to the window left its set as it was
        text = a.call(SERVICE, path, PROPS, "Get", "ss", (WINDOW, "DataAsString"))
        if text[0] != 2 or "KOWALSKI" not in (text[2] or ""):
            fail("client A's window no longer serves it its set: %r" % (text[:2],))
        alive("the end")
        print("the program answers Ping and serves client A's window")
    finally:
        for p in reversed(procs):
            p.kill()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
