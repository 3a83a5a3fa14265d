"""A married couple's PIT-37 through a real X server, printed and sent by mouse: made in the
wizard, its entries typed; "Plik / Drukuj" through the layout library's print window to a PDF,
whose place the program's message gives and whose first page and text are checked; then
"Plik / Wyślij >> / Zeznania do Urzędu" to the loopback gateway (edek_testgw) until its status
200 is in the history and the report window comes to the front, and the history is back once the saved
set is opened again. Each step leaves a screenshot in the shots folder.

    printsend.py PROGRAM SHOTS_DIR EDEK_TESTGW
"""

import os
import shutil
import subprocess
import sys
import time

from desk import Desktop, StepFailed, run_walk
import walk

HERE = os.path.dirname(os.path.abspath(__file__))
CERTIFICATE = os.path.join(HERE, "..", "fixtures", "update", "loopback.crt")
REF = "a1b2c3d4e5f60718293a4b5c6d7e8f90"  # the identifier the gateway gives the sent return
SURNAMES = ("KOWALSKI", "KOWALSKA")
OVERPAYMENT = "1 912"  # position 121: advances 17 000 less the tax of 15 088
EMPTY_BAND = 0.12  # the widest empty band allowed on a first page, as a share of the sheet


# ---- the loopback gateway ----

def start_gateway(testgw, env):
    """The gateway on a free port of 127.0.0.1; its address from its first line."""
    gw = subprocess.Popen([testgw, "--ref", REF, "--send-status", "301", "--statuses", "301,200"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    line = gw.stdout.readline().strip()
    prefix = "Bramka testowa: "
    if not line.startswith(prefix):
        gw.kill()
        raise StepFailed("the gateway did not start: %r" % line)
    return gw, line[len(prefix):]


def point_at_gateway(d, url):
    """The user's settings name the gateway before the program starts."""
    folder = os.path.join(d.home, "config", "QELTV")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "HKEY_CURRENT_USER.ini"), "w", encoding="utf-8-sig") as f:
        f.write("[HKEY_CURRENT_USER\\Software\\QELTV\\TAVO2012NG\\Params]\n")
        f.write("eDeklaracjeBramka=%s\n" % url)
        f.write("eDeklaracjeBramkaTestowa=%s\n" % url)
        f.write("eDeklaracjeCzasOczekiwania=30\n")


# ---- helpers the walk has not ----

def message(d):
    """The text of the message box in front, or None."""
    a = d.ask("message")
    if not a.startswith("="):
        return None
    out, i, text = [], 0, a[1:]
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append("\n" if text[i + 1] == "n" else text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def cells(d, text):
    """The rectangle and cells of the first visible row with a cell containing text, or None."""
    a = d.ask("cells " + text)
    if a == "none" or a.startswith("error"):
        return None
    parts = a.split("\t")
    return tuple(int(x) for x in parts[0].split()), parts[1:]


def x_out(d, *args):
    r = subprocess.run(list(args), env=d.env, capture_output=True, text=True)
    return r.stdout if r.returncode == 0 else ""


def x_active_name(d):
    """The title of the window manager's active window."""
    return x_out(d, "xdotool", "getactivewindow", "getwindowname").strip()


def x_stacking(d):
    """The managed windows, bottom first, as (id, title)."""
    ids = x_out(d, "xprop", "-root", "_NET_CLIENT_LIST_STACKING").partition("#")[2]
    return [(int(w, 16), x_out(d, "xdotool", "getwindowname", str(int(w, 16))).strip())
            for w in ids.replace(",", " ").split()]


def x_frame(d, wid):
    """The window's rectangle on the screen with its decoration: x, y, w, h."""
    values = {}
    for line in x_out(d, "xwininfo", "-id", str(wid)).splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    extents = x_out(d, "xprop", "-id", str(wid), "_NET_FRAME_EXTENTS").partition("=")[2]
    left, right, top, bottom = (int(v) for v in extents.split(",")) if extents.strip() else (0, 0, 0, 0)
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    return x - left, y - top, int(values["Width"]) + left + right, int(values["Height"]) + top + bottom


def uncovered_point(d, title):
    """A point of the screen where the window of that title shows, no other window over it."""
    stack = x_stacking(d)
    mine = [i for i, (_, name) in enumerate(stack) if name == title]
    if not mine:
        return None
    fx, fy, fw, fh = x_frame(d, stack[mine[-1]][0])
    above = [x_frame(d, wid) for wid, _ in stack[mine[-1] + 1:]]
    sw, sh = d.size
    for y in range(fy + 10, fy + fh - 5, 15):
        for x in range(fx + 10, fx + fw - 5, 15):
            if 0 <= x < sw and 0 <= y < sh and not any(ax <= x < ax + aw and ay <= y < ay + ah for ax, ay, aw, ah in above):
                return x, y
    return None


def until_modal(d, want, answers, timeout=60):
    """Waits for a modal window whose title contains want; a message box met on the way whose
    title is a key of answers is answered by a click on its button."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        modal = d.state()["modal"]
        if want in modal:
            return
        for title, button in answers.items():
            if title in modal:
                d.shot("question")
                d.click_rect(d.wait_rect("button " + button))
                d.wait(lambda: d.state()["modal"] != modal, "the question %r to close" % title)
                break
        else:
            time.sleep(0.1)
    raise StepFailed("waited %d s for %r; the modal window is %r" % (timeout, want, d.state()["modal"]))


def type_text(d, text):
    """Types text into the editor in front, letters outside ASCII too, and waits for the editor
    to hold it. xdotool types such a letter by lending it a key of the keyboard map for a
    moment; on a loaded machine the program may read the key before the map: what it got is
    cleared and typed again, as a person mends a typo. xdotool reads its argument in the
    character set of its locale, which must be one of UTF-8 (the walk's Polish locale may not
    be installed)."""
    holds = lambda: (d.ask("text")[1:] if d.ask("text").startswith("=") else "").upper() == text.upper()
    # each try types slower: a loaded machine needs the lent key to stay in the map longer
    for delay in (25, 120, 300, 600):
        subprocess.run(["xdotool", "type", "--delay", str(delay), text], env=dict(d.env, LC_ALL="C.UTF-8"), check=True)
        try:
            d.wait(holds, "the editor to hold %r" % text, 10)
            return
        except StepFailed:
            if text.isascii():
                raise
            print("  the editor holds %r: typed again" % d.ask("text")[1:], flush=True)
            walk.clear_editor(d)
    raise StepFailed("the editor does not take %r: it holds %r" % (text, d.ask("text")))


def type_run(d, entries):
    """Types a run of fields as a person does: a click into the first, then each typed and left
    with Tab, which opens the next; a field Tab does not reach is clicked."""
    for i, (symbol, text) in enumerate(entries):
        if i == 0 or d.state()["edit"] != symbol:
            if i > 0:
                d.key("Escape")
                d.wait_edit("-")
            d.click_field(symbol)
        d.wait_edit(symbol)
        type_text(d, text)
        d.key("Tab")
        d.wait(lambda: d.state()["edit"] != symbol, "Tab to leave field %s" % symbol)
    d.key("Escape")
    d.wait_edit("-")


# ---- the set ----

def family_return(d):
    walk.new_set(d, "PIT 37", situation="Label13")  # "Małżonkowie razem,"

    d.step("the couple's identifiers, tax office and purpose")
    type_run(d, [("1", "90010100009"), ("2", "91020200028")])
    d.wait_value("2", "91020200028")
    type_run(d, [("9", "Urząd Skarbowy Warszawa-Mokotów")])
    d.click_field("10 #1")
    d.wait_value("10 #1", "True")
    d.shot("head")

    d.step("the taxpayer's names and address")
    type_run(d, [("11", "KOWALSKI"), ("12", "JAN")])
    type_run(d, [("14", "POLSKA"), ("15", "MAZOWIECKIE"), ("16", "WARSZAWA"), ("17", "WARSZAWA"),
                 ("18", "PUŁAWSKA"), ("19", "10")])
    type_run(d, [("21", "WARSZAWA"), ("22", "02-500"), ("23", "WARSZAWA")])

    d.step("the spouse's names and address")
    type_run(d, [("24", "KOWALSKA"), ("25", "ANNA")])
    type_run(d, [("27", "POLSKA"), ("28", "MAZOWIECKIE"), ("29", "WARSZAWA"), ("30", "WARSZAWA"),
                 ("31", "PUŁAWSKA"), ("32", "10")])
    type_run(d, [("34", "WARSZAWA"), ("35", "02-500"), ("36", "WARSZAWA")])
    d.wait_value("11", "KOWALSKI")
    d.wait_value("24", "KOWALSKA")
    d.shot("people")

    d.step("revenue and advances of both")
    type_run(d, [("37", "60000")])
    type_run(d, [("41", "14000")])
    type_run(d, [("64", "30000")])
    type_run(d, [("68", "3000")])
    d.wait_value("118", "15 088")
    d.wait_value("121", OVERPAYMENT)
    d.show_field("121")
    d.shot("totals")

    d.step("Ctrl+S saves the set")
    walk.save_as(d, "KOWALSCY")


# ---- printing ----

def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or int(fields[3]) > 255:
        raise StepFailed("pdftoppm wrote no 8-bit grey picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, pixels


def widest_empty_band(width, height, pixels):
    """The widest run of blank rows between the first and the last row with ink, in rows."""
    inked = [min(pixels[y * width:(y + 1) * width]) < 245 for y in range(height)]
    rows = [y for y, ink in enumerate(inked) if ink]
    if not rows:
        return height
    widest = run = 0
    for y in range(rows[0], rows[-1] + 1):
        run = 0 if inked[y] else run + 1
        widest = max(widest, run)
    return widest


def check_pdf(d, pdf):
    for tool in ("pdftoppm", "pdftotext"):
        if not shutil.which(tool):
            raise StepFailed("%s is missing: scripts/setup installs it (poppler-utils)" % tool)
    stem = os.path.join(d.shots, "page1")
    subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "60", "-gray", "-singlefile", pdf, stem], check=True)
    width, height, pixels = read_pgm(stem + ".pgm")
    subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "60", "-png", "-singlefile", pdf, stem], check=True)
    band = widest_empty_band(width, height, pixels)
    if band > EMPTY_BAND * height:
        raise StepFailed("page 1 of the PDF has an empty band of %.1f %% of the sheet" % (100.0 * band / height))
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    with open(os.path.join(d.shots, "pdf.txt"), "w") as f:
        f.write(text)
    flat = " ".join(text.split())
    for want in SURNAMES + (OVERPAYMENT,):
        if want not in flat:
            raise StepFailed("the PDF's text lacks %r" % want)


def print_to_pdf(d):
    d.step("Plik / Drukuj opens the layout library's print window")
    walk.menu(d, "Plik", "Drukuj")
    until_modal(d, "Drukowanie, tworzenie PDF", {"UWAGA": "Nie", "Pytanie": "Nie"}, 60)
    d.wait_rect("widget c_Printers")
    d.shot("print-window")

    d.step("the PDF profile chosen and printed by mouse")
    d.click_rect(d.wait_rect("widget c_Printers"))
    d.wait(lambda: d.state()["popup"] != "-", "the profile list")
    d.click_rect(d.wait_rect("item => Do pliku PDF"))
    d.wait(lambda: d.state()["popup"] == "-", "the profile list to close")
    d.shot("pdf-profile")
    d.click_rect(d.wait_rect("widget b_Print"))
    d.wait(lambda: message(d) is not None, "the message naming the PDF", 120)
    text = message(d)
    d.shot("pdf-saved")
    first, _, rest = text.partition("\n")
    if not first.startswith("Plik PDF zapisano") or not first.endswith(":") or not rest.strip():
        raise StepFailed("the message does not name the PDF: %r" % text)
    # the folder for temporary files, which the user did not choose: the message says it is
    # that folder, and where it lies
    if "na pliki tymczasowe" not in first or "w Twoim folderze domowym (%s)" % d.home not in text:
        raise StepFailed("the message does not say where the PDF lies: %r" % text)
    pdf = rest.split("\n")[0].strip()
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: message(d) is None, "the message to close")
    if not os.path.isfile(pdf):
        raise StepFailed("the PDF named by the message is not there: %s" % pdf)
    # a return's PDF lies in the user's own folder, closed to others
    if not pdf.startswith(d.home + os.sep) or os.stat(os.path.dirname(pdf)).st_mode & 0o077:
        raise StepFailed("the PDF is not in a folder of the user's own: %s" % pdf)

    d.step("the PDF's first page has no wide empty band; its text has the surnames and 121")
    check_pdf(d, pdf)
    d.wait(lambda: "Drukowanie" not in d.state()["active"], "the print window to close", 30)


# ---- sending ----

SENDING = "Wysyłanie zeznania do systemu e-Deklaracje"
# the questions on the way: the set's notices go on, the UPO is not opened
ON_THE_WAY = {"UWAGA": "Nie", "Wysyłanie zeznań": "OK"}


def open_sending(d):
    walk.menu(d, "Plik", "Wyślij >>", "Zeznania do Urzędu")
    until_modal(d, SENDING, ON_THE_WAY, 60)
    d.wait_rect("widget DBGrid1")


def expect_accepted(d, when):
    """The sending dialog's history has the gateway's identifier, accepted with status 200."""
    found = cells(d, REF)
    if found is None:
        raise StepFailed("%s: no history row of %s" % (when, REF))
    row = found[1]
    if row[0] != "WYSŁANE" or row[3] != "200":
        raise StepFailed("%s: the history row is %r, expected WYSŁANE with status 200" % (when, row))


def send(d):
    d.step("Plik / Wyślij >> / Zeznania do Urzędu opens the sending dialog")
    open_sending(d)
    d.click_rect(d.wait_rect("item PIT-37 (możliwość wysłania bez podpisu"))
    d.shot("sending-dialog")

    d.step("sent without signature by mouse: the amount, then the wizard's pages")
    d.click_rect(d.wait_rect("button Wyślij >>"))
    until_modal(d, "TEditPodpis_Form", ON_THE_WAY, 120)  # the XML is made first
    d.click_rect(d.wait_rect("widget e_Kwota"))
    d.type("0")
    d.shot("unsigned")
    d.click_rect(d.wait_rect("button Wyślij bez podpisu >>"))
    d.wait_state("modal", "TWizardBezPodpisu_Form", 60)
    for _ in range(2):
        d.shot("wizard-page")
        d.click_rect(d.wait_rect("button Następny"))
    d.shot("wizard-send")
    d.click_rect(d.wait_rect("button Wyślij"))

    d.step("the gateway answers 200: the question of the receipt, then the history row")
    d.wait(lambda: message(d) is not None and "przetworzony poprawnie" in message(d), "the status 200 message", 120)
    d.shot("status-200")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"].startswith("TSelectFormulToSend_Form"), "the sending dialog again", 30)
    expect_accepted(d, "after the sending")
    d.shot("history")

    d.step("the dialog closed, the report window stays open and comes to the front at a click")
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: d.state()["modal"] == "-", "the sending dialog to close", 30)
    spot = []
    d.wait(lambda: spot.append(uncovered_point(d, "Raport")) or spot[-1] is not None, "the report window in sight", 20)
    d.click(*spot[-1])
    d.wait(lambda: x_active_name(d) == "Raport" and "Raport" in d.state()["active"], "the report window to be the active window")
    d.wait(lambda: x_stacking(d)[-1][1] == "Raport", "the report window on top of the others")
    d.shot("report")
    d.key("alt+F4")
    d.wait(lambda: "Raport" not in d.state()["active"] and not any(name == "Raport" for _, name in x_stacking(d)),
           "the report window to close")


def history_after_reopen(d):
    d.step("the set closed and opened again: the history row is back")
    walk.menu(d, "Plik", "Zamknij formularze")
    d.wait(lambda: d.state()["doc"] == "-", "the documents to close")
    d.click_rect(d.wait_rect("button Otwórz zapisane"))
    d.wait(lambda: d.state()["modal"] != "-", "the chooser")
    d.click_rect(d.wait_rect("item Kowalski Jan 90010100009"))
    d.click_rect(d.wait_rect("item KOWALSCY"))
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the reopened set", 30)
    d.wait_value("121", OVERPAYMENT)
    open_sending(d)
    expect_accepted(d, "read back")
    d.shot("history-reopened")
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: d.state()["modal"] == "-", "the sending dialog to close", 30)


def main():
    program, shots, testgw = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots)
    try:
        gw, url = start_gateway(testgw, dict(d.env, ASAN_OPTIONS="detect_leaks=0"))
    except StepFailed as e:
        print("print and send walk: %s" % e, file=sys.stderr)
        d.stop()
        return 1
    point_at_gateway(d, url)

    def steps(d):
        d.step("the program trusts the gateway's certificate, and nothing that is not one")
        for path, want in ((os.path.join(d.home, "nothing.crt"), "error not read"),
                           (os.path.abspath(__file__), "error no certificate"),
                           (os.path.abspath(CERTIFICATE), "ok")):
            answer = d.ask("trust " + path)
            if answer != want:
                raise StepFailed("trust %s: %r, expected %r" % (path, answer, want))
        walk.start(d)
        family_return(d)
        print_to_pdf(d)
        send(d)
        history_after_reopen(d)

    try:
        return run_walk(d, "print and send walk", steps)
    finally:
        gw.terminate()
        gw.wait(10)


if __name__ == "__main__":
    sys.exit(main())
