"""A family's joint return used by hand through a real X server: a click in a field's label
opens the field, a click in a check box's field box ticks it only on its square or caption
and never opens the field of the box beside it, the go-to box shows a field with its label
and its window opens clear of the menus and tool bars, keeps its size and puts the box back in
its place, the floating go-to box stays in front of its document window (also when it comes
back at the next start, and closed then by its ✕ puts the box back in its place), Esc closes
"Zmień skalę...", "Dalej >" leaves every sub-field frame, the keyboard comes back to
the field after each window the field opened, keys typed at full speed all land where they
belong (across Tab, out of a frame, and before the question of a printed return or while it
comes, replacing the text of a field clicked with the go-to box's window open), a printed
return opened by an automation client in front and, after its question, still drawn on the
screen with the menus it opens, Esc at that question dropping none of the keys typed, the
wizard's step text whole, the own print window closed without a needless question, a
calculated position typed over telling in the error panel how to keep the typed value, which
the lock from the "Dokument" menu then keeps, and rent typed into a PIT-28 without its PIT-28/A
telling where the attachment takes it and that the attachment replaces it, the box of the
"Pole" window, holding the field gone to last, clicked before or after its digits and a number
typed at full speed or a person's pace holding only that number, and the error list that
"Drukuj" › "Tak" shows staying while its lines are mended. Driven only by pointer moves, clicks
and keys sent through the X server; a failure names its step.

    byhand.py PROGRAM SHOTS_DIR
"""

import re
import shutil
import signal
import subprocess
import sys
import time

from desk import Desktop, StepFailed, run_walk
import printwindow
import walk

ATTACHMENTS = [("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O"), ("4. Przelew / wpłata podatku", "Przelew podatkowy"),
               ("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / D")]


def close_welcome(d, question=False, key="Escape"):
    """The welcome window of a start closed by Esc (or key) once the program itself sees it in front,
    and (with question) the update question answered "Nie". On a loaded machine the window
    manager may give the keyboard to the welcome window long before the program hears of it,
    hand it to the main window mapped before it, or the question may come first and hold it."""
    def done():
        st = d.state()
        if "Pytanie" in st["modal"]:
            d.click_rect(d.wait_rect("button Nie"))
            question_seen.append(True)
            return False
        welcome = [w for w in d.x_windows() if "Od autora" in w["title"]]
        if not welcome:
            # (the welcome window comes once the first window is on the screen)
            return bool(welcome_seen) and (not question or bool(question_seen))
        welcome_seen.append(True)
        if "Od autora" in st["active"]:
            d.key(key)
        else:
            d.xdo("windowactivate", hex(welcome[-1]["id"]))
        return False
    question_seen = []
    welcome_seen = []
    d.wait(done, "the welcome window closed%s" % (" and the question answered" if question else ""), 180)


def start(d):
    d.step("start: the welcome window, then the update question")
    close_welcome(d, question=True)
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")


def wizard_tabs(d):
    """Each settlement tab of the wizard picked by its header, one after another, shows its
    page of forms (none is left blank)."""
    d.step("the wizard's settlement tabs picked by their headers one after another each show their page")
    d.click_rect(d.wait_rect("button Twórz nowe PIT-y"))
    d.wait_state("modal", "Wybierz zeznanie")
    for tab, page in (("Podatnika", "PagePodatnik"), ("Małżonków RAZEM", "PageRazem"), ("Małżonków OSOBNO", "PageOsobno"),
                      ("Osoby samotnie wychowującej dziecko", "PageSamotna"), ("Podatnika", "PagePodatnik")):
        d.click_rect(d.wait_rect("tab " + tab))
        try:
            d.wait_rect("widget " + page, 20)
        except StepFailed:
            raise StepFailed("the tab %r shows no page of forms" % tab)
        d.wait_rect("button PIT 37")
        d.shot("wizard-tab-%s" % page)
    d.click_rect(d.wait_rect("button Anuluj"))
    d.wait(lambda: d.state()["modal"] == "-", "the wizard to close")


def to_document(d, tab, doc):
    if d.state()["doc"] != doc:
        d.click_rect(d.wait_rect("tab " + tab))
        d.wait(lambda: d.state()["doc"] == doc, "the %s page" % tab)


def open_by_goto(d, field):
    """The go-to box of the tool bar opens the field (its frame) with the keyboard in it."""
    d.click_rect(d.wait_rect("widget l_Fields"))
    # typed once the box has the keyboard, as a person types once the cursor is in it (on a
    # loaded machine a page just switched to may take the click late)
    d.wait(lambda: ";l_Fields;" in d.state()["focus"], "the keyboard in the go-to box")
    d.type(field)
    d.key("Return")
    d.wait_edit(field)


def typed_on_out_of_frame(d):
    """Keys typed at full speed across the Tab that leaves a sub-field frame: the Tab goes on to
    the walk through the event queue, and what is typed behind it is the next field's (in a
    fresh set the payer's name, which the taxpayer's name fills in later)."""
    d.step("typed at full speed through the frame of 5 in the payment slip and on into the field after it")
    to_document(d, "Zapłata podatku", "USP5_2")
    open_by_goto(d, "5")
    d.wait(lambda: d.state()["focus"].startswith("QLineEdit;e_Kwota"), "the keyboard in the amount of 5")
    # the amount, Tab past the two kinds of payment and out, a name into the next field
    d.xdo("type", "--delay", "0", "1\t\t\tJAN NOWAK")
    d.wait(lambda: d.state()["edit"] not in ("-", "5") and d.ask("text") == "=JAN NOWAK",
           "the name typed on in the field after 5", 20)
    after = d.state()["edit"]
    d.key("Tab")
    d.wait_value(after, "JAN NOWAK", 20)
    d.key("Escape")
    d.wait_edit("-")
    to_document(d, "PIT-37", "PIT37_18")


def next_leaves_frames(d):
    """Each sub-field frame with "Dalej >": a click on it leaves the frame for the next field."""
    frames = (("PIT-37", "PIT37_18", "38", "b_Dalej", "TFrame_KosztySPField"),
              ("PIT-37", "PIT37_18", "46", "b_Dalej", "TFrame_KosztyDzialOsobField"),
              ("PIT-37", "PIT37_18", "91", "b_Next", "TFrame_AutoField"),
              ("PIT-37", "PIT37_18", "92", "b_Next", "TFrame_AutoField"),
              ("PIT/O", "PITO_18A", "35", "SpeedButton4", "TFrame_ReliefMode"),
              ("PIT/O", "PITO_18A", "15", "b_Dalej", "TFrame_RehabilitacyjneField_2012"),
              ("PIT/D", "PITD_22A", "30", "b_Dalej", "TFrame_UlgaOdsetkowaField"),
              ("Zapłata podatku", "USP5_2", "5", "b_Dalej", "TFrame_KwotaUSPField"))
    for tab, doc, field, button, frame in frames:
        d.step("\"Dalej >\" leaves the frame of %s in %s" % (field, tab))
        to_document(d, tab, doc)
        open_by_goto(d, field)
        d.click_rect(d.wait_rect("widget " + button))
        # (the next field may have a frame of the same kind: the editor on it tells)
        d.wait(lambda: d.state()["edit"] not in ("-", field) or d.rect("widget " + frame) is None,
               "the frame of %s to close" % field, 20)
        d.shot("next-from-%s" % field)
        keyboard_in_next(d, field)
    d.step("Tab leaves the payment slip's amount frame for the next field, with the keyboard")
    open_by_goto(d, "5")
    # (the wording's boxes take the keyboard only for a payment: on a transfer they are off)
    for control in ("QLineEdit;e_Kwota", "QCheckBox;c_Przelew", "QCheckBox;c_Wplata"):
        d.wait(lambda: d.state()["focus"].startswith(control), "the keyboard in %s of 5" % control.split(";")[1])
        d.key("Tab")
    keyboard_in_next(d, "5")


def keyboard_in_next(d, field):
    """The field after field is open with the keyboard in its editor: Esc, which only the
    editor's control takes, closes it."""
    d.wait(lambda: d.state()["edit"] not in ("-", field), "the editor on the field after %s" % field, 20)
    d.key("Escape")
    d.wait_edit("-", 20)


def go_to_window(d, window, field, text):
    """Dokument › Idź do pola: the box's own window stands in front of the document window with
    the keyboard in its box; the number and Enter open the field, which takes what is typed."""
    walk.menu(d, "Dokument", "Idź do pola")
    d.expect_in_front("Pole", window)
    d.wait(lambda: d.state()["focus"].startswith("QComboBox;l_Fields;Pole"), "the keyboard in the box of Pole")
    walk.clear_editor(d)
    d.type(field)
    d.key("Return")
    d.wait_edit(field)
    d.wait(lambda: walk.title_of(d) == window, "the document window active")
    d.type(text)
    d.key("Tab")
    d.wait_value(field, text)


def click_in_label(d):
    """A click in the label of a field's box, its corner farthest from the value row, opens the
    field; a PESEL typed at once lands in it."""
    d.step("a click in the label of field 1's box, away from its value row: the PESEL typed at once lands in 1")
    field = d.show_field("1")
    box = d.wait_rect("box 1")
    view = d.view()
    inside = lambda x, y: view[0] <= x < view[0] + view[2] and view[1] <= y < view[1] + view[3]
    corners = [(x, y) for x in (box[0] + 4, box[0] + box[2] - 5) for y in (box[1] + 4, box[1] + box[3] - 5)]
    away = lambda p: max(field[0] - p[0], p[0] - (field[0] + field[2] - 1), 0, field[1] - p[1], p[1] - (field[1] + field[3] - 1))
    corners = [p for p in corners if inside(*p)]
    if not corners:
        raise StepFailed("the box of 1 %s is not in the view %s" % (box, view[:4]))
    x, y = max(corners, key=away)
    print("  the click %d px from the value row of 1" % away((x, y)), flush=True)
    d.click(x, y)
    d.xdo("type", "--delay", "0", "90010100009\t")
    d.wait_value("1", "90010100009", 20)
    d.shot("label-click")
    d.key("Escape")
    d.wait_edit("-")


def set_zoom(d, zoom):
    d.click_rect(d.wait_rect("widget l_Scale"))
    d.click_rect(d.wait_rect("item " + zoom))
    d.wait(lambda: d.state()["popup"] == "-", "the scale list to close")


def scale_dialog(d):
    """The zoom list's second line, "Dowolna" (once a zoom was typed or stepped, that zoom):
    "Zmień skalę..." with the keyboard in its box."""
    d.click_rect(d.wait_rect("widget l_Scale"))
    first = d.wait_rect("item Dopasuj")
    d.click(first[0] + first[2] // 2, first[1] + first[3] + first[3] // 2)
    d.wait_state("modal", "Zmień skalę")
    d.wait(lambda: "Zmień skalę" in d.state()["active"] and d.state()["focus"].startswith("QLineEdit"),
           "the keyboard in the scale's box", 20)


def typed_zoom(d, percent):
    """The zoom typed into "Zmień skalę..." (a zoom the list lacks) and Enter."""
    scale_dialog(d)
    walk.clear_editor(d)
    d.type(percent)
    d.key("Return")
    window_closed(d)
    d.wait(lambda: d.ask("label l_Scale").startswith("=%s" % percent), "the zoom list to show %s %%" % percent, 20)


def check_box_clicks(d):
    """PIT-37 at 100 %: a click anywhere in the box of field 7 ("Wniosek o zastosowanie art. 29
    ust. 4") away from its square "1. tak" opens 7 with the keyboard in it and ticks nothing,
    and never opens 8\\1 in the box beside it; a click on the square or on its caption ticks
    it, and so does Space once a click in the box has given 7 the keyboard."""
    d.step("PIT-37 at 100 %: clicks in the box of 7 away from its square open 7, never 8\\1, and tick nothing")
    set_zoom(d, "100 %")
    # (the points are taken anew before each click: an edit may open or close the error panel
    # and move the page)
    points = (("the empty right part", lambda s, b: (b[0] + b[2] - 6, s[1] + s[3] // 2)),
              ("the last column", lambda s, b: (b[0] + b[2] - 1, s[1] + s[3] // 2)),
              ("the top right corner", lambda s, b: (b[0] + b[2] - 4, b[1] + 3)),
              ("the bottom right corner", lambda s, b: (b[0] + b[2] - 4, b[1] + b[3] - 4)),
              ("the label", lambda s, b: (b[0] + 5, b[1] + 5)),
              ("the middle", lambda s, b: (b[0] + b[2] // 2, b[1] + b[3] // 2)),
              ("under the square", lambda s, b: (s[0] + s[2] // 2, b[1] + b[3] - 2)))
    ticked = lambda: d.value("7 #1") == "True"
    for name, at in points:
        d.show_field("7 #1")
        square = rect_still(d, "field 7 #1")
        box = d.wait_rect("box 7 #1")
        view = d.view()
        x, y = at(square, box)
        if not (view[0] <= x < view[0] + view[2] and view[1] <= y < view[1] + view[3]):
            raise StepFailed("%s of the box of 7 at %d,%d is not in the view %s" % (name, x, y, view[:4]))
        if name == "the empty right part":
            d.shot("box-7-before")
        d.click(x, y)
        d.wait(lambda: d.state()["edit"] != "-", "a field opened by the click at %s of the box of 7" % name)
        opened = d.state()["edit"]
        if opened != "7\\1":
            raise StepFailed("the click at %s of the box of 7 (%d,%d) opened %s" % (name, x, y, opened))
        if ticked():
            d.shot("box-7-ticked")
            raise StepFailed("the click at %s of the box of 7 (%d,%d) ticked it" % (name, x, y))
        if name == "the empty right part":
            d.shot("box-7-after-a-stray-click")
            d.key("space")
            d.wait_value("7 #1", "True", 20)
            d.wait(lambda: d.ask("cells Poz.131") != "none", "the error of 131 listed")
            d.key("space")
            d.wait(lambda: not ticked(), "the tick of 7 taken away by Space", 20)
            d.wait(lambda: d.ask("cells Poz.131") == "none", "the error of 131 gone")
        d.key("Escape")
        d.wait_edit("-")
    d.step("a click on the square of 7 and on its caption \"1. tak\" each ticks it or takes the tick away")
    for name, want in (("the square", True), ("the caption", False), ("the caption", True), ("the square", False)):
        d.show_field("7 #1")
        square = rect_still(d, "field 7 #1")
        x = square[0] + square[2] // 2 if name == "the square" else square[0] + 2 * square[2]
        d.click(x, square[1] + square[3] // 2)
        d.wait(lambda: ticked() == want, "7 %s by the click on %s" % ("ticked" if want else "clear", name), 20)
        d.wait_edit("7\\1")
        d.wait(lambda: (d.ask("cells Poz.131") != "none") == want, "the error of 131 %s" % ("listed" if want else "gone"))
        d.shot("box-7-%s-%s" % (name.split()[-1], "ticked" if want else "clear"))
    d.key("Escape")
    d.wait_edit("-")
    set_zoom(d, "Dopasuj")


def go_to_shows_label(d):
    """The go-to box scrolls up to a field above the view with its whole box in view, the
    label above its value row included."""
    d.step("the go-to box back up from 41 to 14: the box of 14 whole in the view, its label included")
    open_by_goto(d, "41")
    d.key("Escape")
    d.wait_edit("-")
    open_by_goto(d, "14")
    box = d.wait_rect("box 14")
    view = d.view()
    d.shot("go-to-label")
    if box[1] < view[1] or box[1] + box[3] > view[1] + view[3]:
        raise StepFailed("the box of 14 %s is cut by the view %s" % (box, view[:4]))
    d.key("Escape")
    d.wait_edit("-")


def frame_rect(d, title):
    """The window's rectangle with its decoration, once the window manager has decorated it."""
    found = []
    d.wait(lambda: found.append(printwindow.frame_of(d, title)) or found[-1] is not None, "the window %r decorated" % title)
    return found[-1][1:]


def go_to_window_placed(d):
    """The go-to box's window opened from the menu covers none of the window's menus and tool
    bars and makes no part of the window a window of its own; closed, its box goes back to its
    place in the tool bar; opened again it has the same size."""
    d.step("Idź do pola: the box's window below the menus and tool bars; closed, the box back in its place")
    window = walk.title_of(d)
    # (a maximised window's tool bar row has room to spare, which its last bar takes)
    maximise(d, window)
    home = d.wait_settled_rect("widget l_Fields")
    bars = [d.wait_rect("widget " + name) for name in ("MainMenu1", "tb_Buttons", "tb_GoToPage", "tb_Scale")]
    widths = []
    for time_no in (1, 2):
        walk.menu(d, "Dokument", "Idź do pola")
        d.expect_in_front("Pole", window)
        d.wait(lambda: d.state()["focus"].startswith("QComboBox;l_Fields;Pole"), "the keyboard in the box of Pole")
        pole = frame_rect(d, "Pole")
        d.shot("go-to-window-placed-%d" % time_no)
        for bar in bars:
            if (pole[0] < bar[0] + bar[2] and bar[0] < pole[0] + pole[2] and pole[1] < bar[1] + bar[3]
                    and bar[1] < pole[1] + pole[3]):
                raise StepFailed("the window Pole %s covers the menus or tool bars %s" % (pole, bar))
        widths.append(pole[2])
        # the window the box came from keeps its page and bars in its own X window: a tool
        # window given its X window early must not turn them into windows of their own
        children = printwindow.x(d, "xwininfo", "-children", "-id", hex(d.x_window(window)["id"]))
        if not re.search(r"^\s*0 children\.", children, re.M):
            raise StepFailed("the window %r holds X windows of its own once Pole opened:\n%s" % (window, children))
        close_box_window(d, window)
        d.wait(lambda: d.rect("widget l_Fields") == home, "the box back at %s in the tool bar (now %s)"
               % (home, d.rect("widget l_Fields")), 20)
    if widths[0] != widths[1]:
        raise StepFailed("the window Pole %d px wide, opened again %d px" % tuple(widths))
    maximise(d, window, False)


def go_to_window_kept(d):
    """The go-to box's window, left open, comes back at the next start in front of the main
    window without taking the keyboard, and Idź do pola brings it to the front again."""
    d.step("Dokument › Idź do pola: the box's window in front of a maximised document window")
    window = walk.title_of(d)
    maximise(d, window)
    go_to_window(d, window, "11", "NOWAK")
    d.shot("go-to-window")

    d.step("the program closed with the box's window open and started again")
    d.key("Escape")
    d.wait_edit("-")
    d.activate(window)
    d.key("alt+F4")
    d.wait(lambda: d.state()["modal"] != "-", "the question before closing", 30)
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.app.poll() is not None, "the program to end", 60)
    d.procs.remove(d.app)
    d.start_program()
    close_welcome(d)
    main = walk.title_of(d)
    d.expect_in_front("Pole", main, active=False)
    d.wait(lambda: walk.title_of(d) == main, "the main window keeps the keyboard")
    d.shot("go-to-window-restored")

    d.step("Idź do pola after the start brings the box's window to the front with the keyboard")
    walk.new_set(d, "PIT 37", ATTACHMENTS, situation="Label13")
    window = walk.title_of(d)
    go_to_window(d, window, "12", "JAN")
    d.shot("go-to-window-again")

    d.step("the box's window that came back at the start closed by its ✕: the box back between the page and zoom lists")
    close_box_window(d, window, by_close_button=True)
    box_in_its_place(d)
    d.shot("go-to-box-home-after-start")
    d.activate(window)
    scale_dialog_escape(d)
    # (the hint of a field at the right edge of a maximised page covers the buttons under it)
    maximise(d, window, False)


def go_to_window_box_typed(d):
    """The box of the "Pole" window, which opens with the keyboard in it and its number
    selected, clicked and a number typed: the box holds only the number typed (the click put
    the caret among the old digits, and "12" typed into "11" made "1211"), and Enter opens the
    field. A number no field has is said at the box, its number selected for the next one. A
    check box is named by its position's number, which opens its box."""
    window = walk.title_of(d)
    d.step("the go-to box names check box 7 by its position: 7, which opens its box")
    d.click_rect(d.wait_rect("widget l_Fields"))
    d.wait(lambda: ";l_Fields;" in d.state()["focus"], "the keyboard in the go-to box")
    d.type("7")
    d.key("Return")
    d.wait_edit("7\\1")
    d.wait(lambda: d.ask("label l_Fields") == "=7", "the go-to box to name 7 (it names %s)" % d.ask("label l_Fields"), 20)
    d.key("Escape")
    d.wait_edit("-")
    open_by_goto(d, "11")
    d.key("Escape")
    d.wait_edit("-")

    box_clicked_and_typed(d, window)

    d.step("the box of Pole clicked, 999 typed and Enter: said at the box; 14 typed then opens 14")
    d.click_rect(d.wait_rect("widget l_Fields"))
    d.wait(lambda: d.state()["focus"].startswith("QComboBox;l_Fields;Pole"), "the keyboard in the box of Pole")
    d.type("999")
    expect_box(d, "999")
    d.key("Return")
    d.wait(lambda: d.ask("tip") == "=W tym formularzu nie ma pola o numerze 999.", "the word that no field has 999", 20)
    d.shot("go-to-window-no-such-field")
    d.type("14")
    expect_box(d, "14")
    d.key("Return")
    d.wait_edit("14")
    d.key("Escape")
    d.wait_edit("-")
    close_box_window(d, window)


# (the number the box holds, where the click lands in it, the delay between keys in ms, the
# number typed); each gone to after, so the box holds it for the next
BOX_CLICKS = (("11", "before its digits", "0", "12"), ("12", "after its digits", "150", "25"))


def box_clicked_and_typed(d, window):
    """Idź do pola with the box holding the number of the field gone to last: the window "Pole"
    comes to the front with the keyboard in its box, whose number the person, once he sees the
    window, clicks into and types over; the box holds only the number typed, at full speed or
    at a person's pace, the click before the old digits or after them. (The click put the caret
    among the old digits: "25" typed made "2511".)"""
    for held, where, delay, typed in BOX_CLICKS:
        d.step("Idź do pola, a click into the box holding %s %s, \"%s\" typed: the box holds %s"
               % (held, where, typed, typed))
        walk.menu(d, "Dokument", "Idź do pola")
        d.expect_in_front("Pole", window)
        # (the program itself has the window active, as the person sees it: the keyboard came
        # to the box before the click)
        d.wait(lambda: d.state()["active"].endswith(";Pole") and d.state()["focus"].startswith("QComboBox;l_Fields;Pole"),
               "the window Pole active with the keyboard in its box")
        expect_box(d, held)
        box = d.wait_settled_rect("widget l_Fields")
        d.click(box[0] + 5 if where == "before its digits" else box[0] + box[2] // 2, box[1] + box[3] // 2)
        d.xdo("type", "--delay", delay, typed)
        d.shot("go-to-window-box-typed-%s" % typed)
        expect_box(d, typed)
        d.key("Return")
        d.wait_edit(typed)
        d.wait(lambda: walk.title_of(d) == window, "the document window active")
        d.key("Escape")
        d.wait_edit("-")


def expect_box(d, text):
    d.wait(lambda: d.ask("label l_Fields") == "=" + text, "the go-to box to hold %s (it holds %s)"
           % (text, d.ask("label l_Fields")), 20)


def box_in_its_place(d):
    """The go-to box stands in its tool bar row between the page list and the zoom list (it went
    after the zoom list, which took its place, until the program started again)."""
    names = ("l_Pages", "l_Fields", "l_Scale")
    rects = {}
    d.wait(lambda: rects.update({n: d.rect("widget " + n) for n in names}) or all(rects.values()),
           "the page list, the go-to box and the zoom list shown", 20)
    pages, box, scale = (rects[n] for n in names)
    if not (pages[0] < box[0] < scale[0] and box[1] == scale[1]):
        d.shot("go-to-box-out-of-place")
        raise StepFailed("the go-to box at %s is not between the page list %s and the zoom list %s" % (box, pages, scale))


def scale_dialog_escape(d):
    """"Dowolna" of the zoom list asks "Zmień skalę..."; Esc in it closes it (it did nothing)."""
    d.step("\"Dowolna\" of the zoom list opens \"Zmień skalę...\", and Esc closes it")
    scale_dialog(d)
    d.shot("scale-dialog")
    d.key("Escape")
    try:
        window_closed(d)
    except StepFailed:
        d.shot("scale-dialog-after-escape")
        raise StepFailed("Esc left \"Zmień skalę...\" open")


def close_box_window(d, window, by_close_button=False):
    """The go-to box's window of the document window titled window closed by its close key (or
    by the ✕ of its title bar): the box goes home to the window's tool bar (other document
    windows may keep theirs)."""
    owner = d.x_window(window)["id"]
    box = lambda: [w for w in d.x_windows() if w["title"] == "Pole" and w["transient_for"] == owner]
    d.wait(box, "the box's window of %r" % window)
    if by_close_button:
        title_bar_button(d, box()[-1]["id"], 1)
    else:
        d.xdo("windowactivate", hex(box()[-1]["id"]))
        d.wait(lambda: d.x_active() == box()[-1]["id"], "the box's window active")
        d.key("alt+F4")
    d.wait(lambda: not box(), "the box's window to go home")


def title_bar_button(d, wid, place):
    """Clicks a button of the window's title bar, place 1 the last on the right (the window
    manager's theme puts the close button there, maximise second), each 18 px wide."""
    x, y, width, _ = x_rect(d, wid)
    left, right, top, _ = (int(v) for v in d.xprop("-id", hex(wid), "_NET_FRAME_EXTENTS").partition("=")[2].split(","))
    d.click(x + width + right - 9 - 18 * (place - 1), y - top // 2)


def maximise(d, title, on=True):
    """Maximises the window (or, with on False, gives it its size back) with a click on the
    maximise button of its title bar (the window manager's theme puts it second from the
    right, the close button last)."""
    w = d.x_window(title)
    maximised = lambda: "MAXIMIZED_HORZ" in d.xprop("-id", hex(w["id"]), "_NET_WM_STATE")
    if maximised() == on:
        return
    title_bar_button(d, w["id"], 2)
    d.wait(lambda: maximised() == on, "the window %s" % ("maximised" if on else "back to its size"), 30)

def x_rect(d, wid):
    """The X window's rectangle on the screen (without what the window manager draws around it)."""
    info = printwindow.x(d, "xwininfo", "-id", hex(wid))
    return tuple(int(re.search(r"%s:\s+(-?\d+)" % k, info).group(1))
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def still_drawn(d, window):
    """The document window and a menu opened after it are drawn on the screen, as the X server
    shows them: a program that has stopped painting leaves every window of it black, the menus
    it opens later too, while it still takes clicks."""
    d.wait_drawn(x_rect(d, d.x_window(window)["id"]), "the window %r" % window)
    walk.menu(d, "Plik")
    d.wait(lambda: d.state()["popup"] != "-", "the menu Plik to open")
    d.wait_drawn(d.wait_rect("menu Drukuj"), "the item Drukuj of the menu Plik")
    d.key("Escape")
    d.wait(lambda: d.state()["popup"] == "-", "the menu Plik to close")


def rect_still(d, request):
    """The rectangle of request once it stands still: a field's tool bar is placed after its
    editor, and the page may still move under both (the error panel opens or closes after an
    edit)."""
    got = [None]

    def still():
        r = d.rect(request)
        stood, got[0] = r is not None and r == got[0], r
        return stood
    d.wait(lambda: still() or (time.sleep(0.3) and False), "%s standing still" % request)
    return got[0]


def click_still(d, name):
    """Clicks the widget once it stands still."""
    d.click_rect(rect_still(d, "widget " + name))


def window_closed(d):
    d.wait(lambda: d.state()["modal"] == "-", "the window to close", 30)


def keyboard_comes_back(d):
    """Each window a field opens gives the keyboard back to that field when it closes: what is
    typed next lands in the field."""
    for back in (opp_chooser_back, date_picker_back, adder_back, notes_back):
        back(d)


def opp_chooser_back(d):
    d.step("the OPP chooser from the list button beside 123, closed by Esc: the KRS typed lands in 123")
    open_by_goto(d, "123")
    click_still(d, "b_SelectList")
    d.wait_state("modal", "Wybór OPP", 30)
    d.key("Escape")
    window_closed(d)
    walk.clear_editor(d)
    d.type("0000012345")
    d.key("Return")
    d.wait_value("123", "0000012345")
    d.key("Escape")
    d.wait_edit("-")


def date_picker_back(d):
    d.step("the date picker from the calendar button beside 13, closed by \"Anuluj\": the date typed lands in 13")
    d.click_field("13")
    d.wait_edit("13")
    click_still(d, "b_Calendar")
    d.wait_state("modal", "Kalendarz", 30)
    d.click_rect(d.wait_rect("button Anuluj"))
    window_closed(d)
    walk.clear_editor(d)
    d.type("01-02-1990")
    d.key("Tab")
    d.wait_value("13", "01-02-1990")
    d.key("Escape")
    d.wait_edit("-")


def adder_back(d):
    d.step("the adder of 41, closed by its window's close box: the amount typed lands in 41")
    open_by_goto(d, "41")
    d.key("ctrl+a")
    d.wait_state("modal", "Sumator kwot dla pola 41", 30)
    d.key("alt+F4")
    window_closed(d)
    walk.clear_editor(d)
    d.type("1500")
    d.key("Tab")
    d.wait_value("41", "1 500,00")
    d.key("Escape")
    d.wait_edit("-")


def notes_back(d):
    d.step("the notes of 42, closed by Esc: the amount typed goes on where the caret was in 42")
    open_by_goto(d, "42")
    walk.clear_editor(d)
    d.type("25")
    d.key("ctrl+n")
    d.wait_state("modal", "Notatka", 30)
    d.key("Escape")
    window_closed(d)
    d.type("0")
    d.key("Tab")
    d.wait_value("42", "250,00")
    d.key("Escape")
    d.wait_edit("-")


def typed_at_full_speed(d):
    """Runs of fields typed with no pause between keys, Tab between fields as a person types
    who knows the form: each value lands in its own field, none in the field before it."""
    runs = ((("1", "90010100009"), ("2", "91020200028")),
            (("11", "KOWALSKI"), ("12", "JAN")),
            (("14", "POLSKA"), ("15", "MAZOWIECKIE"), ("16", "WARSZAWA"), ("17", "WARSZAWA"), ("18", "PULAWSKA"),
             ("19", "10")))
    for run in runs:
        d.step("typed at full speed from %s: %s" % (run[0][0], " Tab ".join(text for _, text in run)))
        d.click_field(run[0][0])
        d.wait_edit(run[0][0])
        d.xdo("type", "--delay", "0", "".join(text + "\t" for _, text in run))
        for symbol, text in run:
            d.wait_value(symbol, text, 20)
        d.key("Escape")
        d.wait_edit("-")


# A return printed before, as an automation client hands it to the program.
PRINTED_RETURN = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[PARAM]", "print=01-03-2013 10:00:00",
                                "print2=01-03-2013 10:00:00", "[FormulData]", "12=ANNA", "[ENDDATA]"))


# A PIT-36 of a taxpayer whose employer is no payer: no payer took an advance of him, he paid
# 6 692 zł of them himself.
SELF_PAID_ADVANCES = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=PIT36_18", "[PARAM]", "[FormulData]",
                                   "1=90010100009", "6=01", "10=01", "11=KOWALSKI", "12=PIOTR", "13=01-01-1990",
                                   "543=48000", "444=1335", "[ENDDATA]"))


def open_printed_return(d, over=None, text=PRINTED_RETURN, name="ANNA"):
    """A printed return (or the set text) opened by an automation client in a window of its
    own, in front (the windows opened before may hold the same return), its 12 holding name.
    With over (the title of a window with the keyboard), the new window must come up above
    that window and take the keyboard by itself."""
    before = {w["id"] for w in d.x_windows()}
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=pl.qeltv.Tavo2012NG", "/pl/qeltv/Tavo2012NG",
                    "pl.qeltv.Tavo2012NG.ITAVO2012QEL.NewWindow", "int64:0", "boolean:false",
                    "string:" + text], env=d.env, check=True, stdout=subprocess.DEVNULL, timeout=120)
    # the new window itself, by the X server's list: an earlier window of the same return holds
    # the same values, and the program's active window may be that one for a while
    new = []

    def opened():
        new[:] = [w for w in d.x_windows() if w["id"] not in before and w["title"].startswith("Tavo 2012 (")]
        return bool(new)
    d.wait(opened, "a new window of the printed return", 60)
    title = new[-1]["title"]
    if over:
        owner = d.x_window(over)["id"]

        def in_front():
            ids = [w["id"] for w in d.x_windows()]
            return d.x_active() == new[-1]["id"] and owner in ids and ids.index(new[-1]["id"]) > ids.index(owner)
        d.wait(in_front, "the new window above %r with the keyboard" % over, 60)
    d.activate(title)
    d.wait(lambda: walk.title_of(d) == title and d.value("12") == name and d.state()["modal"] == "-",
           "the opened return in front", 60)


def typed_held(d, typed):
    """Types at full speed while the program is held still, as on a machine too busy to answer
    at once: the X server queues every key to its window before the question can show (a key
    that comes once the question has the keyboard is the question's)."""
    d.app.send_signal(signal.SIGSTOP)
    try:
        d.xdo("type", "--delay", "0", typed)
        d.xprop("-root", "_NET_ACTIVE_WINDOW")  # (a round trip: the X server has sent them)
    finally:
        d.app.send_signal(signal.SIGCONT)


def printed_return(d):
    """Keys typed at full speed into a printed return before the question whether to edit it
    again shows: "Nie" writes none of them, "Tak" puts them all in the field; after either the
    window and a menu opened from it are drawn."""
    d.step("a printed return opened by an automation client comes up in front of the maximised window")
    window = walk.title_of(d)
    maximise(d, window)
    open_printed_return(d, over=window)
    printed = walk.title_of(d)
    d.shot("printed-return-in-front")
    # (no T nor N typed: once the question has the keyboard, they would answer it)
    for answer, typed, want in (("Nie", "ZBYSZEK", ""), ("Tak", "KOWALSKI", "KOWALSKI")):
        d.step("typed at full speed into 11 of the printed return, the question answered \"%s\"" % answer)
        d.click_field("11")
        d.wait_edit("11")
        typed_held(d, typed)
        d.wait_state("modal", "UWAGA!", 30)
        d.shot("printed-question-%s" % answer)
        d.click_rect(d.wait_rect("button " + answer))
        window_closed(d)
        d.key("Tab")
        d.wait_value("11", want, 20)
        d.shot("printed-%s" % answer)
        d.key("Escape")
        d.wait_edit("-")
        still_drawn(d, printed)


def window_manager(d):
    return next(p for p in d.procs if p.args[0].endswith("openbox"))


def typed_on_while_question_comes(d, first, rest):
    """A key, then the rest typed on while the question comes: the window manager, held still
    as on a busy machine, has not given the question the keyboard yet, and the X server hands
    the keys to the window (or the part of it under the pointer) that has it."""
    wm = window_manager(d)
    wm.send_signal(signal.SIGSTOP)
    try:
        d.type(first)
        d.wait_state("modal", "UWAGA!", 30)
        d.type(rest)
        d.xprop("-root", "_NET_ACTIVE_WINDOW")  # (a round trip: the X server has sent them)
    finally:
        wm.send_signal(signal.SIGCONT)


def printed_return_replaced(d):
    """With the go-to box's window open, a field of a printed return that holds text, clicked
    and typed into: after "Tak" the field holds what was typed, not the old text with it, typed
    at full speed before the question, typed on while the question comes, typed on at the
    question (it has the keyboard, but a person typing a word does not stop for it), or slowly,
    a key and then the rest once it is answered; the window and a menu opened from it are drawn
    then."""
    for speed in ("at full speed", "on while the question comes", "on at the question", "slowly"):
        d.step("12 of a printed return, holding text, typed into %s with the box's window open; \"Tak\"" % speed)
        open_printed_return(d)
        window = walk.title_of(d)
        walk.menu(d, "Dokument", "Idź do pola")
        d.expect_in_front("Pole", window)
        d.click_field("12")
        d.wait_edit("12")
        d.wait(lambda: walk.title_of(d) == window, "the keyboard back in the printed return")
        if speed == "slowly":
            d.type("E")
        elif speed == "at full speed":
            typed_held(d, "EWA")
        elif speed == "on at the question":
            d.type("E")
            d.wait_state("modal", "UWAGA!", 30)
            d.wait(lambda: d.x_active() == d.x_window("UWAGA!")["id"] and "UWAGA!" in d.state()["active"],
                   "the question with the keyboard", 30)
            d.type("WA")
        else:
            typed_on_while_question_comes(d, "E", "WA")
        d.wait_state("modal", "UWAGA!", 30)
        d.click_rect(d.wait_rect("button Tak"))
        window_closed(d)
        if speed == "slowly":
            d.wait(lambda: d.ask("text") == "=E", "the first key alone in 12", 20)
            d.type("WA")
        d.key("Tab")
        d.wait_value("12", "EWA", 20)
        d.shot("printed-replaced-%s" % speed.split()[-1])
        d.key("Escape")
        d.wait_edit("-")
        still_drawn(d, window)
        close_box_window(d, window)


def escape_at_question(d):
    """Esc at the question of a printed return answers nothing and drops nothing: the keys typed
    before it and after it land in the field after "Tak"."""
    d.step("12 of a printed return opened from the go-to box, \"AB\", Esc at the question, \"C\", \"Tak\": 12 holds ABC")
    open_printed_return(d)
    window = walk.title_of(d)
    open_by_goto(d, "12")
    d.wait(lambda: walk.title_of(d) == window, "the keyboard back in the printed return")
    d.type("AB")
    d.wait_state("modal", "UWAGA!", 30)
    d.wait(lambda: d.x_active() == d.x_window("UWAGA!")["id"] and "UWAGA!" in d.state()["active"],
           "the question with the keyboard", 30)
    d.key("Escape")
    d.type("C")
    d.shot("printed-question-after-escape")
    d.click_rect(d.wait_rect("button Tak"))
    window_closed(d)
    d.key("Tab")
    d.wait_value("12", "ABC", 20)
    d.shot("printed-escape-kept")
    d.key("Escape")
    d.wait_edit("-")


def panel_line_says(d, line, parts):
    """Waits for the error panel's line that begins with line; it must hold each of parts."""
    d.wait_rect("item " + line, 30)
    said = d.ask("cells " + line)
    for part in parts:
        if part not in said:
            raise StepFailed("the panel's line %r lacks %r: %s" % (line, part, said))


def typed_over_calculation(d):
    """A position the calculation fills, typed over (the advances paid of a PIT-36 where no
    payer paid any): the error panel says that the next calculation writes the calculated
    amount back and how to keep the typed one; an edit elsewhere writes it back; locked from
    the "Dokument" menu, the typed amount stays through the next edit. (The fields are opened
    from the go-to box: on a maximised window the fourth page lies far below the first.)"""
    def go_to(field):
        # (what the box holds is selected first: the keyboard may be in it already, from the
        # field left by Esc, when no click selects it; not by Ctrl+A, which opens the adder of
        # the field being edited)
        d.click_rect(d.wait_rect("widget l_Fields"))
        d.wait(lambda: ";l_Fields;" in d.state()["focus"], "the keyboard in the go-to box")
        d.key("End", "shift+Home")
        d.type(field)
        d.key("Return")
        d.wait_edit(field)

    def typed(field, text):
        go_to(field)
        d.type(text)
        d.key("Tab")
        # the editor opens on the next field before anything else is clicked: opened late, it
        # would take the keyboard from the go-to box
        d.wait(lambda: d.state()["edit"] not in (field, "-"), "the editor past field %s" % field)

    d.step("188 typed over in a PIT-36: the error panel says the next calculation replaces it, and how to keep it")
    open_printed_return(d, text=SELF_PAID_ADVANCES, name="PIOTR")
    window = walk.title_of(d)
    d.wait_value("188", "0,00")
    typed("188", "6692")
    d.wait_value("188", "6 692,00")
    line = "(Poz.188) Tę pozycję oblicza program"
    panel_line_says(d, line, ('wpis zastąpi obliczona wartość "0,00"',
                              'blokując obliczanie pola: "Dokument" › "Zablokuj obliczanie pola"'))
    d.shot("typed-over-188")

    d.step("an edit elsewhere writes the calculated 0,00 back into 188, and the line goes")
    typed("12", "ADAM")
    d.wait_value("188", "0,00")
    d.wait(lambda: d.rect("item " + line) is None, "the line for 188 to leave the panel", 30)

    d.step("188 typed again and locked from the Dokument menu: the next edit keeps it")
    typed("188", "6692")
    d.wait_rect("item " + line, 30)
    go_to("188")
    walk.menu(d, "Dokument", "Zablokuj obliczanie pola")
    d.wait(lambda: d.state()["popup"] == "-", "the menu to close")
    # the lock is the answer: the line goes with it, before anything is calculated again
    d.wait(lambda: d.rect("item (Poz.188)") is None, "the line for 188 to go with the lock", 30)
    d.key("Escape")
    d.wait_edit("-")
    typed("12", "JAN")
    d.wait_value("12", "JAN")
    d.wait(lambda: d.rect("item (Poz.188)") is None, "no line for 188 left in the panel", 30)
    if d.value("188") != "6 692,00":
        raise StepFailed("the locked 188 holds %r, not the typed 6 692,00" % d.value("188"))
    d.shot("locked-188-kept")
    d.key("Escape")
    d.wait_edit("-")
    d.wait(lambda: walk.title_of(d) == window, "the keyboard in the return's window")


# A landlord's PIT-28 before its PIT-28/A is attached.
RENT_RETURN = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=P28_16A", "[PARAM]", "ID=Z", "[FormulData]",
                           "1=90010100009", "7=KOWALSKI", "8=JAN", "12=OTWOCKI", "[ENDDATA]"))


def rent_typed_into_the_return(d):
    """A landlord types his rent into 34a of a PIT-28 that has no PIT-28/A yet: the error panel
    says where the PIT-28/A takes it and that the attachment, once attached, replaces the entry."""
    d.step("rent typed into 34a of a PIT-28 without its PIT-28/A: the panel names poz. 15 of PIT-28/A and the replacement")
    open_printed_return(d, text=RENT_RETURN, name="OTWOCKI")
    walk.frame_amount(d, "34", "S_234", "24000")
    d.wait_value("35", "24 000,00")
    panel_line_says(d, "(Poz.34) Kwotę przychodu wpisuje się na załączniku PIT-28/A",
                    ("PIT-28/A (poz. 15)", "dołączony załącznik zastąpi ten wpis"))
    d.shot("rent-typed-34a")
    d.key("Escape")
    d.wait_edit("-")


# A PIT-37 typed only in part: the check before a print lists, among others, the surname and
# the country left empty.
PART_TYPED_RETURN = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[PARAM]", "[FormulData]",
                                  "1=90010100009", "6=01", "12=ANNA", "[ENDDATA]"))


def print_errors_mended(d):
    """Plik › Drukuj on a return with errors, "Tak": the error panel lists what the check found,
    and the list stays while its lines are mended one after another: a double-click on a line
    opens its field, what is typed lands there, and the next line is still listed (the list
    went with the first correction, and the keys typed after a double-click where the next line
    had stood went nowhere)."""
    d.step("Plik › Drukuj on a return typed in part, \"Tak\": the panel lists the check's lines")
    open_printed_return(d, text=PART_TYPED_RETURN, name="ANNA")
    window = walk.title_of(d)
    walk.menu(d, "Plik", "Drukuj")
    d.wait(lambda: d.ask("message").startswith("=UWAGA!"), "the question about the return's errors", 30)
    d.click_rect(d.wait_rect("button Tak"))
    window_closed(d)
    d.wait(lambda: walk.title_of(d) == window, "the return's window in front")
    lines = (("(Poz.11) Nie wypełniono poz.11.", "11", "NOWAK"), ("(Poz.14) Nie wypełniono poz.14.", "14", "POLSKA"))
    for line, _, _ in lines:
        d.wait_rect("item " + line, 30)
    d.shot("print-errors-listed")
    for number, (line, field, text) in enumerate(lines, 1):
        d.step("line %d of the list, %s, double-clicked and mended: %s typed lands in %s" % (number, field, text, field))
        # (the panel may still be settling after the last edit: the line is taken again until it stands)
        d.click_rect(d.wait_settled_rect("item " + line), double=True)
        d.wait_edit(field)
        d.type(text)
        d.key("Tab")
        d.wait_value(field, text, 20)
        d.key("Escape")
        d.wait_edit("-")
        d.wait(lambda: d.rect("item " + line) is None, "the line mended to leave the list", 30)
        d.shot("print-errors-%d-mended" % number)
    # the lines not mended yet are listed still
    d.wait_rect("item (Poz.19) Nie wypełniono poz.19.", 30)


def main():
    program, shots = sys.argv[1], sys.argv[2]
    shutil.rmtree(shots, ignore_errors=True)

    def steps(d):
        start(d)
        wizard_tabs(d)
        walk.new_set(d, "PIT 37", ATTACHMENTS, situation="Label13")
        click_in_label(d)
        check_box_clicks(d)
        go_to_shows_label(d)
        go_to_window_placed(d)
        typed_on_out_of_frame(d)
        go_to_window_kept(d)
        go_to_window_box_typed(d)
        keyboard_comes_back(d)
        typed_at_full_speed(d)
        next_leaves_frames(d)
        printed_return(d)
        printed_return_replaced(d)
        escape_at_question(d)
        typed_over_calculation(d)
        rent_typed_into_the_return(d)
        print_errors_mended(d)

    return run_walk(Desktop(program, shots), "by-hand walk", steps)


if __name__ == "__main__":
    sys.exit(main())
