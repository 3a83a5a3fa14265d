"""The own print window "Wydruk" on a real X server with a window manager, on a screen smaller
than the window: it opens whole on the screen, its title bar and borders included, and opens
whole again after it was dragged partly off the screen and closed. Closed untouched it asks
nothing, nor after the preview laid out another sheet of its own, the advanced view shown, or a
profile printexport stored picked there; with a setting changed by a click it asks whether to
keep it. The program runs from a
folder of its own without the layout library, so that "Drukuj" opens its own window. Driven
only through the X server; the window's place is read from the X server too.

Then, on a desktop of its own, with a print server of the walk's own (cupsd.py): while the
server hangs (stopped, its socket still taking connections) "Drukuj" of the help window says so
within seconds instead of opening the print dialog, and "Drukuj" opens Wydruk within seconds,
the program answering meanwhile, and Wydruk says that the server does not answer.
Once the server answers its queue is chosen; the server hangs again: "Parametry drukarki" says
within seconds that the queue is out of reach, and a print says so at once; once it answers
again and its queue refuses jobs, a print to that queue is refused in a message with the
queue's reason, and no job is made. The layout library's print window (the
program with its library) while the server hangs opens within seconds and says so too, as do
its PDF settings and a stored profile of the queue chosen.

A profile stored by printexport --print --profile before the program starts is offered in the
list of the layout library's print window ("Drukuj"), one store of print profiles serving both
roads. For a PIT-37 with its PIT/O, with the print server of the walk's own: the question about
the return's errors closed by its ✕ or by Esc opens no print window; pages and copies typed
before "Nowy profil drukowania" stay with the new profile, and the profile stored gives them
back in "Drukuj" opened again, after another profile and after a restart; printexport --profile
with that profile's name is refused in Polish, printing nothing and leaving the profile as it was.

"2-4" typed as the pages, as people write a range, in the layout library's print window and in
Wydruk, with the walk's print server: each prints the pages 2, 3 and 4 of the return in the
copies asked; "2;4" is said, naming it, before anything is printed (left by Tab, or still in the
field when the print button is pressed). A profile of a second queue stored, the queue removed:
the library's print window asks before the print, naming the printer that prints instead.

    printwindow.py PROGRAM SHOTS_DIR PRINTEXPORT SET_DATA
"""

import os
import shutil
import subprocess
import sys
import time

from cupsd import QUEUE, PrintServer
from desk import Desktop, StepFailed, run_walk
import byhand
import walk

WIDTH, HEIGHT = 800, 600
BUSY = ('Serwer wydruku nie odpowiada: drukarka "%s" jest teraz niedostępna. Można drukować do pliku PDF albo spróbować'
        ' ponownie za chwilę.')
BUSY_ANY = 'Serwer wydruku nie odpowiada: drukarki są teraz niedostępne. Można drukować do pliku PDF albo spróbować ponownie za chwilę.'
SILENT = ('Serwer wydruku nie odpowiada: nie udało się odczytać listy drukarek. Można drukować do pliku PDF albo spróbować'
          ' ponownie za chwilę.')
# a window waits 4 s for the print server; the print system itself waits minutes
WITHIN = 10
PITO = ("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O")
LIBRARY_TITLE = "Drukowanie, tworzenie PDF"
PROFILE = "Dwie kopie"


def answering(d, done, what):
    """Waits for done() (each call a question to the program) while a question to the print server
    hangs: fails unless it holds within WITHIN seconds. The seconds it took, the program's answers
    meanwhile and the longest the walk waited for one of them."""
    started, answers, longest = time.time(), 0, 0.0
    while True:
        asked = time.time()
        held = done()
        longest = max(longest, time.time() - asked)
        answers += 1
        if held:
            return time.time() - started, answers, longest
        if time.time() - started > WITHIN:
            raise StepFailed("%s not within %d s with the print server hanging" % (what, WITHIN))


def said_answering(d, what, took):
    print("  %s %.1f s after the click with the print server hanging; the program answered the walk %d times"
          " meanwhile, each within %.2f s" % ((what,) + took), flush=True)


def program_without_library(d, program):
    """The program and what it loads beside it, but not the layout library."""
    folder = os.path.join(d.home, "app")
    os.makedirs(folder)
    source = os.path.dirname(program)
    for name in os.listdir(source):
        if name.startswith("libFormQelModule") or not os.path.isfile(os.path.join(source, name)):
            continue
        try:
            os.link(os.path.join(source, name), os.path.join(folder, name))
        except OSError:
            shutil.copy2(os.path.join(source, name), os.path.join(folder, name))
    return os.path.join(folder, os.path.basename(program))


def x(d, *args):
    return subprocess.run(list(args), env=d.env, capture_output=True, text=True).stdout


def frame_of(d, title):
    """The window's rectangle on the screen with what the window manager draws around it, or
    None while it has no decoration yet."""
    ids = x(d, "xdotool", "search", "--onlyvisible", "--name", "^%s" % title).split()
    if not ids:
        return None
    wid = ids[-1]
    info = x(d, "xwininfo", "-id", wid)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    extents = x(d, "xprop", "-id", wid, "_NET_FRAME_EXTENTS").partition("=")[2]
    if not extents.strip():
        return None
    left, right, top, bottom = (int(v) for v in extents.split(","))
    cx, cy = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    w, h = int(values["Width"]), int(values["Height"])
    return (wid, cx - left, cy - top, w + left + right, h + top + bottom)


def whole_on_screen(frame):
    if frame is None:
        return False
    _, fx, fy, fw, fh = frame
    return fx >= 0 and fy >= 0 and fx + fw <= WIDTH and fy + fh <= HEIGHT


def open_print_window(d, chosen=False):
    """Opens Wydruk through "Plik / Drukuj" (already chosen with chosen) and waits for it whole
    on the screen."""
    if not chosen:
        walk.menu(d, "Plik", "Drukuj")
    # a new return has empty fields: printed in spite of them
    d.wait(lambda: d.state()["modal"] != "-" or "Wydruk" in d.state()["active"], "the error question or Wydruk", 30)
    if d.state()["modal"] != "-":
        d.click_rect(d.wait_rect("button Nie"))
    d.wait_state("active", "Wydruk", 30)
    found = []
    try:
        d.wait(lambda: found.append(frame_of(d, "Wydruk")) or (found[-1] is not None and whole_on_screen(found[-1])),
               "Wydruk whole on the %dx%d screen" % (WIDTH, HEIGHT), 10)
    except StepFailed:
        raise StepFailed("Wydruk is not whole on the %dx%d screen: frame %s" % (WIDTH, HEIGHT, found[-1:]))
    # and it stays there once the window manager is done with it
    time.sleep(1.0)
    frame = frame_of(d, "Wydruk")
    if not whole_on_screen(frame):
        raise StepFailed("Wydruk left the screen after it was placed: frame %s" % (frame,))
    return frame


def ask_library_print(d):
    """"Plik / Drukuj" in the program with its layout library; a new return's empty fields are
    printed in spite of them."""
    walk.menu(d, "Plik", "Drukuj")
    d.wait(lambda: d.state()["modal"] != "-", "the error question or the print window", 30)
    if LIBRARY_TITLE not in d.state()["modal"]:
        d.click_rect(d.wait_rect("button Nie"))


def close_print_window(d, asked):
    """Closes Wydruk as a person does (alt+F4 through the window manager). With asked, the
    question whether to keep the changed print settings must come: it is shown and answered
    "Nie" by a click; without, the window must close without a question."""
    d.key("alt+F4")
    d.wait(lambda: d.state()["modal"] != "-" or frame_of(d, "Wydruk") is None, "the question or Wydruk to close", 20)
    question = d.state()["modal"] != "-"
    if question != asked:
        raise StepFailed("closing Wydruk %s" % ("asked %s" % d.ask("message") if question else "did not ask"))
    if asked:
        text = d.ask("message")
        if not text.startswith("=Czy zapisać w profilu") or "zmienione ustawienia wydruku?" not in text:
            raise StepFailed("the question on closing Wydruk: %s" % text)
        d.shot("question-on-closing")
        d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: frame_of(d, "Wydruk") is None, "Wydruk to close", 20)


def main():
    program, shots, printexport, data = sys.argv[1:5]
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots, WIDTH, HEIGHT)
    d.program = program_without_library(d, program)

    def steps(d):
        walk.start(d)
        walk.new_set(d, "PIT 37")

        d.step("Drukuj opens Wydruk whole on a screen smaller than the window")
        frame = open_print_window(d)
        d.shot("wydruk")

        d.step("dragged partly off the screen and closed untouched, without a question; it opens whole again")
        d.xdo("windowmove", frame[0], WIDTH - 250, HEIGHT - 200)
        d.wait(lambda: frame_of(d, "Wydruk") is not None and not whole_on_screen(frame_of(d, "Wydruk")),
               "Wydruk partly off the screen", 10)
        d.shot("dragged-off")
        close_print_window(d, asked=False)
        open_print_window(d)
        d.shot("wydruk-again")

        d.step("\"od strony\" up to 2 and back to 1, the preview laying out sheet 2: closing asks nothing")
        d.click_rect(d.wait_rect("widget e_Page2"))
        d.key("Up")
        d.wait(lambda: d.ask("text") == "=2", "od strony 2", 10)
        d.shot("from-page-2")
        d.key("Down")
        d.wait(lambda: d.ask("text") == "=1", "od strony 1", 10)
        close_print_window(d, asked=False)
        open_print_window(d)

        d.step("a setting changed by a click: closing asks whether to keep it")
        d.click_rect(d.wait_rect("button Dwie strony obok siebie"))
        d.shot("two-pages")
        close_print_window(d, asked=True)

        d.step("the setting not kept: opened again and closed untouched, without a question")
        open_print_window(d)
        close_print_window(d, asked=False)

        d.step("\"Zaawansowane >>\", the view with the profiles: closing asks nothing")
        open_print_window(d)
        d.click_rect(d.wait_rect("button Zaawansowane >>"))
        d.wait_rect("widget c_ProfileList", 20)
        d.shot("advanced")
        close_print_window(d, asked=False)

        d.step("a profile printexport stored, picked in the advanced view: nothing asked, picking nor closing")
        open_print_window(d)
        if d.rect("widget c_ProfileList") is None:  # (the window keeps its view while the program runs)
            d.click_rect(d.wait_rect("button Zaawansowane >>"))
        d.click_rect(d.wait_rect("widget c_ProfileList", 20))
        d.wait(lambda: d.state()["popup"] != "-", "the profile list to open", 20)
        d.click_rect(d.wait_rect("item " + PROFILE, 20))
        d.wait(lambda: d.state()["popup"] == "-", "the profile list to close", 20)
        if d.state()["modal"] != "-":
            raise StepFailed("picking the profile asked %s" % d.ask("message"))
        d.shot("profile-picked")
        close_print_window(d, asked=False)

    # a profile stored before the program starts, as a batch user does it
    run = subprocess.run([printexport, data, "--print", os.path.join(d.home, "job.pdf"), "--profile", PROFILE],
                         env=dict(d.env, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True)
    if run.returncode != 0:
        print("print window walk: printexport --profile ended with %d: %s" % (run.returncode, run.stderr), file=sys.stderr)
        return 1
    if run_walk(d, "print window walk", steps):
        return 1
    if library_profile_walk(program, printexport, data, os.path.join(shots, "library-profile")):
        return 1
    if page_range_walk(program, os.path.join(shots, "page-range")):
        return 1
    return print_server_walk(program, os.path.join(shots, "print-server"))


def library_profile_walk(program, printexport, data, shots):
    """A profile stored by printexport --profile is offered by the layout library's print
    window of the program started afterwards. With the walk's print server, for a PIT-37 with
    its PIT/O: the ✕ and Esc of the question about the return's errors open no print window;
    pages and copies typed before "Nowy profil drukowania" stay with the new profile, come back
    in "Drukuj" opened again, after another profile and after a restart; printexport --profile
    with the name of that profile is refused and leaves it as it was."""
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots, 1280, 1000)
    server = PrintServer()
    if server.available():
        server.start()
        d.env["CUPS_SERVER"] = server.socket
    else:
        print("library profile walk: no print server of the walk's own (cups-daemon, cups-client): the profile is the"
              " PDF printer's and its copies are not typed")
    name = "Profil z wiersza poleceń"
    # before the program starts, as a batch user does it
    run = subprocess.run([printexport, data, "--print", os.path.join(d.home, "job.pdf"), "--profile", name],
                         env=dict(d.env, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True)
    if run.returncode != 0:
        print("library profile walk: printexport --profile ended with %d: %s" % (run.returncode, run.stderr),
              file=sys.stderr)
        server.stop()
        return 1

    def steps(d):
        walk.start(d)
        walk.new_set(d, "PIT 37", [PITO])
        errors_question_closed(d)

        d.step("the profile stored by printexport is in the list of the library's print window")
        open_library_window(d)
        d.window_shot(library_window(d), "library-window")
        d.click_rect(d.wait_rect("widget c_Printers"))
        d.wait(lambda: d.state()["popup"] != "-", "the profile list to open", 20)
        item = d.rect("item " + name)
        d.shot("profile-list")
        if item is None:
            raise StepFailed("the print window's profile list does not offer %r" % name)
        # beside the window's own profiles
        if d.rect("item => Do pliku PDF") is None:
            raise StepFailed("the print window's profile list has no PDF profile")
        d.key("Escape")
        d.wait(lambda: d.state()["popup"] == "-", "the profile list to close", 20)

        profile_keeps_pages_and_copies(d, printexport, data, server.available())

    try:
        return run_walk(d, "library profile walk", steps)
    finally:
        server.stop()


def library_window(d):
    return int(x(d, "xdotool", "search", "--onlyvisible", "--name", "^" + LIBRARY_TITLE).split()[-1])


def open_library_window(d):
    ask_library_print(d)
    d.wait(lambda: LIBRARY_TITLE in d.state()["modal"], "the print window", 60)


def close_library_window(d):
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: LIBRARY_TITLE not in d.state()["modal"], "the print window to close", 30)


def errors_question_closed(d):
    """The question about the return's errors closed by its ✕ or by Esc goes back to the
    errors as "Tak" does: no print window follows. "Nie" opens it."""
    from closing import click_close_box
    for how in ("its close box", "Esc"):
        d.step("Plik › Drukuj, the question about the errors closed by %s: no print window" % how)
        walk.menu(d, "Plik", "Drukuj")
        d.wait(lambda: d.ask("message").startswith("=UWAGA!"), "the question about the return's errors", 30)
        if "Aby powrócić i naprawić błędy" not in d.ask("message"):
            raise StepFailed("the question before the print: %r" % d.ask("message"))
        question = int(x(d, "xdotool", "getactivewindow").strip())
        d.window_shot(question, "errors-question")
        if how == "Esc":
            d.key("Escape")
        else:
            click_close_box(d, question)
        d.wait(lambda: not d.ask("message").startswith("=UWAGA!"), "the question to close", 20)
        # the print window would be up before the program answers again: it opens in the same
        # step as the question's answer
        modal = d.state()["modal"]
        if modal != "-":
            raise StepFailed("closing the question by %s went on to %s" % (how, modal))
        d.shot("errors-question-closed")


def typed(d, widget, text=None):
    """What the field of the print window holds (typed over with text first, left by Tab)."""
    d.click_rect(d.wait_rect("widget " + widget))
    d.wait(lambda: widget in d.state()["focus"], "the focus in " + widget, 20)
    if text is not None:
        d.key("ctrl+a")
        d.type(text)
        d.key("Tab")
        d.wait(lambda: widget not in d.state()["focus"], "the focus to leave " + widget, 20)
        d.click_rect(d.wait_rect("widget " + widget))
        d.wait(lambda: widget in d.state()["focus"], "the focus in " + widget, 20)
    return d.ask("text")[1:]


def choose_profile(d, profile, widget="c_Printers"):
    """Picks the item from the list by a click (Wydruk's printer list as widget c_PrinterList);
    whether the list held it."""
    d.click_rect(d.wait_rect("widget " + widget))
    d.wait(lambda: d.state()["popup"] != "-", "the profile list to open", 20)
    item = d.rect("item " + profile)
    d.click_rect(item) if item else d.key("Escape")
    d.wait(lambda: d.state()["popup"] == "-", "the profile list to close", 20)
    return item is not None


def expect_profile(d, what, pages, copies):
    """The pages and copies the print window shows (copies None: not asked)."""
    got = (typed(d, "e_Pages"), typed(d, "e_CopiesCount") if copies else None)
    d.window_shot(library_window(d), what.replace(" ", "-"))
    walk.expect("%s: the pages and copies" % what, got, (pages, copies))


def profile_keeps_pages_and_copies(d, printexport, data, server):
    copies = "2" if server else None
    d.step("pages and copies typed, then \"Nowy profil drukowania\": the new profile keeps them")
    if server:
        d.wait(lambda: choose_profile(d, QUEUE), "the queue %s chosen in the print window" % QUEUE, 60)
    typed(d, "e_Pages", "1,2")
    if server:
        typed(d, "e_CopiesCount", "2")
    d.window_shot(library_window(d), "typed")
    d.click_rect(d.wait_rect("widget b_ProfileMenu"))
    d.wait(lambda: d.state()["popup"] != "-", "the profile menu to open", 20)
    d.click_rect(d.wait_rect("menu Nowy profil drukowania"))
    d.wait(lambda: "Tworzenie nowego profilu drukowania" in d.state()["modal"], "the profile editor", 20)
    d.click_rect(d.wait_rect("widget e_ProfileName"))
    d.key("ctrl+a")
    d.type(PROFILE)
    d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), "new-profile")
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"].startswith("QDialog;PrintForm;"), "the print window again", 20)
    expect_profile(d, "the new profile", "1,2", copies)

    d.step("stored with \"Akceptuj\": \"Drukuj\" opened again, another profile and back give them back")
    d.click_rect(d.wait_rect("button Akceptuj"))
    close_library_window(d)
    open_library_window(d)
    expect_profile(d, "opened again", "1,2", copies)
    d.wait(lambda: choose_profile(d, "=> Do pliku PDF"), "the PDF profile chosen", 20)
    walk.expect("the PDF profile's pages", typed(d, "e_Pages"), "1..6")
    d.wait(lambda: choose_profile(d, PROFILE), "the profile chosen again", 20)
    expect_profile(d, "chosen again", "1,2", copies)
    typed(d, "e_Pages", "2")
    d.click_rect(d.wait_rect("button Akceptuj"))
    close_library_window(d)

    d.step("Plik › Koniec; printexport --profile with the profile's name is refused; the program again")
    walk.menu(d, "Plik", "Koniec")

    def ended_or_asking():
        if d.app.poll() is not None:
            return True
        try:
            return d.state()["modal"] != "-"
        except (OSError, StepFailed):  # it ends while asked
            try:
                d.app.wait(10)
                return True
            except subprocess.TimeoutExpired:
                return False
    d.wait(ended_or_asking, "the program to end or ask", 60)
    if d.app.poll() is None:
        d.click_rect(d.wait_rect("button Nie"))  # the new set is not kept
    d.wait(lambda: d.app.poll() is not None, "the program to end", 60)
    d.procs.remove(d.app)
    out = os.path.join(d.home, "again.pdf")
    run = subprocess.run([printexport, data, "--print", out, "--profile", PROFILE],
                         env=dict(d.env, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True)
    said = 'Profil ustawień wydruku "%s" już istnieje.' % PROFILE
    if run.returncode != 1 or said not in run.stderr or os.path.exists(out):
        raise StepFailed("printexport --profile %r over the profile: status %d, %r, %s" % (
            PROFILE, run.returncode, run.stderr, "printed" if os.path.exists(out) else "nothing printed"))
    print("  printexport said: %s" % run.stderr.strip().splitlines()[-1], flush=True)
    d.start_program()
    byhand.close_welcome(d)
    walk.new_set(d, "PIT 37", [PITO])
    open_library_window(d)
    expect_profile(d, "after a restart", "2", copies)
    d.click_rect(d.wait_rect("widget c_Printers"))
    d.wait(lambda: d.state()["popup"] != "-", "the profile list to open", 20)
    d.shot("profiles-after-printexport")
    if d.rect("item %s(1)" % PROFILE) is not None:
        raise StepFailed("printexport stored %s(1)" % PROFILE)
    d.key("Escape")
    d.wait(lambda: d.state()["popup"] == "-", "the profile list to close", 20)
    close_library_window(d)


# ---- "2-4" typed as the pages: pages 2 to 4 in both print windows --------------------------------

RANGE, COPIES = "2-4", 3


def job_pages(path):
    """The text of each page of a job the print server took (a PDF)."""
    out = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True).stdout
    return out.split("\f")[:-1]


def job_copies(path):
    with open(path[:-len(".prn")] + ".copies") as f:
        return int(f.read().strip())


def expect_range_job(server, jobs_before, reference, what):
    """The job printed last holds the pages 2, 3 and 4 of the reference job (every page of the
    return), asked for COPIES copies."""
    jobs = server.job_files()
    if len(jobs) != jobs_before + 1:
        raise StepFailed("%s: %d jobs, not %d" % (what, len(jobs), jobs_before + 1))
    path = os.path.join(server.jobs, sorted(jobs, key=lambda j: int(j[4:-4]))[-1])
    pages, copies = job_pages(path), job_copies(path)
    print("  %s: a job of %d pages, %d copies" % (what, len(pages), copies), flush=True)
    walk.expect("%s: the pages printed" % what, pages == reference[1:4], True)
    walk.expect("%s: the copies asked" % what, copies, COPIES)


def said_unreadable(d, what, shot, window_of_message=None):
    """The message that a page list cannot be read, naming what was typed: shot by its own
    window and closed by OK."""
    d.wait(lambda: d.ask("message").startswith("="), "the message of %s" % what, 30)
    text = d.ask("message")
    if "2;4" not in text or ("Nieprawidłowy spis stron do druku" not in text and "Nie można odczytać wyboru stron" not in text):
        raise StepFailed("%s said %r" % (what, text))
    print("  %s said: %s" % (what, text[1:].replace("\\n", " / ")), flush=True)
    d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), shot)
    d.click_rect(d.wait_rect("button OK"))
    d.wait(lambda: not d.ask("message").startswith("="), "the message to close", 20)


def page_range_walk(program, shots):
    """"2-4" typed as the pages, as people write a range: with the walk's print server, the
    layout library's print window and the own "Wydruk" each print the pages 2, 3 and 4 of the
    return, in COPIES copies; "2;4" is said, naming it, and prints nothing, whether taken by
    Tab or left in the field when "Drukuj" is pressed."""
    server = PrintServer()
    if not server.available():
        print("page range walk: skipped, cupsd, lpadmin or cupsreject is not installed (cups-daemon, cups-client)")
        return 0
    if not shutil.which("pdftotext"):
        print("page range walk: skipped, pdftotext is not installed (poppler-utils)")
        return 0
    shutil.rmtree(shots, ignore_errors=True)
    server.start()
    try:
        d = Desktop(program, os.path.join(shots, "library"), 1280, 1000)
        d.env["CUPS_SERVER"] = server.socket
        if run_walk(d, "page range walk, the layout library's window",
                    lambda d: (library_range_steps(d, server), gone_printer_steps(d, server))):
            return 1
        d = Desktop(program, os.path.join(shots, "own"), 1280, 1000)  # every tool bar of Wydruk in sight
        d.env["CUPS_SERVER"] = server.socket
        d.program = program_without_library(d, program)
        return run_walk(d, "page range walk, Wydruk", lambda d: own_range_steps(d, server))
    finally:
        server.stop()


def printed(d, server, what, button, gone):
    """Clicks the print button: the new job's file once it is at the print server and the print
    window is gone (gone())."""
    before = len(server.job_files())
    d.click_rect(d.wait_rect(button))
    d.wait(lambda: len(server.job_files()) > before, "the job of %s at the print server" % what, 60)
    d.wait(gone, "the print window to go after %s" % what, 30)
    return os.path.join(server.jobs, sorted(server.job_files(), key=lambda j: int(j[4:-4]))[-1])


def every_page(path):
    """The pages of a job of every page of the return, to compare the range with."""
    pages = job_pages(path)
    print("  every page: %d pages" % len(pages), flush=True)
    if len(pages) < 4:
        raise StepFailed("the return prints %d pages, fewer than 4" % len(pages))
    return pages


def library_print(d, server, what):
    """"Wykonaj.." of the layout library's print window."""
    return printed(d, server, what, "widget b_Print", lambda: LIBRARY_TITLE not in d.state()["modal"])


def library_range_steps(d, server):
    walk.start(d)
    walk.new_set(d, "PIT 37")

    d.step("the layout library's print window: every page to the walk's queue, for the pages to compare")
    open_library_window(d)
    d.wait(lambda: choose_profile(d, QUEUE), "the queue %s chosen in the print window" % QUEUE, 60)
    reference = every_page(library_print(d, server, "every page"))

    d.step("\"%s\" typed as the pages, %d copies: the window reads it as pages 2 to 4" % (RANGE, COPIES))
    open_library_window(d)
    d.wait(lambda: choose_profile(d, QUEUE), "the queue %s chosen in the print window" % QUEUE, 60)
    walk.expect("the pages the window takes for %r" % RANGE, typed(d, "e_Pages", RANGE), "2..4")
    typed(d, "e_CopiesCount", str(COPIES))
    d.window_shot(library_window(d), "library-range-typed")
    jobs = len(server.job_files())
    library_print(d, server, RANGE)
    expect_range_job(server, jobs, reference, "the layout library's window")

    d.step("\"2;4\" typed and left by Tab: said, naming it; with it still in the field \"Wykonaj..\" prints nothing")
    open_library_window(d)
    unreadable_not_printed(d, server, "e_Pages", "widget b_Print", "the library's window",
                           lambda: LIBRARY_TITLE in d.state()["modal"])
    d.window_shot(library_window(d), "library-unreadable-window")
    close_library_window(d)


def gone_printer_steps(d, server):
    """A profile of a second queue, "Domowa", stored; the queue removed: the profile chosen and
    "Wykonaj.." says before the print that its printer is not here and which one prints instead;
    "Nie" prints nothing."""
    d.step("a profile of the queue \"Domowa\" stored, the queue removed: the print says so and asks first")
    server.admin("lpadmin", "-p", "Domowa", "-E", "-v", "tofile:" + server.jobs)
    open_library_window(d)
    d.wait(lambda: choose_profile(d, "Domowa"), "the queue Domowa in the print window's profiles", 60)
    d.click_rect(d.wait_rect("widget b_ProfileMenu"))
    d.wait(lambda: d.state()["popup"] != "-", "the profile menu to open", 20)
    d.click_rect(d.wait_rect("menu Nowy profil drukowania"))
    d.wait(lambda: "Tworzenie nowego profilu drukowania" in d.state()["modal"], "the profile editor", 20)
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"].startswith("QDialog;PrintForm;"), "the print window again", 20)
    d.click_rect(d.wait_rect("button Akceptuj"))  # stored
    close_library_window(d)
    server.admin("lpadmin", "-x", "Domowa")
    open_library_window(d)
    d.wait(lambda: choose_profile(d, "Nowy Domowa"), "the profile of Domowa chosen", 60)
    jobs = len(server.job_files())
    d.click_rect(d.wait_rect("widget b_Print"))
    d.wait(lambda: d.ask("message").startswith("="), "the question before the print", 30)
    text = d.ask("message")
    print("  the print asked: %s" % text[1:], flush=True)
    if 'Drukarki "Domowa" z profilu "Nowy Domowa" nie ma w systemie.' not in text or '"%s"' % QUEUE not in text:
        raise StepFailed("the print of the profile of a queue removed asked %r" % text)
    d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), "gone-printer-question")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: not d.ask("message").startswith("="), "the question to close", 20)
    walk.expect("jobs after \"Nie\"", len(server.job_files()), jobs)
    close_library_window(d)


def unreadable_not_printed(d, server, field, button, window, still_open):
    """"2;4" typed as the pages and left by Tab, then the print button pressed with it still in
    the field: each time said, naming it; no job, the window stays."""
    jobs = len(server.job_files())
    type_into(d, field, "2;4")
    said_unreadable(d, window + ", left by Tab", "unreadable-tab")
    d.click_rect(d.wait_rect(button))
    said_unreadable(d, window + ", its print button", "unreadable-print")
    if not still_open():
        raise StepFailed("%s went after pages that do not read" % window)
    walk.expect("jobs after pages that do not read", len(server.job_files()), jobs)


def type_into(d, widget, text):
    """Types over what the field holds and leaves it by Tab, as a person does."""
    d.click_rect(d.wait_rect("widget " + widget))
    d.key("ctrl+a")
    d.type(text)
    d.key("Tab")


def own_print(d, server, what, button="Drukowanie"):
    """The print button of Wydruk ("Drukowanie" of its tool bar, "Drukuj" of its simplified view)."""
    return printed(d, server, what, "button " + button, lambda: frame_of(d, "Wydruk") is None)


def own_window_on_queue(d):
    """Wydruk opened, its advanced view (the pages field) and the walk's queue chosen."""
    walk.menu(d, "Plik", "Drukuj")
    d.wait(lambda: d.state()["modal"] != "-" or "Wydruk" in d.state()["active"], "the error question or Wydruk", 30)
    if d.state()["modal"] != "-":
        d.click_rect(d.wait_rect("button Nie"))  # a new return's empty fields: printed in spite of them
    d.wait_state("active", "Wydruk", 30)
    if d.rect("widget c_Pages") is None:
        d.click_rect(d.wait_rect("button Zaawansowane >>"))
        d.wait_rect("widget c_Pages", 20)
    d.wait(lambda: choose_profile(d, QUEUE, "c_PrinterList"), "the queue %s chosen in Wydruk" % QUEUE, 60)


def own_range_steps(d, server):
    walk.start(d)
    walk.new_set(d, "PIT 37")

    d.step("Wydruk: every page to the walk's queue, for the pages to compare")
    own_window_on_queue(d)
    reference = every_page(own_print(d, server, "every page"))

    d.step("\"%s\" typed as the pages, %d copies: Wydruk prints the pages 2 to 4" % (RANGE, COPIES))
    own_window_on_queue(d)
    type_into(d, "c_Pages", RANGE)
    d.shot("own-range-typed")
    # the copies in the simplified view (the advanced one's are past its tool bar's end)
    d.click_rect(d.wait_rect("button Uproszczone >>"))
    type_into(d, "e_Copies2", str(COPIES))
    d.shot("own-copies-typed")
    jobs = len(server.job_files())
    own_print(d, server, RANGE, "Drukuj")
    expect_range_job(server, jobs, reference, "Wydruk")

    d.step("\"2;4\" typed and left by Tab: said, naming it; with it still in the field \"Drukowanie\" prints nothing")
    own_window_on_queue(d)
    unreadable_not_printed(d, server, "c_Pages", "button Drukowanie", "Wydruk", lambda: frame_of(d, "Wydruk") is not None)
    d.shot("own-unreadable-window")
    d.key("alt+F4")
    d.wait(lambda: d.state()["modal"] != "-" or frame_of(d, "Wydruk") is None, "a question or Wydruk to close", 20)
    if d.state()["modal"] != "-":
        d.click_rect(d.wait_rect("button Nie"))  # the settings typed are not kept
    d.wait(lambda: frame_of(d, "Wydruk") is None, "Wydruk to close", 20)


def print_server_walk(program, shots):
    server = PrintServer()
    if not server.available():
        print("print server walk: skipped, cupsd, lpadmin or cupsreject is not installed (cups-daemon, cups-client)")
        return 0
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots, WIDTH, HEIGHT)
    d.program = program_without_library(d, program)
    server.start()
    d.env["CUPS_SERVER"] = server.socket
    server.hang()

    def steps(d):
        walk.start(d)
        walk.new_set(d, "PIT 37")

        d.step("a print server that hangs: Drukuj of the help window says so within seconds, the program answering")
        d.click_field("37")
        d.wait_edit("37")
        d.key("F1")
        d.wait_state("active", "TForm_HTML", 20)
        d.click_rect(d.wait_rect("button Drukuj"))
        said_answering(d, "the help's print said so",
                       answering(d, lambda: d.ask("message").startswith("="), "the help's print's message"))
        if d.ask("message") != "=" + BUSY_ANY:
            raise StepFailed("the help's print with the server hanging said %r" % d.ask("message"))
        if "QPrintDialog" in d.state()["modal"]:
            raise StepFailed("the print dialog opened with the server hanging")
        d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), "help-print-server-hangs")
        d.click_rect(d.wait_rect("button OK"))
        d.wait(lambda: d.state()["modal"] == "-", "the message to close", 20)
        d.wait_state("active", "TForm_HTML")
        d.key("Escape")
        d.wait(lambda: "TForm_HTML" not in d.state()["active"], "the help window to close")

        d.step("a print server that hangs: Wydruk opens within seconds, the program answering meanwhile")
        walk.menu(d, "Plik", "Drukuj")
        d.wait(lambda: d.state()["modal"] != "-" or "Wydruk" in d.state()["active"], "the error question or Wydruk", 30)
        if d.state()["modal"] != "-":
            d.click_rect(d.wait_rect("button Nie"))  # a new return's empty fields: printed in spite of them
        # Wydruk asks the server for its printers; every question of the walk is answered meanwhile
        started, answers = time.time(), 0
        while "Wydruk" not in d.state()["active"]:
            answers += 1
            if time.time() - started > 60:
                raise StepFailed("Wydruk did not open in 60 s with the print server hanging")
        took = time.time() - started
        open_print_window(d, chosen=True)
        print("  Wydruk opened %.1f s after the question with the print server hanging; the program answered the walk"
              " %d times meanwhile" % (took, answers), flush=True)
        d.shot("server-hangs")

        d.step("the server answers again and its queue refuses jobs: the print is refused with the queue's reason")
        close_print_window(d, asked=False)
        server.answer()
        server.refuse_jobs("Brak papieru w podajniku")
        open_print_window(d)

        def queue_chosen():
            # the list is read again while Wydruk is open: the queue shows once the server answers
            d.click_rect(d.wait_rect("widget c_PrinterList2"))  # the simplified view's list
            d.wait(lambda: d.state()["popup"] != "-", "the printer list to open", 10)
            item = d.rect("item " + QUEUE)
            d.click_rect(item) if item else d.key("Escape")
            d.wait(lambda: d.state()["popup"] == "-", "the printer list to close", 10)
            return item is not None
        d.wait(queue_chosen, "the queue %s chosen in Wydruk" % QUEUE, 60)
        d.shot("queue-chosen")

        d.step("the server hangs with its queue chosen: Parametry drukarki says so within seconds, a print at once")
        server.hang()
        def said(button, what, shot):
            """Clicks the button, waits for the message that the queue is out of reach, shoots it
            and closes it; the seconds it took."""
            started = time.time()
            d.click_rect(d.wait_rect("button " + button))
            d.wait(lambda: d.ask("message").startswith("="), "the message of %s" % what, 60)
            took = time.time() - started
            text = d.ask("message")
            if text != "=" + BUSY % QUEUE:
                raise StepFailed("%s with the server hanging said %r" % (what, text))
            d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), shot)
            d.click_rect(d.wait_rect("button OK"))
            d.wait(lambda: d.state()["modal"] == "-", "the message to close", 20)
            return took
        took = said("Parametry drukarki", "Parametry drukarki", "printer-settings-server-hangs")
        print("  Parametry drukarki answered %.1f s after the click with the print server hanging" % took, flush=True)
        if took > WITHIN:
            raise StepFailed("Parametry drukarki said so only after %.1f s" % took)
        said("Drukuj", "a print", "print-server-hangs")

        d.step("the server answers again: the print is refused with the queue's reason")
        server.answer()
        wanted = 'Drukarka "%s" nie przyjmuje wydruków: Brak papieru w podajniku. Nic nie wydrukowano.' % QUEUE

        def refused():
            # the question left hanging ends once the server answers; until then a print is
            # refused as above (a print that ends in a message closes Wydruk: opened again)
            if "Wydruk" not in d.state()["active"]:
                open_print_window(d)
                d.wait(queue_chosen, "the queue %s chosen in Wydruk" % QUEUE, 60)
            d.click_rect(d.wait_rect("button Drukuj"))
            # the print's progress window comes first, then the message
            d.wait(lambda: d.ask("message").startswith("="), "the message of the refused print", 60)
            if d.ask("message") != "=" + BUSY % QUEUE:
                return True
            d.click_rect(d.wait_rect("button OK"))
            d.wait(lambda: d.state()["modal"] == "-", "the message to close", 20)
            return False
        d.wait(refused, "a print that reaches the server", 60)
        text = d.ask("message")
        if text != "=" + wanted:
            raise StepFailed("the refused print said %r" % text)
        d.window_shot(int(x(d, "xdotool", "getactivewindow").strip()), "refused")
        d.click_rect(d.wait_rect("button OK"))
        d.wait(lambda: d.state()["modal"] == "-", "the message to close", 20)
        if server.job_files():
            raise StepFailed("a refused print made jobs: %s" % server.job_files())

    try:
        if run_walk(d, "print server walk", steps):
            return 1
    finally:
        server.stop()
    return library_window_walk(program, os.path.join(os.path.dirname(shots), "library-window"))


def library_window_walk(program, shots):
    """The layout library's print window (the program with its library) while the print server
    hangs: it opens within seconds with the PDF profile and a line saying why no printer is
    listed, and so do its PDF settings. Opened again once the server answers, its queue chosen
    and a profile of the queue stored, the server hangs again: the queue's settings, its profile
    and the stored one chosen again are refused in that line within seconds, the PDF profile
    staying, and no dialog opens."""
    server = PrintServer()
    if not server.available():
        return 0
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots, 1280, 1000)
    server.start()
    d.env["CUPS_SERVER"] = server.socket
    server.hang()

    def steps(d):
        walk.start(d)
        walk.new_set(d, "PIT 37")

        d.step("a print server that hangs: the layout library's print window opens within seconds and says so")
        ask_library_print(d)
        started, answers = time.time(), 0
        while LIBRARY_TITLE not in d.state()["modal"]:
            answers += 1
            if time.time() - started > 60:
                raise StepFailed("the print window did not open in 60 s with the print server hanging")
        took = time.time() - started
        print("  the print window opened %.1f s after the question with the print server hanging; the program"
              " answered the walk %d times meanwhile" % (took, answers), flush=True)
        # (the window may be shown a moment before its line is laid out on a loaded machine)
        try:
            d.wait(lambda: d.ask("label l_PrintersUnread").startswith("=Serwer wydruku nie odpowiada"),
                   "the print window's line that the server does not answer", 20)
        except StepFailed:
            raise StepFailed("the print window does not say that the server does not answer: %r"
                             % d.ask("label l_PrintersUnread")) from None
        d.window_shot(library_window(d), "library-window-server-hangs")
        close_library_window(d)

        d.step("the server answers again: the print window lists its queue, chosen by a click")
        server.answer()

        def open_with_queue():
            # the question left hanging before ends once the server answers; a window opened
            # before that still says so, and is closed and opened again
            open_library_window(d)
            if d.ask("label l_PrintersUnread") == "none":
                return True
            close_library_window(d)
            return False
        d.wait(open_with_queue, "the print window with the server's printers", 120)

        d.wait(lambda: choose_profile(d, QUEUE), "the queue %s in the print window's profiles" % QUEUE, 60)
        d.window_shot(library_window(d), "library-window-queue-chosen")

        d.step("a profile of the queue stored through the profile menu")
        stored = "Nowy " + QUEUE
        d.click_rect(d.wait_rect("widget b_ProfileMenu"))
        d.wait(lambda: d.state()["popup"] != "-", "the profile menu to open", 10)
        d.click_rect(d.wait_rect("menu Nowy profil drukowania"))
        d.wait(lambda: "Tworzenie nowego profilu drukowania" in d.state()["modal"], "the profile editor", 30)
        d.click_rect(d.wait_rect("button Akceptuj"))
        d.wait(lambda: LIBRARY_TITLE in d.state()["modal"], "the profile editor to close", 30)

        def queue_again():
            # the server answering again: the queue's profile is taken once the question left
            # hanging before is over (until then it is refused at once, the PDF profile staying)
            server.answer()
            d.wait(lambda: choose_profile(d, QUEUE) and d.ask("label l_PrintersUnread") == "none", "the queue's profile taken", 60)

        d.step("the server hangs: the PDF settings open within seconds and say why no model printer is listed")
        d.wait(lambda: choose_profile(d, "=> Do pliku PDF"), "the PDF profile chosen", 20)
        server.hang()
        pdf = "Ustawienia dla tworzenia pliku PDF"
        d.click_rect(d.wait_rect("button Ustawienia"))
        said_answering(d, "the PDF settings opened", answering(d, lambda: pdf in d.state()["modal"], "the PDF settings"))
        d.wait(lambda: d.ask("label l_PrintersUnread") == "=" + SILENT, "the PDF settings' line that the server does not answer", 20)
        d.window_shot(int(x(d, "xdotool", "search", "--onlyvisible", "--name", "^" + pdf).split()[-1]),
                      "pdf-settings-server-hangs")
        d.click_rect(d.wait_rect("button Anuluj"))
        d.wait(lambda: pdf not in d.state()["modal"], "the PDF settings to close", 30)
        queue_again()

        d.step("the server hangs: Ustawienia of the queue's profile says so in the window within seconds")
        server.hang()
        started = time.time()
        d.click_rect(d.wait_rect("button Ustawienia"))
        busy = "=" + BUSY % QUEUE
        d.wait(lambda: d.ask("label l_PrintersUnread") == busy, "the window's line that the queue is out of reach", 60)
        print("  Ustawienia answered %.1f s after the click with the print server hanging" % (time.time() - started), flush=True)
        if LIBRARY_TITLE not in d.state()["modal"]:
            raise StepFailed("a dialog opened over the print window: %s" % d.state()["modal"])
        d.window_shot(library_window(d), "library-window-settings-server-hangs")

        d.step("the PDF profile and the queue's again while that question hangs: the PDF profile stays, said at once")
        d.wait(lambda: choose_profile(d, "=> Do pliku PDF"), "the PDF profile chosen", 20)
        d.wait(lambda: d.ask("label l_PrintersUnread") == "none", "the line to go with the PDF profile", 20)
        d.wait(lambda: choose_profile(d, QUEUE), "the queue's profile chosen", 20)
        d.wait(lambda: d.ask("label l_PrintersUnread") == busy, "the window's line that the queue is out of reach", 20)
        d.window_shot(library_window(d), "library-window-profile-server-hangs")

        d.step("the server hangs again: the stored profile of the queue chosen leaves the PDF profile within seconds, said")
        queue_again()
        server.hang()
        started = time.time()
        if not choose_profile(d, stored):
            raise StepFailed("the print window's profiles do not list %r" % stored)
        _, answers, longest = answering(d, lambda: d.ask("label l_PrintersUnread") == busy,
                                        "the window's line that the queue is out of reach")
        said_answering(d, "the stored profile of the queue said so", (time.time() - started, answers, longest))
        d.window_shot(library_window(d), "library-window-stored-profile-server-hangs")
        close_library_window(d)

    try:
        return run_walk(d, "library print window walk", steps)
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
