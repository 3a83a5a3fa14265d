"""The windows of the program on a real X server with a window manager: the main window, the
new-declaration wizard, the settings window, the layout library's print window and the sending
dialog each open with their frame whole on the screen, their texts whole and no control
covering another, on a small screen as on a large one, and the go-to box's window clear of
the menus and tool bars and the same size when opened again; the wizard's steps under the forms
show whole, without scrolling, on every page that has them. Driven only through the X server; the frames
are read from the X server too, what is cut from the program's test socket.

    dialogs.py PROGRAM SHOTS_DIR WIDTHxHEIGHT
"""

import re
import shutil
import sys
import time

from desk import Desktop, StepFailed, run_walk
import byhand
import printwindow
import walk

# faults in the parts Qt draws inside its own controls (a spin box's or an editable list's
# edit), and the size grip drawn over a corner, are Qt's, not the window's; the library's
# preview has its button in its corner, over the sheet
QT_PARTS = ("QLineEdit qt_spinbox_lineedit ", "QLineEdit  is ", "QSizeGrip", "QToolButton b_maximize and ")


def window_whole(d, title, body):
    """The window whose title begins with title: its frame whole on the screen once the window
    manager has placed it, and nothing cut in its child body."""
    # (the window is looked for by the part of its title before any letter outside ASCII or
    # sign that xdotool's pattern would read otherwise)
    title = re.match(r"[A-Za-z0-9 ,:]*", title).group(0)
    found = []
    try:
        d.wait(lambda: found.append(printwindow.frame_of(d, title)) or printwindow.whole_on_screen(found[-1]),
               "%s whole on the %dx%d screen" % (title, printwindow.WIDTH, printwindow.HEIGHT), 15)
    except StepFailed:
        raise StepFailed("%s is not whole on the %dx%d screen: frame %s\n%s"
                         % (title, printwindow.WIDTH, printwindow.HEIGHT, found[-1:], x_report(d, found[-1:])))
    time.sleep(1.0)  # and it stays there once the window manager is done with it
    frame = printwindow.frame_of(d, title)
    if not printwindow.whole_on_screen(frame):
        raise StepFailed("%s left the screen after it was placed: frame %s" % (title, frame))
    got = d.ask("cut " + body)
    faults = [f for f in got.split(" | ") if f not in ("ok", "none") and not f.startswith(QT_PARTS)]
    if got == "none" or faults:
        raise StepFailed("%s at %s: %s" % (title, frame, got if got == "none" else " | ".join(faults)))


def text_in_sight(d, name, page):
    """The label of that name shows its whole text: it has the height its text needs at the
    width it got (the cut check of its page), and each panel around it, up to the window,
    and the screen show it to its bottom."""
    got = []

    def whole():
        chain = d.ask("chain " + name)
        cut = d.ask("cut " + page)
        got[:] = [chain, cut]
        if chain == "none" or cut != "ok":
            return False
        rects = [tuple(int(v) for v in part.split()[1:5]) for part in chain.split(" | ")]
        rects.append((0, 0, printwindow.WIDTH, printwindow.HEIGHT))
        x, y, w, h = rects[0]
        return all(ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah for ax, ay, aw, ah in rects[1:])
    try:
        d.wait(whole, "%s whole in sight" % name, 15)
    except StepFailed:
        raise StepFailed("%s is not whole in sight: %s\ncut %s: %s" % (name, got[0], page, got[1]))


def x_report(d, found):
    """What the X server and the window manager hold of the window, for a failure's report."""
    if not found or not found[-1]:
        return ""
    wid = found[-1][0]
    return (printwindow.x(d, "xwininfo", "-all", "-id", wid) +
            printwindow.x(d, "xprop", "-id", wid, "WM_NORMAL_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                          "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE"))


def modal_whole(d, title, body, shot):
    """The modal window of that title whole, pictured and closed with its "Zamknij"; the
    question about the new return's empty fields before it is answered: go on."""
    d.wait(lambda: d.state()["modal"] != "-", "the error question or %s" % title, 30)
    if title not in d.state()["modal"]:
        d.click_rect(d.wait_rect("button Nie"))
    d.wait_state("modal", title, 30)
    window_whole(d, title, body)
    d.shot(shot)
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: d.state()["modal"] == "-", "%s to close" % title, 20)


def modal_title(d):
    return d.state()["modal"].split(";")[-1]


def main():
    program, shots, size = sys.argv[1], sys.argv[2], sys.argv[3]
    width, height = (int(v) for v in size.split("x"))
    printwindow.WIDTH, printwindow.HEIGHT = width, height
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots, width, height)

    def steps(d):
        walk.start(d)

        d.step("the main window opens whole, its notice whole")
        window_whole(d, walk.title_of(d), "Panel1")
        d.shot("main-window")

        d.step("the wizard opens whole")
        d.click_rect(d.wait_rect("button Twórz nowe PIT-y"))
        d.wait(lambda: d.state()["modal"] != "-", "the wizard", 20)
        window_whole(d, modal_title(d), "PageControl1")
        d.shot("wizard")

        d.step("the wizard's steps whole under the forms, on each page that has them")
        d.click_rect(d.wait_rect("widget Label10"))
        for tab, page, panel in ((None, "PagePodatnik", "p_Info"),
                                 ("Małżonków RAZEM", "PageRazem", "p_Info_w"),
                                 ("Małżonków OSOBNO", "PageOsobno", "p_Info_op"),
                                 ("ŻONA rozliczająca się osobno", "PageOsobno", "p_Info_om")):
            if tab:
                d.click_rect(d.wait_rect("tab " + tab))
            text_in_sight(d, panel, page)
            d.shot("wizard-" + panel)
        d.click_rect(d.wait_rect("tab Podatnika"))
        d.click_rect(d.wait_rect("button PIT 37"))
        d.click_rect(d.wait_rect("button Akceptuj"))
        d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] != "-", "the new set's window", 30)

        d.step("the settings window opens whole")
        walk.menu(d, "Widok", "Właściwości programu")
        d.wait_state("active", "Właściwości programu", 20)
        window_whole(d, "Właściwości programu", "PageControl")
        d.shot("settings")
        d.click_rect(d.wait_rect("button Anuluj"))
        d.wait(lambda: "Właściwości programu" not in d.state()["active"], "the settings window to close", 20)

        d.step("the layout library's print window opens whole")
        walk.menu(d, "Plik", "Drukuj")
        modal_whole(d, "Drukowanie", "PrinterFrame", "library-print")

        d.step("the sending dialog opens whole (for a set saved first)")
        walk.save_as(d, "KOWALSKI")
        walk.menu(d, "Plik", "Wyślij >>", "Zeznania do Urzędu")
        modal_whole(d, "Wysyłanie zeznania", "Panel2", "sending")

        # (on a large screen a maximised window's last tool bar stretches to the row's end)
        byhand.go_to_window_placed(d)

    return run_walk(d, "dialogs walk at %s" % size, steps)


if __name__ == "__main__":
    sys.exit(main())
