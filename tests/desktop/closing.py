"""Changed sets closed and saved through a real X server: a "Zapisz jako" into a folder the user
may not write changes nothing of the window and says so in front of it, the window manager's
close button clicked while the save question of "Koniec" is up closes nothing, and "Koniec" with
two changed windows asks each of them, "Anuluj" keeping both and "Nie" at both ending the program;
a client's Close(true) gets the user's answer to the save question, and a client reads
DataModified of a text alike whether NewWindow opened it or a Set put it in a window. Driven
only by pointer moves, clicks and keys sent through the X server; a failure names its step.

The program runs as an ordinary user (nobody) when the walk runs as root: root writes into any
folder whatever its mode, a user does not. A checkout that user cannot enter runs him the
program through a folder of the walk's (see Desktop.run_as_user).

    closing.py PROGRAM SHOTS_DIR
"""

import os
import re
import shutil
import subprocess
import sys

from desk import BusClient, Desktop, StepFailed, run_walk
import byhand
import walk
from walk import expect, menu, title_of

NOBODY = 65534
SERVICE = "pl.qeltv.Tavo2012NG"
ROOT = "/pl/qeltv/Tavo2012NG"
WINDOW = SERVICE + ".ITavoWindow"
BUSY = SERVICE + ".Error.Busy"
CLIENT_SET = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[FormulData]", "11=KOWALSKI", "12=JAN",
                          "[ENDDATA]"))


class UserDesktop(Desktop):
    def __init__(self, program, shots):
        shutil.rmtree(shots, ignore_errors=True)
        super().__init__(program, shots)
        # a folder the program's user may read but not write
        self.locked = os.path.join(self.home, "zablokowany")
        os.makedirs(self.locked)
        # why the program runs as the walk's own user, when it does although that is root
        self.not_as_user = None
        if os.geteuid() == 0:
            self.not_as_user = self.run_as_user(NOBODY)
            os.chown(self.locked, 0, 0)
        os.chmod(self.locked, 0o555)


def wm_answered(d):
    """Waits until the window manager has handled all input sent before now: it answers a
    change of the number of desktops only after the events that came before it."""
    def desktops():
        out = subprocess.run(["xdotool", "get_num_desktops"], env=d.env, capture_output=True, text=True)
        return int(out.stdout.strip() or 0)
    want = 2 if desktops() != 2 else 3
    d.xdo("set_num_desktops", want)
    d.wait(lambda: desktops() == want, "the window manager to answer")


def doc_windows(d):
    return [w for w in d.x_windows() if w["transient_for"] is None and "Tavo" in w["title"]]


def click_close_box(d, wid):
    """A click on the close button at the right end of the window manager's title bar."""
    info = subprocess.run(["xwininfo", "-id", hex(wid)], env=d.env, capture_output=True, text=True).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    width = int(re.search(r"Width:\s+(\d+)", info).group(1))
    extents = [int(v) for v in re.findall(r"\d+", d.xprop("-id", hex(wid), "_NET_FRAME_EXTENTS").partition("=")[2])]
    if len(extents) != 4 or extents[2] < 8:
        raise StepFailed("the window has no title bar of the window manager (%s)" % extents)
    left, right, top, _ = extents
    d.click(x + width + right - top // 2, y - top // 2)


def changed_set(d, field, text):
    walk.new_set(d, "PIT 37")
    d.fill(field, text)
    d.wait_value(field, text)
    d.key("Escape")
    d.wait_edit("-")


def save_as_into_locked_folder(d):
    d.step("\"Zapisz jako\" into a folder the user may not write: the error, and the window as it was")
    if d.not_as_user:
        # root writes into any folder whatever its mode
        print("SKIPPED: the program runs as root, who may write the locked folder (%s)" % d.not_as_user, flush=True)
        return
    caption = title_of(d)
    menu(d, "Plik", "Zapisz jako")
    d.wait_state("modal", "Zapisz formularze")
    folder = d.ask("label l_Dir")
    d.click_rect(d.wait_rect("button Zmień folder"))
    d.wait_state("modal", "Wybór foldera")
    d.wait(lambda: "QLineEdit" in d.state()["focus"], "the keyboard in the folder dialog's name box")
    d.key("ctrl+a")
    d.type(d.locked)
    d.key("Return")
    d.wait_state("modal", "Zapisz formularze")
    d.key("alt+a")
    d.wait(lambda: d.state()["focus"].startswith("QLineEdit;"), "the keyboard in the name box")
    d.key("ctrl+a")
    d.type("NIEZAPISANY")
    d.shot("save-as-locked")
    d.click_rect(d.wait_rect("button Zapisz"))
    d.wait(lambda: "Nie można zapisać" in d.ask("message"), "the message that the file cannot be written")
    # the message stands over the window whose save failed, not wherever the window manager puts it
    d.expect_in_front("Błąd", caption)
    d.shot("save-as-refused")
    d.window_shot(d.x_window("Błąd")["id"], "save-as-refused-message")
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: d.state()["modal"] == "-", "the message to close")
    expect("files in the locked folder", os.listdir(d.locked), [])
    expect("the window's caption", title_of(d), caption)
    expect("the caption the window manager shows", [w["title"] for w in doc_windows(d)], [caption])

    d.step("the next \"Zapisz jako\" offers the folder offered before")
    menu(d, "Plik", "Zapisz jako")
    d.wait_state("modal", "Zapisz formularze")
    expect("the folder offered", d.ask("label l_Dir"), folder)
    expect("the folder offered, not the locked one", folder.startswith("=") and d.locked not in folder, True)
    d.click_rect(d.wait_rect("button Anuluj"))
    d.wait(lambda: d.state()["modal"] == "-", "the dialog to close")
    expect("the window's caption", title_of(d), caption)


def close_box_at_question(d):
    window = doc_windows(d)
    expect("document windows", len(window), 1)
    wid = window[0]["id"]
    # the question asked for the program's end and for the window's own close; the set stays
    # changed after "Anuluj", so that the second is asked as well
    for asked_by, ask in (("\"Koniec\"", lambda: menu(d, "Plik", "Koniec")), ("the close button", lambda: click_close_box(d, wid))):
        d.step("the save question of %s, and the window's close button clicked while it is up: nothing closes" % asked_by)
        ask()
        d.wait_state("modal", "Zamykanie")
        click_close_box(d, wid)
        wm_answered(d)
        d.shot("close-box-at-question")
        d.click_rect(d.wait_rect("button Anuluj"))
        d.wait(lambda: d.state()["modal"] == "-", "the question to close")
        wm_answered(d)
        expect("the document windows after \"Anuluj\"", [w["id"] for w in doc_windows(d)], [wid])
        d.wait_value("12", "ADAM")


def client_close_answered(d):
    """A client's Close(true) of its window, whose set the user changed, is answered with the
    user's answer once he has given it: false after Escape (the window stays), true after
    "Nie" (the window goes). Another Close(true) meanwhile is answered Busy, and asks nothing."""
    d.step("a client's window, its set changed by the user")
    mine = title_of(d)
    client = BusClient(d)
    before = {w["id"] for w in doc_windows(d)}
    made = client.call(SERVICE, ROOT, SERVICE + ".ITAVO2012QEL", "NewWindow", "xbs", (0, False, CLIENT_SET))
    expect("the answer to NewWindow", made[:2], (2, None))
    path = made[2]
    new = []
    d.wait(lambda: new.extend(w for w in doc_windows(d) if w["id"] not in before) or new, "the client's window")
    theirs = new[0]
    d.activate(theirs["title"])
    d.wait(lambda: d.value("12") == "JAN" and d.state()["modal"] == "-", "the client's set in front")
    d.fill("12", "EWA")
    d.wait_value("12", "EWA")
    d.key("Escape")
    d.wait_edit("-")

    close = (SERVICE, path, WINDOW, "Close", "b", (True,))
    d.step("the client's Close(true): the save question; Close(true) again meanwhile answered Busy")
    asking = client.send(*close)
    d.wait_state("modal", "Zamykanie")
    d.expect_in_front("Zamykanie", theirs["title"])
    d.window_shot(d.x_window("Zamykanie")["id"], "client-close-question")
    expect("the answer to Close(true) asked again during the question", client.call(*close)[:2], (3, BUSY))
    # the answers come in the order the program gives them: the first call's would be here by now
    expect("the first Close(true) answered before the user answered", client.answered(asking), False)

    d.step("Escape at the question: the client's Close(true) gets false, the window stays")
    d.key("Escape")
    expect("the answer to Close(true) after Escape", client.reply(asking), (2, None, False))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")
    expect("the client's window after Escape", theirs["id"] in [w["id"] for w in doc_windows(d)], True)

    d.step("Close(true) again, \"Nie\": the answer true, the window gone")
    asking = client.send(*close)
    d.wait_state("modal", "Zamykanie")
    d.expect_in_front("Zamykanie", theirs["title"])
    d.click_rect(d.wait_rect("button Nie"))
    expect("the answer to Close(true) after \"Nie\"", client.reply(asking), (2, None, True))
    d.wait(lambda: theirs["id"] not in [w["id"] for w in doc_windows(d)], "the client's window to go")
    d.activate(mine)


def client_flags_agree(d):
    """A client compares flags: a text opened by NewWindow and the same text set into another
    window read back DataModified alike (false), and so does a text set over the user's change,
    which the flag shows until then."""
    d.step("DataModified after NewWindow(text), after Set(text) in another window, and after a Set over a change")
    client = BusClient(d)
    get = lambda path: client.call(SERVICE, path, "org.freedesktop.DBus.Properties", "Get", "ss", (WINDOW, "DataModified"))
    put = lambda path: client.call(SERVICE, path, "org.freedesktop.DBus.Properties", "Set", "ssv",
                                   (WINDOW, "DataAsString", ("s", CLIENT_SET)))
    before = {w["id"] for w in doc_windows(d)}
    opened = client.call(SERVICE, ROOT, SERVICE + ".ITAVO2012QEL", "NewWindow", "xbs", (0, False, CLIENT_SET))[2]
    empty = client.call(SERVICE, ROOT, SERVICE + ".ITAVO2012QEL", "NewWindow", "xbs", (0, False, ""))[2]
    expect("the answer to Set(text) in an empty window", put(empty)[:2], (2, None))
    expect("DataModified after NewWindow(text), then after Set(text)", (get(opened), get(empty)),
           ((2, None, False), (2, None, False)))
    new = []
    d.wait(lambda: new.extend(w for w in doc_windows(d) if w["id"] not in before) or len(new) >= 2, "the client's windows")
    d.activate(new[0]["title"])
    d.wait(lambda: d.value("12") == "JAN" and d.state()["modal"] == "-", "a client's set in front")
    d.fill("12", "EWA")
    d.wait_value("12", "EWA")
    d.key("Escape")
    d.wait_edit("-")
    changed = [p for p in (opened, empty) if get(p) == (2, None, True)]
    expect("windows DataModified after the user's change", len(changed), 1)
    expect("the answer to Set(text) over the change", put(changed[0])[:2], (2, None))
    expect("DataModified after Set(text) over the change", get(changed[0]), (2, None, False))
    for path in (opened, empty):
        client.call(SERVICE, path, WINDOW, "Close", "b", (False,))


def exit_with_two_changed_windows(d):
    d.step("a second window with a changed set")
    first = doc_windows(d)[0]["id"]
    menu(d, "Plik", "Nowe okno")
    d.wait(lambda: len(doc_windows(d)) == 2, "the second window")
    second = [w["id"] for w in doc_windows(d) if w["id"] != first][0]
    d.wait(lambda: d.x_active() == second, "the second window in front")
    changed_set(d, "12", "EWA")

    def ask_and_answer(answer, shot):
        """The save question, in front of the document window it is about: answered; that window."""
        d.wait_state("modal", "Zamykanie")
        box = d.x_window("Zamykanie")
        asked = [w for w in doc_windows(d) if w["id"] == box["transient_for"]]
        if not asked:
            raise StepFailed("the save question stands over no document window")
        d.expect_in_front("Zamykanie", asked[0]["title"])
        d.shot(shot)
        d.click_rect(d.wait_rect("button " + answer))
        d.wait(lambda: box["id"] not in [w["id"] for w in d.x_windows()], "the question to go")
        return asked[0]["id"]

    d.step("\"Koniec\": \"Nie\" at the first window asked, \"Anuluj\" at the second keeps both")
    menu(d, "Plik", "Koniec")
    first_asked = ask_and_answer("Nie", "exit-first-question")
    second_asked = ask_and_answer("Anuluj", "exit-second-question")
    if first_asked == second_asked:
        raise StepFailed("the same window %r was asked twice" % first_asked)
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")
    wm_answered(d)
    expect("the document windows after \"Anuluj\"", sorted(w["id"] for w in doc_windows(d)), sorted([first, second]))

    d.step("\"Koniec\": \"Nie\" at both windows ends the program")
    menu(d, "Plik", "Koniec")
    ask_and_answer("Nie", "exit-again-first")
    ask_and_answer("Nie", "exit-again-second")
    d.wait(lambda: d.app.poll() is not None, "the program to end")
    expect("the program's status", d.app.returncode, 0)


def main():
    program, shots = sys.argv[1], sys.argv[2]

    def steps(d):
        byhand.start(d)
        changed_set(d, "12", "ADAM")
        save_as_into_locked_folder(d)
        close_box_at_question(d)
        client_close_answered(d)
        client_flags_agree(d)
        exit_with_two_changed_windows(d)

    return run_walk(UserDesktop(program, shots), "closing", steps)


if __name__ == "__main__":
    sys.exit(main())
