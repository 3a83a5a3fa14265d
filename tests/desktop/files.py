"""Sets opened and saved through a real X server: a set opened from the recent files or through
the saved-sets chooser (after another set) starts its undo history with the set as opened, so
that its first change is undone back to it; "Przerwij" pressed while the chooser's rebuild still
searches a large tree of folders stops it there and leaves the index as it was; a file one
window holds, opened from another, brings the window that holds it to the front; a save onto a
file another window wrote since asks first, and "Nie" keeps what the other window wrote; a set
file of another name and a set file named on the command line open in windows that show their
pages (the first in the start's own window, no empty one beside it); the set file of another
name, read-only, says so at a key typed into it and is kept by "Zapisz jako" as a set file that its
window then holds, edits and saves, the file it came from untouched; a change undone back to
the set as opened leaves nothing for "Koniec" to ask; and, started again, the chooser turned to
a shared folder where another user left his index and a folder of his lists nothing of them,
says that its list cannot be written and why, and leaves his index as it was. Driven only by
pointer moves, clicks and keys sent through the X server; a failure names its step.

    files.py PROGRAM SHOTS_DIR EDEKXML
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from desk import Desktop, StepFailed, run_walk
import byhand
import walk
from walk import expect, menu, title_of


def doc_windows(d):
    return [w for w in d.x_windows() if w["transient_for"] is None and "Tavo" in w["title"]]


def x_geometry(d, wid):
    info = subprocess.run(["xwininfo", "-id", hex(wid)], env=d.env, capture_output=True, text=True).stdout
    return tuple(int(re.search(r"%s:\s+(-?\d+)" % k, info).group(1))
                 for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def x_title(d, wid):
    return [w["title"] for w in d.x_windows() if w["id"] == wid][0]


def inside(rect, outer):
    return (rect[0] >= outer[0] and rect[1] >= outer[1] and rect[0] + rect[2] <= outer[0] + outer[2]
            and rect[1] + rect[3] <= outer[1] + outer[3])


def item_state(d, top, item, shot):
    """Whether the item of the menu top may be chosen: "yes" or "no" (grey)."""
    menu(d, top)
    d.wait(lambda: d.state()["popup"] != "-", "the menu to open")
    d.wait_rect("menu " + item)
    answer = d.ask("enabled " + item)
    d.shot("%s-%s" % (shot, answer))
    d.key("Escape")
    d.wait(lambda: d.state()["popup"] == "-", "the menu to close")
    return answer


def undo_item(d):
    """Whether "Cofnij dane" of the Edycja menu may be chosen: "yes" or "no" (grey)."""
    return item_state(d, "Edycja", "Cofnij ", "edit-menu-undo")


def change(d, field, text):
    """The field's text replaced by text, typed after its old text is cleared."""
    d.click_field(field)
    d.wait_edit(field)
    walk.clear_editor(d)
    d.type(text)
    d.key("Tab")
    d.wait_value(field, text)
    d.key("Escape")
    d.wait_edit("-")


def set_xml(d, edekxml, path):
    run = subprocess.run([edekxml, path], capture_output=True, env=dict(d.env, QT_QPA_PLATFORM="offscreen"))
    return run.stdout.decode("utf-8", "replace")


def saved_set(d):
    # (what the check of a window of another name's file goes by)
    expect("the start panel shown in the empty window", d.ask("shown Panel2"), "yes")
    walk.new_set(d, "PIT 37")
    d.step("a PIT-37 typed and saved as KOWALSKI")
    d.fill("1", "90010100009")
    d.wait_value("1", "90010100009")
    change(d, "11", "KOWALSKI")
    change(d, "12", "JAN")
    return walk.save_as(d, "KOWALSKI")


def first_change_undone(d, how):
    d.step("%s: \"Cofnij dane\" grey, and the first change undone back to the file's set" % how)
    d.wait_value("12", "JAN")
    expect("\"Cofnij dane\" right after the open", undo_item(d), "no")
    change(d, "12", "ADAM")
    menu(d, "Edycja", "Cofnij ")
    d.wait_value("12", "JAN")
    d.shot("first-change-undone")
    expect("\"Cofnij dane\" back at the set as opened", undo_item(d), "no")


def recent_files(d):
    d.step("Plik › Zamknij formularze, then the set from the recent files (Plik › 1.)")
    menu(d, "Plik", "Zamknij formularze")
    d.wait(lambda: d.state()["doc"] == "-", "the documents to close")
    menu(d, "Plik", "1. ")
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] == "PIT37_18", "the set from the recent files", 30)
    first_change_undone(d, "opened from the recent files")

    d.step("two changes undone one after the other, back to the file's set")
    change(d, "12", "EWA")
    change(d, "11", "NOWAK")
    menu(d, "Edycja", "Cofnij ")
    d.wait_value("11", "KOWALSKI")
    d.wait_value("12", "EWA")
    menu(d, "Edycja", "Cofnij ")
    d.wait_value("12", "JAN")
    expect("\"Cofnij dane\" back at the set as opened", undo_item(d), "no")


def attach_accepted_unchanged(d):
    """"Dołącz / odłącz" accepted with nothing changed on the file's set, as opened: nothing to
    undo and nothing to save after it, so "Zamknij formularze" asks nothing."""
    d.step("\"Dołącz / odłącz\" accepted unchanged on the file's set: \"Cofnij dane\" grey, closed without a question")
    menu(d, "Plik", "Dołącz / odłącz")
    d.wait(lambda: any(t in d.state()["modal"] for t in ("form_New2012", "QMessageBox")), "the wizard")
    if "QMessageBox" in d.state()["modal"]:
        d.shot("attach-unchanged-asks-to-save")
        raise StepFailed("the set as opened is asked to be saved before \"Dołącz / odłącz\"")
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"] == "-", "the wizard to close", 30)
    expect("\"Cofnij dane\" after \"Akceptuj\" with nothing changed", undo_item(d), "no")
    menu(d, "Plik", "Zamknij formularze")
    d.wait(lambda: d.state()["doc"] == "-" or d.state()["modal"] != "-", "the documents to close", 30)
    if d.state()["modal"] != "-":
        d.shot("attach-unchanged-close-asks")
        raise StepFailed("closing after \"Akceptuj\" with nothing changed asks: %s" % d.state()["modal"])
    menu(d, "Plik", "1. ")
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] == "PIT37_18", "the set from the recent files", 30)


def pick_saved_set(d):
    d.wait_state("modal", "Wybór zapisanych zeznań", 30)
    d.click_rect(d.wait_rect("item Kowalski Jan 90010100009"))
    d.wait_rect("item KOWALSKI")
    d.click_rect(d.wait_rect("button OK"))


def chooser_after_another_set(d):
    d.step("a changed set, then \"Otwórz zapisane zeznanie\": the chooser, the save question, the file's set")
    change(d, "12", "ADAM")
    change(d, "11", "NOWAK")
    menu(d, "Plik", "Otwórz zapisane zeznanie")
    pick_saved_set(d)
    d.wait_state("modal", "Zamykanie", 30)
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"] == "-" and d.value("11") == "KOWALSKI", "the file's set in place of the change", 30)
    first_change_undone(d, "opened through the chooser")


def stopped_search(d):
    d.step("\"Aktualizuj listę\" over a large tree of folders, \"Przerwij\" while it searches: the index stays as it was")
    folder = os.path.join(d.home, "Documents", "Dokumenty KVd")
    index = os.path.join(folder, "TAVO2012NG.index")
    # Folders only, which the search walks before the rebuild reads a file, reached through a
    # link of the user's. They lie in memory where there is a place for it: a loaded disk takes
    # a minute to remove them.
    shm = "/dev/shm"
    place = tempfile.mkdtemp(prefix="tavo-walk-tree-", dir=shm if os.access(shm, os.W_OK) else d.home)
    tree = os.path.join(folder, "archiwum")
    try:
        for a in range(30):
            for b in range(30):
                for c in range(30):
                    os.makedirs(os.path.join(place, "rok %d" % a, "klient %d" % b, "teczka %d" % c))
        os.symlink(place, tree)
        with open(index, "rb") as f:
            before = f.read()
        menu(d, "Plik", "Otwórz zapisane zeznanie")
        d.wait_state("modal", "Wybór zapisanych zeznań", 30)
        d.wait_rect("item Kowalski Jan 90010100009")
        chooser = d.x_window("Wybór zapisanych zeznań")
        d.click_rect(d.wait_rect("button Aktualizuj listę"))
        box = d.x_window("Trwa aktualizacja list wyboru formularzy")
        stop = d.wait_rect("button Przerwij")
        # The program is held while the click is sent, so that the click reaches it in the
        # search however loaded the machine: the search shows the box and answers only between
        # folders.
        os.kill(d.app.pid, signal.SIGSTOP)
        try:
            d.window_shot(box["id"], "search-running")
            d.click_rect(stop)
        finally:
            os.kill(d.app.pid, signal.SIGCONT)
        d.wait(lambda: not [w for w in d.x_windows() if w["id"] == box["id"]], "the progress box to close", 120)
        d.wait(lambda: d.rect("item Kowalski Jan 90010100009") is not None, "the chooser's list back")
        d.window_shot(chooser["id"], "chooser-after-a-stopped-search")
        with open(index, "rb") as f:
            expect("the index after \"Przerwij\" in the search", f.read() == before, True)
        d.click_rect(d.wait_rect("button Zamknij"))
        d.wait(lambda: d.state()["modal"] == "-", "the chooser to close")
    finally:
        if os.path.islink(tree):
            os.unlink(tree)
        shutil.rmtree(place, ignore_errors=True)


def one_file_one_window(d, saved, edekxml):
    d.step("\"Nowe okno\", and there the file the first window holds: the first window comes to the front")
    first = d.x_active()
    menu(d, "Plik", "Nowe okno")
    d.wait(lambda: len(doc_windows(d)) == 2, "the second window")
    second = [w["id"] for w in doc_windows(d) if w["id"] != first][0]
    # (the captions number the windows once there are two)
    d.wait(lambda: x_title(d, first).endswith("(1)"), "the first window's caption numbered")
    first_title = x_title(d, first)
    d.wait(lambda: d.x_active() == second and title_of(d) == x_title(d, second), "the second window in front")
    menu(d, "Plik", "Otwórz zapisane zeznanie")
    pick_saved_set(d)
    d.wait(lambda: d.state()["modal"] == "-" and d.x_active() == first, "the first window, which holds the file, in front")
    d.wait(lambda: title_of(d) == first_title, "the program to see the first window active")
    d.shot("held-file-shows-its-window")
    expect("the windows naming the file", [w["id"] for w in doc_windows(d) if "KOWALSKI" in w["title"]], [first])

    d.step("the second window: a new set with NOWAKDWA saved as KOWALSKI, over the file after \"Tak\"")
    d.xdo("windowactivate", hex(second))
    d.wait(lambda: d.x_active() == second and title_of(d) == x_title(d, second), "the second window in front")
    walk.new_set(d, "PIT 37")
    change(d, "11", "NOWAKDWA")
    d.key("ctrl+s")
    d.wait_state("modal", "Zapisz formularze")
    d.key("ctrl+a")
    d.type("KOWALSKI")
    d.click_rect(d.wait_rect("button Zapisz"))
    d.wait(lambda: "jest już na dysku" in d.ask("message"), "the question whether to overwrite")
    d.click_rect(d.wait_rect("button Tak"))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")
    d.wait(lambda: "NOWAKDWA" in set_xml(d, edekxml, saved), "the file to hold the second window's set")

    d.step("the first window's change saved: the question that the file changed on disk; \"Nie\" keeps it")
    d.xdo("windowactivate", hex(first))
    d.wait(lambda: d.x_active() == first and title_of(d) == first_title, "the first window in front")
    change(d, "12", "AB")
    d.key("ctrl+s")
    d.wait(lambda: "zmienił się na dysku" in d.ask("message"), "the question that the file changed on disk")
    d.expect_in_front("UWAGA!", first_title)
    d.window_shot(d.x_window("UWAGA!")["id"], "changed-on-disk-question")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")
    xml = set_xml(d, edekxml, saved)
    if "NOWAKDWA" not in xml:
        raise StepFailed("\"Nie\" did not keep the second window's set in the file")

    d.step("Ctrl+S again, \"Tak\": the first window's set goes into the file")
    d.key("ctrl+s")
    d.wait(lambda: "zmienił się na dysku" in d.ask("message"), "the question that the file changed on disk")
    d.click_rect(d.wait_rect("button Tak"))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")
    d.wait(lambda: "NOWAKDWA" not in set_xml(d, edekxml, saved), "the file to hold the first window's set")
    d.step("Ctrl+S once more: the file as this window wrote it is saved without a word")
    change(d, "12", "JAN")
    before = os.stat(saved).st_ino
    d.key("ctrl+s")
    d.wait(lambda: d.state()["modal"] != "-" or os.stat(saved).st_ino != before, "the save", 30)
    expect("the window after Ctrl+S", d.state()["modal"], "-")
    d.wait(lambda: "NOWAKDWA" not in set_xml(d, edekxml, saved), "the file to hold the first window's set")


def command_line(d, saved, edekxml):
    d.step("Plik › Koniec; started again with set.pit, a copy of the saved set, and the saved set (-D=)")
    menu(d, "Plik", "Koniec")
    d.wait(lambda: d.app.poll() is not None, "the program to end", 60)
    d.procs.remove(d.app)
    shutil.copy(saved, os.path.join(d.docs, "set.pit"))
    d.start_program("set.pit", "-D=" + saved)
    byhand.close_welcome(d)

    d.step("set.pit: a window of its own, read-only, showing the return's pages")
    d.activate("set.pit")
    d.wait(lambda: "set.pit" in title_of(d), "the program to see the window of set.pit active")
    expect("the window of set.pit read-only", "(Tylko do przeglądania)" in title_of(d), True)
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the return in the window of set.pit", 30)
    own = x_geometry(d, d.x_window("set.pit")["id"])
    d.wait(lambda: d.view() is not None and inside(d.view()[:4], own), "the page view in the window of set.pit")
    expect("the start panel shown in the window of set.pit", d.ask("shown Panel2"), "no")
    d.wait_value("11", "KOWALSKI")
    d.window_shot(d.x_window("set.pit")["id"], "other-name-shows-its-pages")
    other_name_says_read_only(d)
    other_name_kept(d, edekxml)

    d.step("the saved set from the command line: its first change undone")
    d.activate("KOWALSKI")
    d.wait(lambda: "KOWALSKI" in title_of(d) and "ZESTAW" not in title_of(d), "the program to see that window active")
    d.wait(lambda: d.state()["doc"] == "PIT37_18", "the return in its window", 30)
    first_change_undone(d, "opened from the command line")

    d.step("Plik › Koniec with the change undone: nothing to save, the program ends without a question")
    menu(d, "Plik", "Koniec")
    asked = []

    def ended_or_asked():
        if d.app.poll() is not None:
            return True
        try:
            asked[:] = [d.state()["modal"]]
        except (StepFailed, OSError):  # (it ended while asked: its socket may be gone first)
            return d.app.poll() is not None
        return asked[0] != "-"
    d.wait(ended_or_asked, "the program to end", 60)
    if d.app.poll() is None:
        d.shot("question-after-undo")
        raise StepFailed("\"Koniec\" asked %r of a set whose change was undone" % asked[0])
    d.procs.remove(d.app)


def other_name_says_read_only(d):
    """The window of set.pit is the first window of the start, not a second one beside an empty
    one; a key typed into its return is refused with a word at the field that the set is only
    looked at and that "Zapisz jako" keeps it (it vanished without one), and nothing modal
    comes of it."""
    d.step("set.pit opened in the start's own window: no empty window beside it")
    names = [w["title"] for w in doc_windows(d)]
    expect("the document windows of a start with set.pit and the saved set (%s)" % names, len(names), 2)
    d.step("set.pit: a key typed into 11 is refused with a word at the field; 11 as it was")
    d.click_field("11")
    d.wait_edit("11")
    d.type("Z")
    d.wait(lambda: d.ask("tip").startswith("=Ten zestaw jest tylko do przeglądania"), "the word that the set is read-only", 20)
    said = d.ask("tip")
    if "Zapisz jako" not in said:
        raise StepFailed("the read-only set's word names no \"Zapisz jako\": %r" % said)
    d.shot("other-name-key-refused")
    expect("the modal window after the key", d.state()["modal"], "-")
    d.key("Tab")
    d.wait_value("11", "KOWALSKI")
    d.key("Escape")
    d.wait_edit("-")


def other_name_kept(d, edekxml):
    """The set of set.pit, looked at read-only, kept by "Zapisz jako" as a set file that the
    window then holds, edits and saves; set.pit stays as it was."""
    d.step("set.pit: \"Zapisz\" grey, \"Zapisz jako\" asks a name and keeps the set as ZESTAW.TAVO2012NG")
    other = os.path.join(d.docs, "set.pit")
    with open(other, "rb") as f:
        before = f.read()
    expect("\"Zapisz\" in the window of set.pit", item_state(d, "Plik", "Zapisz", "file-menu-save"), "no")
    menu(d, "Plik", "Zapisz jako")
    d.wait_state("modal", "Zapisz formularze")
    d.wait(lambda: d.ask("text") == "=set", "the name proposed: set")
    d.key("ctrl+a")
    d.type("ZESTAW")
    d.window_shot(d.x_window("Zapisz formularze")["id"], "other-name-save-as")
    d.click_rect(d.wait_rect("button Zapisz"))
    d.wait(lambda: d.state()["modal"] == "-", "the save dialog to close")
    kept = os.path.join(d.home, "Documents", "Dokumenty KVd", "ZESTAW.TAVO2012NG")
    d.wait(lambda: os.path.exists(kept), kept)
    d.wait(lambda: "/ZESTAW - " in title_of(d) and "(Tylko do przeglądania)" not in title_of(d),
           "the window named after ZESTAW, no longer read-only")
    if "KOWALSKI" not in set_xml(d, edekxml, kept):
        raise StepFailed("ZESTAW.TAVO2012NG does not read as the set of set.pit")
    d.window_shot(d.x_active(), "other-name-kept-as-a-set-file")

    d.step("ZESTAW edited and saved by Ctrl+S; set.pit as it was")
    change(d, "11", "ZESTAWSKI")
    d.key("ctrl+s")
    d.wait(lambda: "ZESTAWSKI" in set_xml(d, edekxml, kept), "the edit in ZESTAW.TAVO2012NG")
    expect("the modal window after Ctrl+S", d.state()["modal"], "-")
    with open(other, "rb") as f:
        expect("set.pit after the saves", f.read() == before, True)

    d.step("ZESTAW closed and opened again from the recent files (Plik › 1.): the edit is there")
    menu(d, "Plik", "Zamknij formularze")
    d.wait(lambda: d.state()["doc"] == "-", "the documents to close")
    menu(d, "Plik", "1. ")
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] == "PIT37_18", "ZESTAW from the recent files", 30)
    d.wait_value("11", "ZESTAWSKI")
    d.wait(lambda: "/ZESTAW - " in title_of(d), "the window named after ZESTAW")
    d.shot("other-name-kept-reopened")


def shared_folder(d, saved):
    d.step("started again (\"Koniec\" ended it)")
    d.start_program()
    byhand.close_welcome(d)
    d.step("\"Zmień folder\" in the chooser to a shared folder with another user's index and folder: "
           "nothing of his listed, the list that cannot be written said, and his index left as it was")
    if os.geteuid() != 0:
        print("SKIPPED: another user's index and folder are made by a walk that runs as root", flush=True)
        return
    other = 4242
    shared = os.path.join(d.home, "wspolny")
    his_folder = os.path.join(shared, "obcy")
    os.makedirs(his_folder)
    shutil.copy(saved, os.path.join(shared, "KOWALSKI.TAVO2012NG"))
    shutil.copy(saved, os.path.join(his_folder, "OBCY.TAVO2012NG"))
    index = os.path.join(shared, "TAVO2012NG.index")
    his = ("[podatnicy]\r\n9_OBCY_OBCY=Obcy Obcy 9\r\n\r\n[formul_9_OBCY_OBCY]\r\nobcy/OBCY.TAVO2012NG=OBCY\r\n\r\n"
           "[param]\r\nver=1\r\n\r\n").encode("cp1250")
    with open(index, "wb") as f:
        f.write(his)
    os.chmod(index, 0o666)
    for name in (index, his_folder, os.path.join(his_folder, "OBCY.TAVO2012NG")):
        os.chown(name, other, other)
    os.chmod(shared, 0o1777)

    menu(d, "Plik", "Otwórz zapisane zeznanie")
    d.wait_state("modal", "Wybór zapisanych zeznań", 30)
    chooser = d.x_window("Wybór zapisanych zeznań")
    d.click_rect(d.wait_rect("button Zmień folder"))
    d.wait_state("modal", "Wybór foldera")
    d.wait(lambda: "QLineEdit" in d.state()["focus"], "the keyboard in the folder dialog's name box")
    d.key("ctrl+a")
    d.type(shared)
    d.key("Return")
    d.wait(lambda: "Nie można zapisać listy podatników" in d.ask("message"), "the message that the list cannot be written", 60)
    expect("the message", d.ask("message"),
           "=Nie można zapisać listy podatników w pliku \"%s\": plik należy do innego użytkownika.\\n"
           "Pokazane są zeznania znalezione teraz w folderze; przy następnym otwarciu folder zostanie przeszukany "
           "ponownie." % index)
    d.expect_in_front("Uwaga!", "Wybór zapisanych zeznań")
    d.window_shot(d.x_window("Uwaga!")["id"], "shared-folder-list-not-written")
    d.click_rect(d.wait_rect("button OK"))
    d.wait_state("modal", "Wybór zapisanych zeznań")
    d.click_rect(d.wait_rect("item Kowalski Jan 90010100009"))
    d.wait_rect("item KOWALSKI")
    d.window_shot(chooser["id"], "shared-folder-chooser")
    expect("his taxpayer in the list", d.rect("item Obcy"), None)
    expect("his file in the list", d.rect("item OBCY"), None)
    expect("the message said once", d.ask("message"), "none")
    with open(index, "rb") as f:
        expect("his index after the chooser", f.read() == his, True)
    expect("the owner of his index", os.stat(index).st_uid, other)
    d.click_rect(d.wait_rect("button Zamknij"))
    d.wait(lambda: d.state()["modal"] == "-", "the chooser to close")


def main():
    program, shots, edekxml = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(shots, ignore_errors=True)

    def steps(d):
        byhand.start(d)
        saved = saved_set(d)
        recent_files(d)
        attach_accepted_unchanged(d)
        chooser_after_another_set(d)
        stopped_search(d)
        one_file_one_window(d, saved, edekxml)
        command_line(d, saved, edekxml)
        shared_folder(d, saved)

    return run_walk(Desktop(program, shots), "files", steps)


if __name__ == "__main__":
    sys.exit(main())
