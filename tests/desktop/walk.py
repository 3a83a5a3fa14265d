"""The taxpayer's road through a real X server: the program is started under Xvfb with a window
manager and driven only by pointer moves, clicks and keys sent through the X server. Each step
leaves a screenshot in the shots folder; a failure names its step.

    walk.py PROGRAM SHOTS_DIR
"""

import os
import shutil
import subprocess
import sys
import time
import traceback

from desk import Desktop, StepFailed


def expect(what, got, want):
    if got != want:
        raise StepFailed("%s: %r, expected %r" % (what, got, want))


def start(d):
    d.step("start: the welcome window, then the update question")
    d.wait_state("active", "Od autora", 60)
    d.shot("welcome")
    d.key("Escape")
    d.wait_state("modal", "Pytanie", 20)
    d.shot("question")
    d.click_rect(d.wait_rect("button Nie"))
    d.wait(lambda: d.state()["modal"] == "-", "the question to close")


def new_set(d, form, attachments=()):
    d.step("wizard: %s %s" % (form, " ".join(a for _, a in attachments)))
    d.click_rect(d.wait_rect("button Twórz nowe PIT-y"))
    d.wait_state("modal", "Wybierz zeznanie", 20)
    d.click_rect(d.wait_rect("widget Label10"))  # "Sam podatnik,"
    d.click_rect(d.wait_rect("button " + form))
    for group, button in attachments:
        d.click_rect(d.wait_rect("button " + group))
        d.click_rect(d.wait_rect("button " + button))
    d.shot("wizard")
    d.click_rect(d.wait_rect("button Akceptuj"))
    d.wait(lambda: d.state()["modal"] == "-" and d.state()["doc"] != "-", "the new set's window", 30)


def frame_amount(d, field, control, amount):
    """Opens a field's sub-field frame by a click, types an amount into one of its boxes and
    leaves it with its "Dalej >" button."""
    d.click_field(field)
    d.wait_edit(field)
    d.click_rect(d.wait_rect("widget " + control))
    d.type(amount)
    d.shot("frame-%s" % field)
    d.click_rect(d.wait_rect("button Dalej >"))


def pit37(d):
    new_set(d, "PIT 37", [("1. Odliczenia - PIT/D, PIT-2K, PIT/O", "PIT / O")])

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
    d.fill("41", "5000")
    d.wait_value("41", "5 000,00")
    d.shot("totals")


def main():
    program, shots = sys.argv[1], sys.argv[2]
    shutil.rmtree(shots, ignore_errors=True)
    d = Desktop(program, shots)
    started = time.time()
    try:
        d.start_x()
        d.start_bus()
        d.start_program()
        start(d)
        pit37(d)
    except Exception as e:  # the step, its shot and the reason
        try:
            d.shot("FAILED")
        except Exception:
            pass
        print("walk failed at step '%s': %s" % (d.step_name, e), file=sys.stderr)
        if not isinstance(e, StepFailed):
            traceback.print_exc()
        return 1
    finally:
        d.stop()
    print("walk: every step passed in %.0f s" % (time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
