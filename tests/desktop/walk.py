"""The taxpayer's road through a real X server: the program is started under Xvfb with a window
manager and driven only by pointer moves, clicks and keys sent through the X server. Each step
leaves a screenshot in the shots folder; a failure names its step.

    walk.py PROGRAM SHOTS_DIR EDEKXML
"""

import os
import re
import shutil
import subprocess
import sys
import time

from desk import Desktop, StepFailed, run_walk


def expect(what, got, want):
    if got != want:
        raise StepFailed("%s: %r, expected %r" % (what, got, want))


def start(d):
    d.step("start: the welcome window, then the update question")
    # a loaded machine may show the window long before it has the keyboard: the walk
    # brings it to the front itself
    d.activate("Od autora", 180)
    d.wait_state("active", "Od autora")
    d.shot("welcome")
    d.key("Escape")
    d.wait_state("modal", "Pytanie", 20)
    d.shot("question")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")


def tips_and_welcome_in_front(d):
    """The tips from the start panel and the welcome window from the menu come up in front of
    the main window, transient for it and with the keyboard."""
    d.step("the tips and the welcome window in front of the main window")
    main = title_of(d)
    # (the link's left end: the notice box stands over the middle of the start panel)
    r = d.wait_rect("widget l_porady")
    d.click(r[0] + 10, r[1] + r[3] // 2)
    d.expect_in_front("Czy wiesz", main)
    d.shot("tips")
    d.key("alt+F4")
    d.wait(lambda: not [w for w in d.x_windows() if "Czy wiesz" in w["title"]], "the tips to close")
    # the button beside the link opens them again
    d.click_rect(d.wait_rect("widget b_porady"))
    d.expect_in_front("Czy wiesz", main)
    d.shot("tips-from-button")
    d.key("Escape")
    d.wait(lambda: not [w for w in d.x_windows() if "Czy wiesz" in w["title"]], "the tips to close")
    menu(d, "Pomoc", "O programie", "Okno powitalne")
    d.expect_in_front("Od autora", main)
    d.shot("welcome-from-menu")
    d.key("Escape")
    d.wait(lambda: not [w for w in d.x_windows() if "Od autora" in w["title"]], "the welcome window to close")
    d.wait(lambda: title_of(d) == main, "the main window in front again")


def new_set(d, form, attachments=(), situation="Label10", help=False):
    d.step("wizard: %s %s" % (form, " ".join(a for _, a in attachments)))
    d.click_rect(d.wait_rect("button Twórz nowe PIT-y"))
    d.wait(lambda: any(t in d.state()["modal"] for t in ("Wybierz zeznanie", "Zamykanie")), "the wizard")
    if "Zamykanie" in d.state()["modal"]:
        # the set shown before is not kept
        d.click_rect(d.wait_rect("button Nie"))
        d.wait_state("modal", "Wybierz zeznanie")
    d.click_rect(d.wait_rect("widget " + situation))  # Label10 "Sam podatnik,", Label13 "Małżonkowie razem,"
    if help:
        wizard_help(d)
    d.click_rect(d.wait_rect("button " + form))
    for group, button in attachments:
        d.click_rect(d.wait_rect("button " + group))
        d.click_rect(d.wait_rect("button " + button))
    d.shot("wizard")
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] != "-", "the new set's window", 30)


def wizard_help(d):
    d.step("a form's help from the wizard comes up in front of the wizard and takes the keyboard")
    wizard = d.state()["modal"].split(";")[2]
    d.click_rect(d.wait_rect("button ?"))
    d.wait_state("active", "TForm_HTML")
    d.expect_in_front(d.state()["active"].split(";", 2)[2], wizard)
    d.shot("wizard-help")
    d.key("Escape")
    d.wait(lambda: "TForm_HTML" not in d.state()["active"], "the help window to close")
    d.wait_state("active", "Wybierz zeznanie")


def frame_amount(d, field, control, amount):
    """Opens a field's sub-field frame by a click, types an amount into one of its boxes and
    leaves it with its "Dalej >" button."""
    d.click_field(field)
    d.wait_edit(field)
    d.click_rect(d.wait_rect("widget " + control))
    d.type(amount)
    d.shot("frame-%s" % field)
    d.click_rect(d.wait_rect("button Dalej >"))


def adder_on_41(d):
    """Advances in 41 through the adder (Ctrl+A), its rows typed with the keyboard alone: Tab
    and Enter go from a description to its amount and from an amount to the next row's
    description, and what is typed lands in that cell."""
    d.step("advances in 41 through the adder, three rows typed; the totals follow at once")
    d.click_field("41")
    d.wait_edit("41")
    d.key("ctrl+a")
    d.wait_state("modal", "Sumator kwot dla pola 41")
    d.type("pracodawca A")
    d.key("Tab")
    d.type("3000")
    d.key("Tab")
    d.type("pracodawca B")
    d.key("Return")
    d.type("1500,50")
    d.key("Return")
    d.type("zlecenie")
    d.key("Tab")
    d.type("10*50-0,50")
    d.wait(lambda: "LineEdit;" in d.state()["focus"], "the keyboard in the amount's cell editor")
    d.shot("adder")
    d.click_rect(d.wait_rect("button Zapamiętaj"))
    d.wait(lambda: d.state()["modal"] == "-", "the adder to close")
    d.wait_value("41", "5 000,00")
    d.wait_value("63", "5 000,00")
    d.shot("adder-stored")


def pit37(d):
    new_set(d, "PIT 37", [("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O")], help=True)

    d.step("the pointer over a field frames it")
    r = d.show_field("11")
    d.move(r[0] + r[2] // 2, r[1] + r[3] // 2)
    d.wait(lambda: d.ask("marked 11") == "yes", "the hover frame on field 11")
    d.shot("hover")

    d.step("a click on field 1 opens its editor")
    d.click_field("1")
    d.wait_edit("1")
    d.shot("page1-field-open-by-click")
    d.type("90010100009")
    d.key("Tab")
    d.wait_value("1", "90010100009")

    d.step("names typed into 11 and 12")
    d.fill("11", "KOWALSKI")
    d.fill("12", "JAN")
    d.wait_value("11", "KOWALSKI")
    d.wait_value("12", "JAN")

    d.step("boxes of field 10 ticked with the mouse")
    # (the boxes of 6 follow the wizard's choice in a taxpayer's own set: they take no click)
    d.click_field("10 #2")
    d.wait_value("10 #2", "True")
    d.wait_value("10 #1", "False")
    d.click_field("10 #1")
    d.wait_value("10 #1", "True")
    d.wait_value("10 #2", "False")

    d.step("revenue 37 and costs through the frame of 38")
    d.fill("37", "60000")
    d.wait_value("37", "60 000,00")
    frame_amount(d, "38", "e_KosztySP", "1335")
    d.wait_value("38", "1 335,00")

    d.step("contributions through the frames of 91 and 108, advances in 41")
    frame_amount(d, "91", "S_291", "8226")
    frame_amount(d, "108", "S_308", "4012,49")
    adder_on_41(d)

    d.step("F1 in a field opens its help page; Esc closes it and the keyboard is back in the field")
    d.click_field("37")
    d.wait_edit("37")
    d.key("F1")
    d.wait_state("active", "TForm_HTML", 20)
    d.shot("field-help")
    d.step("\"Drukuj\" of the help window opens the print dialog in front of it; Esc closes it")
    d.click_rect(d.wait_rect("button Drukuj"))
    d.wait_state("modal", "QPrintDialog")
    d.shot("help-print-dialog")
    d.key("Escape")
    d.wait(lambda: d.state()["modal"] == "-", "the print dialog to close")
    d.wait_state("active", "TForm_HTML")
    d.key("Escape")
    d.wait(lambda: "TForm_HTML" not in d.state()["active"], "the help window to close")
    d.wait(lambda: d.state()["focus"].startswith("QPlainTextEdit") and d.state()["edit"] == "37",
           "the keyboard back in field 37")

    d.step("keys on the page: Esc leaves the field, Tab goes on, Page Down moves 8/10 of the view")
    d.key("Escape")
    d.wait_edit("-")
    d.key("Tab")
    d.wait(lambda: d.state()["edit"] not in ("-", "41"), "Tab to open the field after 41")
    d.key("Escape")
    d.wait_edit("-")
    v = d.view()
    d.key("Next")
    d.wait(lambda: d.view()[5] != v[5], "the view to move")
    moved = d.view()[5] - v[5]
    if moved != v[3] // 10 * 8:
        raise StepFailed("Page Down moved the view %d px, expected %d" % (moved, v[3] // 10 * 8))
    d.key("Prior")

    d.step("the go-to box: Enter opens the field with the keyboard in it, twice the same number too")
    for _ in range(2):
        d.click_rect(d.wait_rect("widget l_Fields"))
        d.type("41")
        d.key("Return")
        d.wait_edit("41")
        d.wait(lambda: d.state()["focus"].startswith("QPlainTextEdit"), "the keyboard in field 41")
        d.key("Escape")
        d.wait_edit("-")


def pito(d):
    d.step("PIT/O: two children in part E, the relief of 35 from their months")
    d.click_rect(d.wait_rect("tab PIT/O"))
    d.wait(lambda: d.state()["doc"] == "PITO_18A", "the PIT/O page")
    d.fill("91", "05231512348")
    d.click_field("95 #1")
    d.wait_value("95 #1", "True")
    d.fill("101", "07230333339")
    d.click_field("105 #1")
    d.wait_value("105 #1", "True")
    d.click_field("35")
    d.wait_edit("35")
    d.click_rect(d.wait_rect("widget c_mies"))
    d.shot("frame-35")
    d.click_rect(d.wait_rect("button Dalej >"))
    d.wait_value("235", "2 224,08")
    d.shot("pito")

    d.step("PIT-37 takes the relief: 112, 118, 121")
    d.click_rect(d.wait_rect("tab PIT-37"))
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the PIT-37 page")
    d.wait_value("112", "2 224,08")
    d.wait_value("118", "2 286")
    d.wait_value("121", "2 714")
    d.show_field("112")
    d.shot("totals")


def pick_from_popup(d, menu_name, item, shot=None):
    d.wait_state("popup", menu_name)
    if shot:
        d.shot(shot)
    d.click_rect(d.wait_rect("menu " + item))
    d.wait(lambda: d.state()["popup"] == "-", "the menu to close")


def strip_popup(d, item, menu_name="PopupIconMenu", shot=None):
    """A right click on the miniature strip and an item of its pop-up."""
    r = d.wait_settled_rect("widget IconWindow")
    d.click(r[0] + r[2] // 2, r[1] + r[3] // 2, button=3)
    pick_from_popup(d, menu_name, item, shot)


def icons_drop_down(d, item, menu_name="PopupIconMenu", shot=None):
    """The arrow of the tool bar's "Miniaturki" button and an item of its drop-down."""
    r = d.rect("widget b_Icons")
    bar = None
    if r is None:
        # a narrow window keeps the button in its tool bar's overflow: the bar's "››" shows it
        bar = d.wait_rect("widget tb_GoToPage")
        d.click(bar[0] + bar[2] - 5, bar[1] + bar[3] // 2)
        r = d.wait_rect("widget b_Icons")
    d.click(r[0] + r[2] - 4, r[1] + r[3] // 2)
    pick_from_popup(d, menu_name, item, shot)
    if bar is not None:
        # the open overflow closes by itself when the bar finds, after the pop-up, the pointer
        # gone from it; with the pointer on "››" (once the program has seen it there) it stays as
        # it is, so "››" closes it if it is still open and nothing can open it again
        ext = (bar[0] + bar[2] - 5, bar[1] + bar[3] // 2)
        d.move(*ext)
        d.wait(lambda: d.ask("under tb_GoToPage") == "yes", "the pointer in the tool bar")
        if d.rect("widget b_Icons") is not None:
            d.click(*ext)
        d.wait(lambda: d.rect("widget b_Icons") is None, "the tool bar's overflow to close")


def strip_beside_view(d, side):
    """The docked strip lies on that side of the page view."""
    def check():
        strip, v = d.rect("widget p_Icon"), d.view()
        if strip is None or v is None:
            return False
        if side == "top":
            return strip[1] + strip[3] <= v[1] and strip[2] > strip[3]
        return strip[0] + strip[2] <= v[0] and strip[3] > strip[2]
    d.wait(check, "the miniatures %s of the pages" % ("above" if side == "top" else "left"))


def miniatures(d):
    d.step("the miniature strip's pop-up: a right click, \"U góry\" puts the strip above the pages")
    strip_popup(d, "U góry", shot="miniatures-popup")
    strip_beside_view(d, "top")
    d.shot("miniatures-top")

    d.step("\"Ukryj\" from the pop-up hides the strip; the tool bar button's drop-down shows it again")
    strip_popup(d, "Ukryj")
    d.wait(lambda: d.rect("widget p_Icon") is None, "the strip to hide")
    d.shot("miniatures-hidden")
    icons_drop_down(d, "Ukryj")
    strip_beside_view(d, "top")

    d.step("the drop-down floats the strip in a window of its own; its pop-up there turns it upright")
    window = title_of(d)
    icons_drop_down(d, "W osobnym oknie", shot="miniatures-drop-down")
    # the window manager gives the new window the keyboard; the right click goes where the X
    # server shows the strip, which a loaded machine has been seen to differ from where the
    # program holds it (a click at the program's place then fell on the desktop)
    at = shown_strip(d, d.activate("Miniaturki - "))
    d.click(*at, button=3)
    pick_from_popup(d, "PopupIconWindowMenu", "Pionowo", "miniatures-floating-popup")
    d.wait(lambda: (lambda r: r is not None and r[3] > r[2])(d.rect("widget IconWindow")), "the floating strip upright")
    d.shot("miniatures-floating")

    d.step("\"Razem z formularzem\" from the drop-down docks the strip on the left again")
    d.activate(window)
    icons_drop_down(d, "Razem z formularzem", "PopupIconWindowMenu")
    d.wait(lambda: not [w for w in d.x_windows() if w["title"].startswith("Miniaturki - ")], "the strip's window to go")
    strip_beside_view(d, "left")
    d.shot("miniatures-left")

    d.step("dragging the strip's edge to the left narrows it; the tree above it has its \"+ / -\" button")
    # the strip fits itself to its pages once it is docked again: the edge is taken where it
    # stands after that, as a person takes it where they see it
    strip = d.wait_settled_rect("widget p_Icon")
    x, y = strip[0] + strip[2] + 2, strip[1] + strip[3] // 2
    d.move(x, y)
    d.xdo("mousedown", 1)
    # the strip follows the pointer while the button is down
    for dx in (15, 30):
        d.move(x - dx, y)
        d.wait(lambda: (lambda r: r is not None and r[2] <= strip[2] - dx + 5)(d.rect("widget p_Icon")),
               "the strip's edge to follow the pointer %d px to the left" % dx)
    d.xdo("mouseup", 1)
    d.wait(lambda: (lambda r: r is not None and r[2] <= strip[2] - 20)(d.rect("widget p_Icon")), "the strip narrower")
    d.wait_rect("widget SpeedButton1")
    d.shot("miniatures-narrower")


def shown_strip(d, window):
    """Waits for the X server to show the window viewable and the program to show the strip in
    it; returns a point of the strip inside the window as the X server places it. A window just
    shown is mapped and placed by the window manager after the program has given it its place."""
    found = []

    def shown():
        info = subprocess.run(["xwininfo", "-id", hex(window["id"])], env=d.env, capture_output=True, text=True).stdout
        r = d.rect("widget IconWindow")
        if "IsViewable" not in info or r is None:
            return False
        x, y, w, h = (int(re.search(r"%s:\s+(-?\d+)" % k, info).group(1))
                      for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        # the strip's part of the window by the program's own layout, moved to where X has it
        top = d.rect("widget p_Icon")
        if top is None:
            return False
        px, py = x + r[0] - top[0] + r[2] // 2, y + r[1] - top[1] + r[3] // 2
        if not (x <= px < x + w and y <= py < y + h):
            return False
        found[:] = [px, py, (x, y, w, h), tuple(top[:4])]
        return True
    d.wait(shown, "%r shown by the X server with the strip in it" % window["title"])
    if found[2] != found[3]:
        print("the strip's window at %s by the X server, at %s by the program" % (found[2], found[3]), flush=True)
    return found[0], found[1]


def title_of(d, key="active"):
    return d.state()[key].split(";", 2)[2]


def question_by_mouse(d):
    """A family's set with errors: the question before printing takes a click on "Nie", and
    printing goes on to its window."""
    d.step("print with errors in the set: the question in front takes a click on \"Nie\"")
    d.key("Escape")
    d.wait_edit("-")
    window = title_of(d)
    menu(d, "Plik", "Drukuj")
    d.wait_state("modal", "UWAGA!")
    d.expect_in_front("UWAGA!", window)
    d.shot("question-before-print")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait_state("active", "Drukowanie, tworzenie PDF")
    d.shot("print-window")
    d.key("Escape")
    d.wait(lambda: d.state()["modal"] == "-" and title_of(d) == window, "the document window in front again")


def menu(d, *path):
    for i, item in enumerate(path):
        if i > 0:
            d.wait(lambda: d.state()["popup"] != "-", "the menu to open")
        d.click_rect(d.wait_rect("menu " + item))


def clear_editor(d):
    d.key("End", "shift+Home", "Delete")


def errors_and_undo(d):
    d.step("a PESEL error shows in the error panel; a double click there jumps to the field")
    d.fill("1", "90010100008")
    row = d.wait_rect("item W poz.1 numer PESEL")
    d.key("Escape")
    d.click_rect(row, double=True)
    d.wait_edit("1")
    d.shot("error-jump")
    clear_editor(d)
    d.type("90010100009")
    d.key("Tab")
    d.wait_value("1", "90010100009")
    d.wait(lambda: d.rect("item W poz.1 numer PESEL") is None, "the error to leave the panel")

    d.step("undo and redo of the data from the Edit menu")
    d.key("Escape")
    d.wait_edit("-")
    menu(d, "Edycja", "Cofnij ")
    d.wait_value("1", "90010100008")
    menu(d, "Edycja", "Przywróć ")
    d.wait_value("1", "90010100009")


def save_as(d, name, shot=None):
    """Ctrl+S in a set never saved: the file name typed in the save dialog; the saved file's path."""
    d.key("ctrl+s")
    d.wait_state("modal", "Zapisz formularze")
    d.key("ctrl+a")
    d.type(name)
    if shot:
        d.shot(shot)
    d.click_rect(d.wait_rect("button Zapisz"))
    d.wait(lambda: d.state()["modal"] == "-", "the save dialog to close")
    saved = os.path.join(d.home, "Documents", "Dokumenty KVd", name + ".TAVO2012NG")
    d.wait(lambda: os.path.exists(saved), saved)
    return saved


def save_and_reopen(d, edekxml):
    d.step("Ctrl+S saves the set under the taxpayer's name")
    d.key("Escape")
    saved = save_as(d, "KOWALSKI", "save")

    d.step("the saved file read without a window gives the figures of the page")
    run = subprocess.run([edekxml, saved], capture_output=True, env=dict(d.env, QT_QPA_PLATFORM="offscreen"))
    xml = run.stdout.decode("utf-8", "replace")
    for pos, want in (("112", "2224.08"), ("118", "2286"), ("121", "2714")):
        if "<P_%s>%s</P_%s>" % (pos, want, pos) not in xml:
            raise StepFailed("the saved file does not give %s=%s" % (pos, want))

    d.step("close the documents and reopen the set through the chooser")
    menu(d, "Plik", "Zamknij formularze")
    d.wait(lambda: d.state()["doc"] == "-", "the documents to close")
    d.click_rect(d.wait_rect("button Otwórz zapisane"))
    d.wait(lambda: d.state()["modal"] != "-", "the chooser")
    d.shot("chooser")
    d.click_rect(d.wait_rect("item Kowalski Jan 90010100009"))
    d.wait_rect("item KOWALSKI")  # the taxpayer's files
    d.shot("chooser-taxpayer")
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the reopened set", 30)
    d.wait_value("1", "90010100009")
    d.wait_value("118", "2 286")
    d.shot("reopened")
    return saved


def abandoned_opens_keep_the_change(d, saved):
    """A changed set: an open abandoned after the save question (the saved-sets chooser closed,
    the wizard cancelled) leaves the change unsaved and still asked about; a saved set chosen
    asks the question once and replaces the change."""
    d.step("a changed set, the saved-sets chooser closed: the set stays changed")
    d.fill("12", "ADAM")
    d.wait_value("12", "ADAM")
    d.key("Escape")
    d.wait_edit("-")
    d.click_rect(d.wait_rect("button Otwórz zapisane"))
    d.wait(lambda: d.state()["modal"] != "-", "the chooser")
    if "Zamykanie" in d.state()["modal"]:
        # (a question before the chooser must not take the change with it)
        d.click_rect(d.wait_rect("button Nie"))
        d.wait_state("modal", "Wybór zapisanych zeznań")
    d.wait_state("modal", "Wybór zapisanych zeznań")
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: d.state()["modal"] == "-", "the chooser to close")

    d.step("\"Twórz nowe PIT-y\" on the changed set asks the save question; \"Nie\" and the wizard cancelled keep the change")
    for _ in range(2):
        d.click_rect(d.wait_rect("button Twórz nowe PIT-y"))
        d.wait(lambda: d.state()["modal"] != "-", "the question or the wizard")
        expect("the window before the wizard of a changed set", "Zamykanie" in d.state()["modal"], True)
        d.shot("changed-set-question")
        d.click_rect(d.wait_rect("button Nie"))
        d.wait_state("modal", "Wybierz zeznanie")
        d.click_rect(d.wait_rect("button Anuluj"))
        d.wait(lambda: d.state()["modal"] == "-", "the wizard to close")
        d.wait_value("12", "ADAM")

    d.step("the saved set chosen: the save question once, \"Nie\", and the file's set replaces the change")
    d.click_rect(d.wait_rect("button Otwórz zapisane"))
    d.wait_state("modal", "Wybór zapisanych zeznań")
    d.click_rect(d.wait_rect("item Kowalski Jan 90010100009"))
    d.wait_rect("item KOWALSKI")
    d.click_rect(d.wait_rect("button OK"))
    d.wait_state("modal", "Zamykanie", 30)
    d.click_rect(d.wait_rect("button Nie"))
    # a second question would hold the open
    d.wait(lambda: d.state()["modal"] == "-" and d.value("12") == "JAN", "the saved set in place of the change", 30)
    d.wait(lambda: "KOWALSKI" in title_of(d), "the window named after the file")


def undo_keeps_the_file(d, saved):
    """A saved set, a document added to it and the addition undone: the set still names its
    file, and Ctrl+S saves there without a dialog."""
    d.step("\"Dołącz / odłącz\" adds the payment slip to the saved set; Edycja › Cofnij takes it away")
    window = title_of(d)
    menu(d, "Plik", "Dołącz / odłącz")
    d.wait_state("modal", "form_New2012")
    d.click_rect(d.wait_rect("button 4. Przelew / wpłata podatku"))
    d.click_rect(d.wait_rect("button Przelew podatkowy"))
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"] == "-", "the wizard to close", 30)
    d.wait_rect("tab Zapłata podatku")
    menu(d, "Edycja", "Cofnij ")
    d.wait(lambda: d.rect("tab Zapłata podatku") is None, "the slip to go")
    d.wait(lambda: title_of(d) == window, "the window's caption %r back" % window)
    d.shot("undo-of-the-set")

    d.step("Ctrl+S after the undo saves to the set's file without a dialog")
    # (a save puts a new file in place of the old one; the file is not touched here: a file
    # changed on disk since the window saved it is asked about first)
    before = os.stat(saved).st_ino
    d.key("ctrl+s")
    d.wait(lambda: d.state()["modal"] != "-" or os.stat(saved).st_ino != before, "the save", 30)
    expect("the window after Ctrl+S", d.state()["modal"], "-")
    d.wait(lambda: os.stat(saved).st_ino != before, "the file written")


LAST_YEAR_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "imports", "lastyear",
                              "Wspolny2011.Tavo2011NG")


def import_into_new_window(d):
    """Last year's set imported while a set is open: it opens in a window of its own, whose
    first page stands in front and takes a click, and the window it came from keeps its set."""
    d.step("last year's set imported into a new window through the menu and the chooser")
    folder = os.path.join(d.home, "Documents", "Dokumenty KVd")
    shutil.copy(LAST_YEAR_FILE, folder)
    d.key("Escape")
    first = d.state()["active"]
    menu(d, "Plik", "Importuj", "Z Tavo 2011")
    d.wait_state("modal", "Wybór zapisanych zeznań za rok: 2011", 30)
    d.click_rect(d.wait_rect("item Żółkiewski"))
    d.wait_rect("item Wspolny2011")
    d.shot("import-chooser")
    d.click_rect(d.wait_rect("button OK"))
    d.wait_state("modal", "Import danych z poprzedniego roku")
    d.shot("import-dialog")
    d.click_rect(d.wait_rect("button Importuj"))
    # the set has no PIT/D for last year's housing amounts: the import says so
    d.wait_state("modal", "UWAGA", 30)
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: d.state()["modal"] == "-", "the message to close")

    d.step("the new window shows the imported set's first page in front and takes a click there")
    # (the probe answers for the active window)
    d.wait_value("11", "Żółkiewski", 30)
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the imported PIT-37 in the new window")
    d.click_field("11")
    d.wait_edit("11")
    d.shot("imported-set")

    d.step("the new window closes unsaved; the first keeps its set")
    d.key("Escape")
    d.wait_edit("-")
    d.key("alt+F4")
    d.wait_state("modal", "Zamykanie", 20)
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"] == "-", "the new window to close")
    # the import's report stays open for the sending step; the window manager may give it the
    # keyboard when the new window goes
    d.wait(lambda: d.state()["active"] in (first,) or "Raport" in d.state()["active"], "a window in front")
    d.activate(first.split(";", 2)[2])
    d.wait(lambda: d.state()["active"] == first, "the first window in front again")
    d.wait_value("11", "KOWALSKI")
    d.wait_value("118", "2 286")


def report_in_front(d):
    """The import left its report open; the sending window shows it as it opens: in front of
    the sending window and taking a click while that window runs."""
    d.step("sending: the question takes a click; the report stands in front of the sending window and takes a click")
    d.x_window("Raport")
    window = title_of(d)
    menu(d, "Plik", "Wyślij", "Zeznania do Urzędu")
    d.wait(lambda: any(t in d.state()["modal"] for t in ("UWAGA!", "Wysyłanie zeznania")), "the sending window")
    if "UWAGA!" in d.state()["modal"]:
        d.expect_in_front("UWAGA!", window)
        d.click_rect(d.wait_rect("button Nie"))
    d.wait_state("modal", "Wysyłanie zeznania do systemu e-Deklaracje")
    sending = title_of(d, "modal")
    d.expect_in_front("Raport", sending, active=False)
    d.shot("report-over-sending")
    d.click_rect(d.wait_rect("widget HTMLViewer1"))
    d.wait_state("active", "Raport")
    d.key("Escape")
    d.wait_state("active", "Wysyłanie zeznania")
    d.key("Escape")
    d.wait(lambda: d.state()["modal"] == "-" and title_of(d) == window, "the document window in front again")


def pit38(d):
    d.step("PIT-38 with a tax base and no rate shows its error")
    new_set(d, "PIT 38")
    d.fill("29", "1000")
    d.wait_rect("item Nie podano stawki podatku")
    d.shot("pit38-rate-error")


def go_to_floating(d, field, text):
    """Dokument › Idź do pola floats the go-to box in a window of its own; the number and Enter
    there open the field, and what is typed next lands in the field."""
    d.step("Dokument › Idź do pola: field %s opened from the floating box takes what is typed next" % field)
    window = title_of(d)
    menu(d, "Dokument", "Idź do pola")
    d.activate("Pole")
    d.wait(lambda: d.state()["focus"].endswith(";Pole"), "the keyboard in the floating box")
    clear_editor(d)
    d.type(field)
    d.key("Return")
    d.wait_edit(field)
    d.wait(lambda: title_of(d) == window and d.state()["focus"].startswith("QPlainTextEdit"),
           "the keyboard in field %s of the document window" % field)
    d.type(text)
    d.shot("go-to-floating")
    d.key("Tab")
    d.wait_value(field, text)
    d.activate("Pole")
    d.key("alt+F4")
    d.wait(lambda: not [w for w in d.x_windows() if w["title"] == "Pole"], "the floating box to go home")
    d.activate(window)


def opp_chooser(d):
    d.step("the OPP chooser says why its list is empty; Esc closes it and the keys go on in the field")
    d.click_rect(d.wait_rect("widget l_Fields"))
    d.type("123")
    d.key("Return")
    d.wait_edit("123")
    d.key("F2")
    d.wait_state("modal", "Wybór OPP")
    d.wait_rect("widget l_Brak")
    d.shot("opp-chooser")
    d.key("Escape")
    # (the field's frame holds its KRS box)
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["focus"].startswith("QLineEdit;S_123;"),
           "the keyboard back in the KRS box of field 123")
    d.type("0000012345")
    d.click_rect(d.wait_rect("button Dalej >"))
    d.wait_value("123", "0000012345")
    if d.state()["modal"] != "-":
        raise StepFailed("a window came up after the chooser: %s" % d.state()["modal"])


def joint_surname(d):
    d.step("a joint PIT-37: the spouse's surname typed as the taxpayer's is stored")
    new_set(d, "PIT 37", situation="Label13")
    d.fill("11", "NOWAK")
    go_to_floating(d, "12", "JAN")
    d.fill("24", "NOWAK")
    d.wait_value("24", "NOWAK")
    d.wait_value("11", "NOWAK")
    d.show_field("24")
    d.shot("spouse-surname")
    opp_chooser(d)


def frames_whole(d):
    """The sub-field frames at the default zoom and at the largest of the scale list: the
    frames' fonts follow the zoom, and every text must show whole, nothing covering another,
    the frame inside its page."""
    new_set(d, "PIT 37", [("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O")])
    frames = (("PIT-37", "PIT37_18", "38", "TFrame_KosztySPField"),
              ("PIT-37", "PIT37_18", "91", "TFrame_AutoField"),
              ("PIT-37", "PIT37_18", "108", "TFrame_AutoField"),
              ("PIT/O", "PITO_18A", "35", "TFrame_ReliefMode"))
    for zoom in ("100 %", "400 %"):
        d.step("the sub-field frames whole at %s" % zoom)
        for tab, doc, field, frame in frames:
            if d.state()["doc"] != doc:
                d.click_rect(d.wait_rect("tab " + tab))
                d.wait(lambda: d.state()["doc"] == doc, "the %s page" % tab)
            # each document keeps its own zoom
            d.click_rect(d.wait_rect("widget l_Scale"))
            d.click_rect(d.wait_rect("item " + zoom))
            d.wait(lambda: d.state()["popup"] == "-", "the scale list to close")
            # the go-to box opens the field: at 400 % the page is long for the wheel
            d.click_rect(d.wait_rect("widget l_Fields"))
            d.type(field)
            d.key("Return")
            d.wait_edit(field)
            d.wait_rect("widget " + frame)
            # the frame lays its texts out at the new zoom as it opens
            got = []
            try:
                d.wait(lambda: got.append(d.ask("cut " + frame)) or got[-1] == "ok", "the frame whole", 20)
            except StepFailed:
                raise StepFailed("the frame of %s at %s: %s" % (field, zoom, got[-1]))
            finally:
                d.shot("frame-%s-%s" % (field, zoom.split()[0]))
            d.key("Escape")
            d.wait_edit("-")


def main():
    program, shots, edekxml = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(shots, ignore_errors=True)

    def steps(d):
        start(d)
        tips_and_welcome_in_front(d)
        pit37(d)
        pito(d)
        miniatures(d)
        question_by_mouse(d)
        errors_and_undo(d)
        saved = save_and_reopen(d, edekxml)
        abandoned_opens_keep_the_change(d, saved)
        undo_keeps_the_file(d, saved)
        import_into_new_window(d)
        report_in_front(d)
        pit38(d)
        joint_surname(d)
        frames_whole(d)

    return run_walk(Desktop(program, shots), "walk", steps)


if __name__ == "__main__":
    sys.exit(main())
