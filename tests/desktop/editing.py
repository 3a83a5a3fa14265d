"""Typing a couple's return by hand through a real X server: a click anywhere in an
identifier's box away from its strike-out squares gives the identifier the keyboard and the
number typed lands in it; a click on the printed word "PESEL" or "NIP" strikes the word out and
the number typed at once lands in the identifier whole, a PESEL typed after "PESEL" taking that
strike back (also on PIT-36, and on a printed return after "Tak" to its question, "Nie"
striking nothing); a key in a field of a printed return whose list holds a longer entry,
answered "Nie", leaves the field as it was after Esc and Tab; Tab walks the donees of
PIT/O part D in the order the page shows them, each value typed landing in its own field, the
two amounts of each person included; a click on a check box's square of a printed return asks
first whether to edit it again, "Nie" leaving the box as it was; on PIT-36 Tab walks a
position's sub-fields in their frame, 51a and 51b, then 153a to 153c, and the KRS number 302
and the organisation's name 302a, each value landing in its own sub-field; on PIT-37 Tab opens
the cost editors of 38 and 46 from the positions before them and leaves them for the next
field, and walks 123 and 123a; a correction typed into the frames of 38 and 91 replaces the
amount they hold, whether the frame is opened by Tab, a click or the go-to box, which names the
position meanwhile; at 188 % the frames of 38 and 92 lie wholly inside the page view, in the
window at its size, maximised and given its size back with a frame open; on a landlord's PIT-28 the keys typed across a zoom go on where the caret
was, in an amount, a text and a frame; a field open across Alt+W Enter stays in view.
"Dołącz / odłącz" accepted unchanged on the couple's set marks nothing wrong (the PIT/O's
first name kept); the README's PIT-37 with two cost amounts (38a and 38c) shows both in the
frame of 38, and a correction of each keeps the other. Driven
only by pointer moves, clicks and keys sent through the X server; a failure names its step.

    editing.py PROGRAM SHOTS_DIR
"""

import shutil
import sys

from desk import Desktop, StepFailed, run_walk
import byhand
import walk

PITO = ("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O")


def identifier_boxes(d):
    """At "Dopasuj", a click in the box of 1 (and of 2) between the words "NIP / numer PESEL"
    and the value row opens the identifier, not the strike-out square over "NIP"; the number
    typed at once lands in it, and the square stays clear."""
    byhand.set_zoom(d, "Dopasuj")
    for field, square, below, number in (("1", "201 #1", 12, "80051412351"), ("2", "203 #1", 24, "85010100005")):
        d.step("a click %d px under \"NIP\" in the box of %s, then %s typed: it lands in %s" % (below, field, number, field))
        d.show_field(field)
        nip = byhand.rect_still(d, "field " + square)
        value_row = d.wait_rect("field " + field)
        x, y = nip[0] + nip[2] // 2, nip[1] + nip[3] + below
        if y >= value_row[1]:
            raise StepFailed("%d px under the square %s lies in the value row %s at this scale" % (below, nip, value_row))
        if field == "1":
            d.shot("identifier-box-before")
        d.click(x, y)
        d.wait(lambda: d.state()["edit"] != "-", "a field opened by the click under \"NIP\" in the box of %s" % field, 20)
        opened = d.state()["edit"]
        if opened != field:
            d.shot("identifier-box-%s-opened-%s" % (field, opened.replace("\\", "-")))
            raise StepFailed("the click at %d,%d under \"NIP\" opened %s, not %s" % (x, y, opened, field))
        d.xdo("type", "--delay", "0", number + "\t")
        d.wait_value(field, number, 20)
        if d.value(square) not in ("", "False"):
            raise StepFailed("the square %s holds %r after the number typed" % (square, d.value(square)))
        d.shot("identifier-box-%s" % field)
        d.key("Escape")
        d.wait_edit("-")


# (the word clicked, the square over it, the number's field, the number typed, the squares
# after it as (square, struck on the page)); the rows run in order, each on what the one
# before left: the third clicks "NIP" of the box holding the first one's PESEL
STRUCK_WORDS = {
    "PIT-37": (("PESEL", "202 #1", "1", "90010100009", (("201 #1", True), ("202 #1", False))),
               ("NIP", "203 #1", "2", "91020200028", (("203 #1", True), ("204 #1", False))),
               ("NIP", "201 #1", "1", "5260250995", (("201 #1", False), ("202 #1", True)))),
    "PIT-36": (("PESEL", "412 #1", "1", "80051412351", (("411 #1", True), ("412 #1", False))),),
}


def struck(d, square):
    return d.value(square) not in ("", "False")


def struck_on_page(d, square):
    """The page draws the word struck: by the person's square, or by the form's proposal."""
    drawn = d.ask("drawn " + square)
    if drawn not in ("yes", "no"):
        raise StepFailed("the page has no cross for %s (%s)" % (square, drawn))
    return drawn == "yes"


def words_clicked(d, form):
    """A click on the printed word "PESEL" or "NIP" over an identifier strikes the word out and
    gives the identifier the keyboard: the number typed at once lands in it whole. A PESEL typed
    after a click on "PESEL" takes the strike back (the word names the number typed); "NIP"
    clicked before a PESEL stays struck. "NIP" clicked over a PESEL, and a NIP typed in its
    place: "PESEL" is struck, "NIP" not."""
    for word, square, field, number, after in STRUCK_WORDS[form]:
        d.step("%s: a click on the printed word \"%s\" over %s, then %s typed at full speed: it lands in %s"
               % (form, word, field, number, field))
        d.show_field(field)
        r = byhand.rect_still(d, "field " + square)
        d.click(r[0] + r[2] // 2, r[1] + r[3] // 2)
        d.wait(lambda: d.state()["edit"] != "-", "a field opened by the click on \"%s\"" % word, 20)
        opened = d.state()["edit"]
        if opened != field:
            d.shot("word-%s-opened-%s" % (word, opened.replace("\\", "-")))
            raise StepFailed("the click on \"%s\" opened %s, not the number %s; %s holds %r"
                             % (word, opened, field, square, d.value(square)))
        d.wait(lambda: struck(d, square), "the word \"%s\" struck by the click" % word, 20)
        d.shot("word-%s-%s-clicked" % (form, word))
        if d.value(field):
            d.key("ctrl+a")
        d.xdo("type", "--delay", "0", number + "\t")
        d.wait_value(field, number, 20)
        d.wait(lambda: d.state()["edit"] != field, "Tab to leave %s" % field, 20)
        for box, want in after:
            try:
                d.wait(lambda: struck_on_page(d, box) == want, "%s %sdrawn struck" % (box, "" if want else "not "), 20)
            except StepFailed:
                d.shot("word-%s-%s-%s" % (form, word, box.split()[0]))
                raise StepFailed("after %s typed into %s the page draws %s (holding %r) %sstruck"
                                 % (number, field, box, d.value(box), "not " if want else ""))
        d.shot("word-%s-%s-typed" % (form, word))
        d.key("Escape")
        d.wait_edit("-")


def zoom_keeps_field_in_view(d):
    """Alt+W Enter (Widok › Powiększ) while 1 is typed in, at the top left of the page: after
    each zoom the field is in the view, without a key typed (the zoom kept the middle of the
    view, and the field went out of it until the next key)."""
    d.step("1 open, Alt+W Enter three times: 1 in the view after each zoom")
    byhand.set_zoom(d, "Dopasuj")
    d.click_field("1")
    d.wait_edit("1")
    for zoom in range(1, 4):
        d.key("alt+w")
        d.wait(lambda: d.state()["popup"] != "-", "the Widok menu to open")
        d.key("Return")
        d.wait(lambda: d.state()["popup"] == "-", "the menu to close")

        def in_view():
            v, r = d.view(), d.rect("field 1")
            return (v is not None and r is not None and r[0] >= v[0] and r[1] >= v[1] and r[0] + r[2] <= v[0] + v[2]
                    and r[1] + r[3] <= v[1] + v[3])
        try:
            d.wait(in_view, "field 1 in the view after zoom %d" % zoom, 20)
        except StepFailed:
            d.shot("zoom-%d-field-out-of-view" % zoom)
            raise
        d.wait_edit("1")
    d.shot("zoomed-field-in-view")
    d.key("Escape")
    d.wait_edit("-")
    byhand.set_zoom(d, "Dopasuj")


def donees_by_tab(d):
    """PIT/O part D typed top to bottom with Tab between the fields, as the page shows them:
    name, country, voivodeship, town, street, house, flat, postcode, post office; then the
    amounts of the taxpayer (D.1.10) and of the spouse (D.1.11), each the donation within the
    limit (a) and the one without (b), reached in the frames of 60 and 61, and on to the second
    donee's name."""
    d.step("PIT/O part D typed from 51 with Tab between the fields: each value in its own field")
    byhand.to_document(d, "PIT/O", "PITO_18A")
    typed = (("51", "FUNDACJA POMOCY"), ("52", "POLSKA"), ("53", "MAZOWIECKIE"), ("54", "WARSZAWA"), ("55", "PROSTA"),
             ("56", "12"), ("57", "3"), ("58", "00-950"), ("59", "WARSZAWA"))
    d.click_field("51")
    d.wait_edit("51")
    for symbol, text in typed:
        d.wait_edit(symbol, 20)
        d.type(text)
        d.key("Tab")
    # the amounts: each sub-field takes the keyboard in its frame in turn; one amount a person
    # (the taxpayer's within the limit, the spouse's without), the other passed by Tab
    amounts = (("260", "100", "100,00"), ("360", "", ""), ("261", "", ""), ("361", "400", "400,00"))
    for symbol, text, _ in amounts:
        try:
            d.wait(lambda: d.state()["focus"].startswith("QLineEdit;S_%s;" % symbol), "the keyboard in %s" % symbol, 20)
        except StepFailed:
            d.shot("donee-amount-%s-not-reached" % symbol)
            raise StepFailed("Tab did not reach %s; the keyboard is in %s" % (symbol, d.state()["focus"]))
        if symbol == "360":
            go_to_box_names(d, "60")
            d.shot("donee-amount-frame")
        if text:
            d.type(text)
        d.key("Tab")
    d.wait_edit("71", 20)
    d.shot("donee-typed")
    for symbol, text in typed:
        d.wait_value(symbol, text, 20)
    for symbol, _, shown in amounts:
        d.wait_value(symbol, shown, 20)
    d.key("Escape")
    d.wait_edit("-")


def go_to_box_names(d, position):
    """The go-to box of the tool bar names the position being typed (a sub-field in its frame by
    the frame's position; it kept the field Tab came from)."""
    d.wait(lambda: d.ask("label l_Fields") == "=" + position, "the go-to box to name %s (it names %s)"
           % (position, d.ask("label l_Fields")), 20)


# (position, the field Tab comes from, the frame's edit, its sub-field, (road, typed, shown) in
# turn: 38 holds 1 200 already, 91a gets 8226 first)
CORRECTIONS = (
    ("38", "37", "e_KosztySP", "438", (("Tab", "1000", "1 000,00"), ("a click", "1100", "1 100,00"),
                                       ("the go-to box", "1200", "1 200,00"))),
    ("91", "90", "S_291", "291", (("the go-to box", "8226", "8 226,00"), ("Tab", "8300", "8 300,00"),
                                  ("a click", "8400", "8 400,00"))),
)


def corrections_in_frames(d):
    """A correction typed into a sub-field frame replaces the amount the frame's edit holds, as
    in an ordinary field: the edit takes the keyboard with its text selected, whether the frame
    is opened by Tab from the field before, by a click on its position or by the go-to box (the
    keys went after the old amount: 8226 corrected to 8300 became 82268300). Meanwhile the go-to
    box names the position."""
    for position, before, control, sub, amounts in CORRECTIONS:
        for road, typed, shown in amounts:
            d.step("the frame of %s opened by %s: %s typed replaces what %s holds" % (position, road, typed, sub))
            if road == "Tab":
                d.click_field(before)
                d.wait_edit(before)
                d.key("Tab")
            elif road == "a click":
                d.click_field(position)
            else:
                byhand.open_by_goto(d, position)
            d.wait(lambda: ";%s;" % control in d.state()["focus"], "the keyboard in %s of the frame of %s" % (control, position), 20)
            go_to_box_names(d, position)
            d.shot("correction-%s-by-%s" % (position, road.split()[-1]))
            d.type(typed)
            d.key("Tab")
            try:
                d.wait_value(sub, shown, 20)
            except StepFailed:
                d.shot("correction-%s-by-%s-stored" % (position, road.split()[-1]))
                raise
            d.key("Escape")
            d.wait_edit("-")


# (position, its frame): the taxpayer's costs of 38 and the spouse's contributions of 92, at
# the page's right
ZOOMED_FRAMES = (("38", "TFrame_KosztySPField"), ("92", "TFrame_AutoField"))


def frame_in_view(d, field, frame, how):
    """The frame of field lies wholly inside the page view, its texts whole."""
    got = [None, None]

    def inside():
        got[:] = [d.view(), d.rect("widget " + frame)]
        v, r = got
        return (v is not None and r is not None and r[0] >= v[0] and r[1] >= v[1] and r[0] + r[2] <= v[0] + v[2]
                and r[1] + r[3] <= v[1] + v[3])
    try:
        d.wait(inside, "the frame of %s inside the page view" % field, 20)
        cut = d.ask("cut " + frame)
        if cut != "ok":
            raise StepFailed("the frame of %s inside the view, but cut: %s" % (field, cut))
    except StepFailed as e:
        d.shot("zoomed-frame-%s-%s-cut" % (field, how.replace(" ", "-")))
        raise StepFailed("%s, the window %s: the frame at %s, the page view at %s (%s)"
                         % (field, how, got[1], got[0] and got[0][:4], e)) from None
    d.shot("zoomed-frame-%s-%s" % (field, how.replace(" ", "-")))


def frames_in_view_zoomed(d):
    """At 188 % (typed into "Zmień skalę...") the frame of a position opened by the go-to box
    lies wholly inside the page view, in the window at its size and maximised, and still when
    the window gets its size back with the frame open: a frame larger than the view is drawn
    smaller. (The cost frame of 38 and the generic frame of 92 went over the view's right edge,
    "Dalej >" and the edits there out of sight and reach.)"""
    window = walk.title_of(d)
    byhand.typed_zoom(d, "188")
    for how in ("at its size", "maximised"):
        byhand.maximise(d, window, how == "maximised")
        for field, frame in ZOOMED_FRAMES:
            d.step("188 %%, the window %s: the frame of %s opened by the go-to box inside the page view" % (how, field))
            byhand.open_by_goto(d, field)
            frame_in_view(d, field, frame, how)
            d.key("Escape")
            d.wait_edit("-")
    field, frame = ZOOMED_FRAMES[-1]
    d.step("188 %%, the frame of %s open, the maximised window given its size back: the frame inside the page view"
           % field)
    byhand.open_by_goto(d, field)
    frame_in_view(d, field, frame, "maximised")
    wide = d.view()[2]
    byhand.maximise(d, window, False)
    d.wait(lambda: d.view()[2] < wide, "the page view to narrow with the window", 20)
    d.wait_settled_rect("widget " + frame)
    frame_in_view(d, field, frame, "given its size back")
    d.key("Escape")
    d.wait_edit("-")
    byhand.set_zoom(d, "Dopasuj")


# (field, the frame's edit it is typed in, typed before the zoom, the zoom, typed after it, shown);
# each from the page fitted to the window; in the frame of 34 its second edit, 34b
ACROSS_ZOOM = (
    ("112", None, "12", "the zoom list at 150 %", "8", "128,00"),
    ("127", None, "TEL. 500 100 200 KOM", "Widok › Powiększ", "ORKA", "TEL. 500 100 200 KOMORKA"),
    ("34", "S_534", "24", "Widok › Pomniejsz", "000", "24 000,00"),
)


def typed_across_zoom(d):
    """A landlord's PIT-28 typed across a zoom: the keys typed after it go on after those typed
    before it, in an amount, a text and a frame's amount, whether the zoom comes from the Widok
    menu or from the tool bar's list (the zoom selected the field's whole text, and the next key
    replaced it: "12", a zoom, "8" made 8,00)."""
    byhand.open_printed_return(d, text=byhand.RENT_RETURN, name="OTWOCKI")
    window = walk.title_of(d)
    # (maximised: the tool bar shows the go-to box and the zoom list)
    byhand.maximise(d, window)
    zooms = {"Widok › Powiększ": lambda: walk.menu(d, "Widok", "Powiększ"),
             "Widok › Pomniejsz": lambda: walk.menu(d, "Widok", "Pomniejsz"),
             "the zoom list at 150 %": lambda: byhand.set_zoom(d, "150 %")}
    for field, control, first, zoom, rest, shown in ACROSS_ZOOM:
        d.step("PIT-28 %s: \"%s\", %s, \"%s\": %s" % (field, first, zoom, rest, shown))
        if d.ask("label l_Scale") != "=Dopasuj":
            byhand.set_zoom(d, "Dopasuj")
        # (the go-to box: the fourth page lies far below the first in a maximised window)
        byhand.open_by_goto(d, field)
        if control:
            d.click_rect(d.wait_rect("widget " + control))
            d.wait(lambda: ";%s;" % control in d.state()["focus"], "the keyboard in %s" % control, 20)
        d.type(first)
        width = d.rect("field " + field)[2]
        zooms[zoom]()
        d.wait(lambda: d.state()["popup"] == "-" and d.rect("field " + field)[2] != width, "the page zoomed", 20)
        d.type(rest)
        d.shot("typed-across-zoom-%s" % field)
        d.key("Tab")
        d.wait_value(control[2:] if control else field, shown, 20)
        d.key("Escape")
        d.wait_edit("-")
    byhand.set_zoom(d, "Dopasuj")
    byhand.maximise(d, window, False)


def printed_box_click(d):
    """A click on the square of box 2 of 10 ("korekta zeznania") of a printed return asks the
    question of a printed return first: "Nie" leaves the box clear, "Tak" ticks it."""
    byhand.open_printed_return(d)
    window = walk.title_of(d)
    for answer, want in (("Nie", ("", "False")), ("Tak", ("True",))):
        d.step("a click on the square of 10.2 of a printed return asks first; \"%s\"" % answer)
        d.show_field("10 #2")
        square = byhand.rect_still(d, "field 10 #2")
        d.click(square[0] + square[2] // 2, square[1] + square[3] // 2)
        try:
            d.wait_state("modal", "UWAGA!", 20)
        except StepFailed:
            d.shot("printed-box-no-question")
            raise StepFailed("the click on the square of 10.2 of a printed return asked nothing; 10.2 holds %r"
                             % d.value("10 #2"))
        d.window_shot(d.x_window("UWAGA!")["id"], "printed-box-question-%s" % answer)
        d.click_rect(d.wait_rect("button " + answer))
        byhand.window_closed(d)
        d.wait(lambda: d.value("10 #2") in want, "10.2 %s after \"%s\"" % ("ticked" if answer == "Tak" else "clear", answer), 20)
        d.shot("printed-box-%s" % answer)
        d.wait(lambda: walk.title_of(d) == window, "the keyboard back in the printed return")
        # another field opened and closed: the next click opens 10.2 anew on its square
        d.click_field("12")
        d.wait_edit("12")
        d.key("Escape")
        d.wait_edit("-")


def printed_word_click(d):
    """A click on the printed word "PESEL" of a printed return asks the question of a printed
    return first. "Tak": the word is struck and the keyboard is the number's, the PESEL typed
    at once landing in 1 whole and taking the strike back. "Nie": nothing is struck, and a key
    typed next reaches the number's editor, which asks again. (The view took the keyboard
    from the number while the question was up: the eleven digits typed after "Tak" went
    nowhere.)"""
    for answer in ("Nie", "Tak"):
        d.step("a click on the word \"PESEL\" of a printed return, \"%s\", then the PESEL typed" % answer)
        byhand.open_printed_return(d)
        window = walk.title_of(d)
        d.show_field("1")
        word = byhand.rect_still(d, "field 202 #1")
        d.click(word[0] + word[2] // 2, word[1] + word[3] // 2)
        d.wait_state("modal", "UWAGA!", 30)
        d.window_shot(d.x_window("UWAGA!")["id"], "printed-word-question-%s" % answer)
        d.click_rect(d.wait_rect("button " + answer))
        byhand.window_closed(d)
        d.wait(lambda: walk.title_of(d) == window, "the keyboard back in the printed return")
        if answer == "Tak":
            d.xdo("type", "--delay", "0", "90010100009\t")
            try:
                d.wait_value("1", "90010100009", 20)
            except StepFailed:
                d.shot("printed-word-typed-lost")
                raise
            walk.expect("the word \"PESEL\" struck after the PESEL typed", struck(d, "202 #1"), False)
            d.shot("printed-word-typed")
        else:
            d.type("9")
            try:
                d.wait_state("modal", "UWAGA!", 20)
            except StepFailed:
                d.shot("printed-word-no-question")
                raise StepFailed("the key typed after \"Nie\" asked nothing: the keyboard is in %r, not in 1"
                                 % d.state()["focus"]) from None
            d.click_rect(d.wait_rect("button Nie"))
            byhand.window_closed(d)
            walk.expect("1 after \"Nie\"", d.value("1"), "")
            walk.expect("the word \"PESEL\" struck after \"Nie\"", struck(d, "202 #1"), False)
        d.key("Escape")
        d.wait_edit("-")


def name_typed(d, name):
    """name typed into 12 of the set's PIT-37."""
    byhand.to_document(d, "PIT-37", "PIT37_18")
    d.fill("12", name)
    d.wait_value("12", name, 20)
    d.key("Escape")
    d.wait_edit("-")


# A printed return whose 12 holds the beginning of a name typed into 12 before.
PRINTED_JAN = byhand.PRINTED_RETURN.replace("12=ANNA", "12=JAN")


def printed_pick_list(d):
    """A key typed into 12 of a printed return whose list of names typed before holds a longer
    one ("JANUSZ" for "JAN") asks the question of a printed return; after "Nie" nothing of the
    return changes: the list fills nothing in, and Esc or Tab stores nothing."""
    d.step("JANUSZ typed into 12 of the set: the list of names keeps it")
    name_typed(d, "JANUSZ")
    byhand.open_printed_return(d, text=PRINTED_JAN, name="JAN")
    window = walk.title_of(d)
    for leave in ("Escape", "Tab"):
        d.step("a key in 12 (\"JAN\") of a printed return, \"Nie\", then %s: 12 keeps JAN" % leave)
        d.click_field("12")
        d.wait_edit("12")
        d.type("U")
        d.wait_state("modal", "UWAGA!", 30)
        d.window_shot(d.x_window("UWAGA!")["id"], "printed-list-question-%s" % leave)
        d.click_rect(d.wait_rect("button Nie"))
        byhand.window_closed(d)
        d.wait(lambda: walk.title_of(d) == window, "the keyboard back in the printed return")
        d.shot("printed-list-no-%s" % leave)
        if d.ask("text") != "=JAN":
            raise StepFailed("after \"Nie\" the editor of 12 shows %r, not JAN" % d.ask("text")[1:])
        d.key(leave)
        d.wait(lambda: d.state()["edit"] != "12" or d.state()["modal"] != "-", "%s to leave 12" % leave, 20)
        if d.state()["modal"] != "-":
            d.shot("printed-list-asked-%s" % leave)
            raise StepFailed("%s after \"Nie\" asked %r" % (leave, d.state()["modal"]))
        if d.value("12") != "JAN":
            d.shot("printed-list-stored-%s" % leave)
            raise StepFailed("12 of the printed return holds %r after \"Nie\" and %s, not JAN" % (d.value("12"), leave))
        if leave != "Escape":
            d.key("Escape")
            d.wait_edit("-")


# (start, position, sub-fields typed as (symbol, typed, shown), the field Tab leaves for)
PIT36_FRAMES = (
    ("50", "51", (("451", "1200", "1 200,00"), ("452", "345", "345,00")), "552"),
    ("151", "153", (("453", "100", "100,00"), ("753", "200", "200,00"), ("853", "300", "300,00")), "166"),
    ("301", "302", (("302", "0000012345", "0000012345"), ("702", "FUNDACJA POMOCY", "FUNDACJA POMOCY")), "803"),
)
PIT37_FRAMES = (
    ("122", "123", (("123", "0000012345", "0000012345"), ("723", "FUNDACJA POMOCY", "FUNDACJA POMOCY")), "324"),
)


def sub_fields_by_tab(d, form, frames):
    """A return typed with Tab alone from the field before a position with sub-fields: Tab
    opens the position's frame at its first sub-field and goes on through the others, then
    leaves the frame for the next field; each value lands in its own sub-field. On one
    person's PIT-36: 51a and 51b; 153a, 153b and 153c (sub-fields with the button of a
    question; the spouse's 154 and the computed rows between are passed); the KRS number 302
    and the name of an organisation not on the list, 302a. On PIT-37: 123 and its 123a."""
    for start, frame, typed, after in frames:
        d.step("%s typed from %s with Tab through the sub-fields of %s: each value in its own sub-field, "
               "then %s" % (form, start, frame, after))
        d.click_field(start)
        d.wait_edit(start)
        d.key("Tab")
        for symbol, text, _ in typed:
            d.wait(lambda: ";S_%s;" % symbol in d.state()["focus"], "the keyboard in sub-field %s of %s" % (symbol, frame), 20)
            d.type(text)
            if symbol == typed[-1][0]:
                d.shot("sub-fields-%s" % frame)
            d.key("Tab")
        d.wait_edit(after, 20)
        for symbol, _, shown in typed:
            d.wait_value(symbol, shown, 20)
        d.key("Escape")
        d.wait_edit("-")


def in_control(d, position, control):
    d.wait(lambda: d.state()["edit"] == position and ";%s;" % control in d.state()["focus"],
           "the keyboard in %s of the cost editor of %s" % (control, position), 20)


def cost_editors_by_tab(d):
    """PIT-37 of a couple typed with Tab alone: from 37 Tab opens the employment cost editor of
    38 at its amount and goes through its boxes to the unlimited costs, then leaves it for 41
    (39 and 40 are computed); from 45 Tab opens the cost editor of 46 at the costs of pkt 2, 4,
    6, 8 and goes through its rows to 49. Each amount lands in its own sub-field and the
    position sums them."""
    for start, amount, position, walk_through, after, typed_after in (
            ("37", "50000", "38", (("e_KosztySP", "1200"), ("c_WieleSP", None), ("c_Dojazd", None),
                                   ("c_Dodatek", None), ("e_KosztyBezLim", "300")), "41", "4000"),
            ("45", "8000", "46", (("e_Koszty_bo", "500"), ("e_Koszty_pkt5", "200"), ("c_Wiele_pkt5", None),
                                  ("e_Koszty_pkt7", None), ("c_wiele_pkt7", None), ("e_koszty_pkt9", None),
                                  ("c_wiele_pkt9", None)), "49", "600")):
        d.step("PIT-37 typed from %s with Tab: the cost editor of %s opens at %s, Tab goes through it to %s"
               % (start, position, walk_through[0][0], after))
        d.click_field(start)
        d.wait_edit(start)
        d.type(amount)
        d.key("Tab")
        for control, text in walk_through:
            in_control(d, position, control)
            if text:
                d.type(text)
            if control == walk_through[0][0]:
                d.shot("cost-editor-%s" % position)
            d.key("Tab")
        d.wait_edit(after, 20)
        d.type(typed_after)
        d.key("Tab")
        d.wait(lambda: d.state()["edit"] not in ("-", after), "Tab to leave %s" % after, 20)
        d.shot("cost-editor-%s-left" % position)
        d.key("Escape")
        d.wait_edit("-")
    for symbol, shown in (("37", "50 000,00"), ("438", "1 200,00"), ("443", "300,00"), ("38", "1 500,00"),
                          ("39", "48 500,00"), ("41", "4 000,00"), ("45", "8 000,00"), ("452", "500,00"),
                          ("446", "200,00"), ("46", "700,00"), ("47", "7 300,00"), ("49", "600,00")):
        d.wait_value(symbol, shown, 20)


def attach_accepted_unchanged(d):
    """"Dołącz / odłącz" accepted with nothing changed on a couple's set writes nothing and marks
    nothing wrong: no line of the error panel says a text is no formula nor number, and the
    PIT/O's first name (its 6, which the return's 12 fills) stays as it was. (The window read
    position 6 of every document as the return's box of the situation: the PIT/O's name read
    as boxes was marked wrong.)"""
    d.step("\"Dołącz / odłącz\" accepted unchanged on a couple's set: no error after it, the PIT/O's name kept")
    name_typed(d, "JAN")
    byhand.to_document(d, "PIT/O", "PITO_18A")
    d.wait_value("6", "JAN", 20)
    walk.expect("a line of the panel on a text that is no formula before \"Dołącz / odłącz\"",
                d.ask("cells nie jest prawidłowym wzorem"), "none")
    walk.menu(d, "Plik", "Dołącz / odłącz")
    d.wait(lambda: any(t in d.state()["modal"] for t in ("form_New2012", "QMessageBox")), "the wizard")
    if "QMessageBox" in d.state()["modal"]:
        # the changed set is not saved first ("UWAGA!": nothing closes)
        d.click_rect(d.wait_rect("button Nie"))
        d.wait_state("modal", "form_New2012")
    wizard = d.state()["modal"].split(";")[2]
    d.window_shot(d.x_window(wizard)["id"], "attach-unchanged-wizard")
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"] == "-", "the wizard to close", 30)
    byhand.to_document(d, "PIT/O", "PITO_18A")
    d.shot("attach-unchanged-accepted")
    said = d.ask("cells nie jest prawidłowym wzorem")
    if said != "none":
        raise StepFailed("after \"Akceptuj\" with nothing changed the error panel says: %s" % said)
    walk.expect("the PIT/O's 6 after \"Akceptuj\"", d.value("6"), "JAN")
    byhand.to_document(d, "PIT-37", "PIT37_18")
    walk.expect("the return's 12 after \"Akceptuj\"", d.value("12"), "JAN")


# The README's PIT-37: the costs of two employers in 38a (438) and 38c (440).
TWO_COSTS = "\r\n".join(("[BEGINDATA]", "[Files]", "ProjectSymbol=PIT37_18", "[FormulData]", "1=90010100009", "6=01",
                          "11=KOWALSKI", "12=JAN", "37=60000", "438=1335", "440=\"1668,72\"", "41=5000", "291=8226",
                          "308=\"4012,49\"", "[ENDDATA]"))
# (the sub-field corrected, typed, then 438, 440 and 38: the sum, held to the limit of two
# employments with commuting)
TWO_COSTS_CORRECTED = (("438", "1200", ("1 200,00", "1 668,72", "2 502,56")),
                       ("440", "1000", ("1 200,00", "1 000,00", "2 200,00")))


def amount(text):
    """An amount as the field's text gives it ("1668,72" or "1 668,72"), in grosze; None when empty."""
    return round(float(text.replace(" ", "").replace(",", ".")) * 100) if text else None


def two_costs_corrected(d):
    """The README's PIT-37 whose 38 holds two amounts (38a and 38c): a click on 38 opens a frame
    that shows both, each in its own sub-field; a correction typed into one changes only it,
    the other kept, and 38 is their sum as the limit caps it. (The cost frame showed the last
    amount alone, and its first correction emptied the other: 38 fell to the typed amount.)"""
    d.step("the README's PIT-37 with 38a and 38c: both shown in the frame of 38")
    byhand.open_printed_return(d, text=TWO_COSTS, name="JAN")
    d.wait_value("38", "2 502,56", 20)
    for sub, typed, (a, c, total) in TWO_COSTS_CORRECTED:
        d.step("38%s corrected to %s in the frame of 38: 438 %s, 440 %s, 38 %s"
               % ("a" if sub == "438" else "c", typed, a, c, total))
        d.click_field("38")
        d.wait(lambda: d.rect("widget S_438") is not None or d.rect("widget e_KosztySP") is not None,
               "the frame of 38", 20)
        for shown in ("S_438", "S_440"):
            if d.rect("widget " + shown) is None:
                d.shot("two-costs-frame-without-%s" % shown)
                raise StepFailed("the frame of 38 shows no %s: the editor is in %s, the keyboard in %s"
                                 % (shown, d.state()["edit"], d.state()["focus"]))
        if sub == "438":
            d.shot("two-costs-frame")
        d.click_rect(d.wait_rect("widget S_" + sub))
        d.wait(lambda: ";S_%s;" % sub in d.state()["focus"], "the keyboard in %s" % sub, 20)
        d.key("End", "shift+Home")
        d.type(typed)
        d.key("Tab")
        try:
            # (an amount kept as the text gave it: "1668,72")
            for symbol, want in (("438", a), ("440", c), ("38", total)):
                d.wait(lambda: amount(d.value(symbol)) == amount(want), "%s to hold %s (it holds %r)"
                       % (symbol, want, d.value(symbol)), 20)
        except StepFailed:
            d.shot("two-costs-%s-corrected" % sub)
            raise
        d.shot("two-costs-%s-corrected" % sub)
        d.key("Escape")
        d.wait_edit("-")


def main():
    program, shots = sys.argv[1], sys.argv[2]
    shutil.rmtree(shots, ignore_errors=True)

    def steps(d):
        byhand.start(d)
        walk.new_set(d, "PIT 37", [PITO], situation="Label13")
        identifier_boxes(d)
        words_clicked(d, "PIT-37")
        attach_accepted_unchanged(d)
        zoom_keeps_field_in_view(d)
        cost_editors_by_tab(d)
        corrections_in_frames(d)
        frames_in_view_zoomed(d)
        sub_fields_by_tab(d, "PIT-37", PIT37_FRAMES)
        donees_by_tab(d)
        printed_pick_list(d)
        printed_box_click(d)
        printed_word_click(d)
        typed_across_zoom(d)
        walk.new_set(d, "PIT 36")
        sub_fields_by_tab(d, "PIT-36", PIT36_FRAMES)
        words_clicked(d, "PIT-36")
        two_costs_corrected(d)

    return run_walk(Desktop(program, shots), "editing walk", steps)


if __name__ == "__main__":
    sys.exit(main())
