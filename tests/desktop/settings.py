"""The program started as a file manager or a script starts it and set up by hand: a file and a
folder named on the command line that do not open are said in a message box, and the program
then runs as without them; the welcome window closes with Enter; the settings window's check
box of the update check changes by a click on its box, on its words and by Space after Tab, and
"Kolor niebieski" reaches a set made after a restart, whose data are drawn blue. Driven only
through the X server.

    settings.py PROGRAM SHOTS_DIR
"""

import os
import shutil
import sys

from desk import Desktop, StepFailed, run_walk
import byhand
import walk

MISSING = "brak.TAVO2012NG"
FOLDER = "teczka.d"


def not_opened_is_said(d):
    d.step("a missing file and a folder on the command line: one message box, then the program without them")
    # the welcome window and the update question may come before the message or after it
    said, asked = [], []

    def message_seen():
        st = d.state()
        if "UWAGA!" in st["modal"]:
            said.append(d.ask("message"))
            return True
        if "Pytanie" in st["modal"]:
            d.click_rect(d.wait_rect("button Nie"))
            asked.append(True)
        return False
    d.wait(message_seen, "the message about the files named", 180)
    text = said[-1]
    for line in ("Nie można otworzyć pliku %s: nie ma takiego pliku." % MISSING,
                 "Nie można otworzyć pliku %s: to jest folder, a nie plik." % FOLDER):
        if line not in text:
            raise StepFailed("the message %r does not say %r" % (text, line))
    d.shot("files-not-opened")
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: "UWAGA!" not in d.state()["modal"], "the message to close", 30)
    return bool(asked)


def welcome_closed_by_enter(d, said_before_welcome):
    d.step("the welcome window closes with Enter; the update question answered \"Nie\"")
    # (the question comes once the welcome window is gone and the main window has the keyboard)
    byhand.close_welcome(d, question=not said_before_welcome, key="Return")
    d.wait(lambda: d.state()["modal"] == "-", "no question left")
    if d.state()["doc"] != "-":
        raise StepFailed("the program opened a document from a name that is no file: %s" % d.state()["doc"])


def check_box(d, name, want, how):
    d.wait(lambda: d.ask("checked " + name) == want, "%s %s after %s" % (name, want, how), 20)


def open_settings(d, tab):
    walk.menu(d, "Widok", "Właściwości programu")
    d.wait_state("active", "Właściwości programu", 20)
    d.click_rect(d.wait_rect("tab " + tab))


def update_check_by_hand(d):
    d.step("Właściwości programu › Internet: the update check by its box, its words, Tab and Space")
    open_settings(d, "Internet")
    box = d.wait_rect("widget c_AutoUpdate")
    # ("Nie" to the update question of the start left it unchecked)
    check_box(d, "c_AutoUpdate", "no", "\"Nie\" to the update question")
    x, y, w, h = box
    d.click(x + 8, y + h // 2)  # the box itself
    check_box(d, "c_AutoUpdate", "yes", "a click on its box")
    d.click(x + min(w - 5, 120), y + h // 2)  # its words
    check_box(d, "c_AutoUpdate", "no", "a click on its words")
    d.click(x + 8, y + h // 2)
    check_box(d, "c_AutoUpdate", "yes", "a click on its box from unchecked")
    d.shot("settings-update-check")
    # the keyboard: Tab goes round the window's controls and comes back to it; Space switches it
    d.wait(lambda: "c_AutoUpdate" in d.state()["focus"], "the keyboard in the check box clicked", 20)
    visited = []
    at = lambda: (d.state()["focus"], d.state()["focusat"])
    for _ in range(15):
        before = at()
        d.key("Tab")
        d.wait(lambda: at() != before, "Tab to move the keyboard from %s at %s" % before, 20)
        visited.append(d.state()["focus"].split(";")[1] or d.state()["focus"].split(";")[0])
        if "c_AutoUpdate" in d.state()["focus"]:
            break
    else:
        raise StepFailed("Tab never comes back to the check box: %s" % " > ".join(visited))
    d.key("space")
    check_box(d, "c_AutoUpdate", "no", "Space")

    d.step("Właściwości programu › Dokumenty: \"Kolor niebieski\" by a click, kept with OK")
    d.click_rect(d.wait_rect("tab Dokumenty"))
    check_box(d, "r_Blue", "no", "the first start")
    d.click_rect(d.wait_rect("widget r_Blue"))
    check_box(d, "r_Blue", "yes", "a click")
    d.shot("settings-blue")
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: "Właściwości programu" not in d.state()["active"], "the settings window to close", 20)


def restarted_keeps_them(d):
    d.step("Plik › Koniec, the program started again: both settings kept")
    walk.menu(d, "Plik", "Koniec")
    d.wait(lambda: d.app.poll() is not None, "the program to end", 60)
    d.procs.remove(d.app)
    d.start_program()
    byhand.close_welcome(d)
    open_settings(d, "Internet")
    check_box(d, "c_AutoUpdate", "no", "a restart")
    d.click_rect(d.wait_rect("tab Dokumenty"))
    check_box(d, "r_Blue", "yes", "a restart")
    d.click_rect(d.wait_rect("button Anuluj"))
    d.wait(lambda: "Właściwości programu" not in d.state()["active"], "the settings window to close", 20)


def new_set_is_blue(d):
    d.step("a set made after the restart shows its data blue")
    walk.new_set(d, "PIT 37")
    d.fill("11", "KOWALSKI")
    d.wait_value("11", "KOWALSKI")
    r = d.show_field("11")

    def blue():
        pixels = d.screen_pixels(r)
        return sum(1 for p in pixels if p[2] > 150 and p[0] < 90 and p[1] < 90) >= 20
    d.wait(blue, "the surname in field 11 drawn blue", 20)
    d.shot("new-set-blue")


def main():
    program, shots = sys.argv[1], sys.argv[2]
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots)
    os.makedirs(os.path.join(d.docs, FOLDER), exist_ok=True)

    def steps(d):
        welcome_closed_by_enter(d, not_opened_is_said(d))
        update_check_by_hand(d)
        restarted_keeps_them(d)
        new_set_is_blue(d)

    return run_walk(d, "settings walk", steps, args=(MISSING, FOLDER))


if __name__ == "__main__":
    sys.exit(main())
