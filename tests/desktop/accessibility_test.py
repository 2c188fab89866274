#!/usr/bin/env python3
"""Reads the running game through AT-SPI, as a screen reader does, and checks what it finds.

The application; its window, named Form1; the up button, named "Flap (Up arrow)", whose Press
action clicks it, lifting the bird; and the two counters, named "Score" and "Hits", whose numbers
can be read and follow the game as it counts.

The pictures are not controls (the window composes them), so where the bird is, the test reads
off the screen, as a sighted helper would: the top row of the bird's yellow in its column.

Usage: accessibility_test.py PID (the game's process, already started on the AT-SPI bus, on the
X display in DISPLAY)
"""

import json
import os
import sys
import time

import pyatspi

# The rules' numbers, as every suite states them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "rules.json"),
          encoding="utf-8") as rules_file:
    RULES = json.load(rules_file)
FALL_STEP = RULES["FallStep"]
FLAP_STEP = RULES["FlapStep"]

# The screen read through one X connection kept open, as the Wine end-to-end checks read it:
# a screenshot tool started for every look cost seconds of each round on a busy machine, more
# than the tick the player has to answer in.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xscreen import Screen  # noqa: E402

failures = 0


def fail(message):
    global failures
    print(f"FAIL: {message}", file=sys.stderr)
    failures += 1


def wait_for(what, seconds, probe):
    """Polls probe until it returns something true; returns that, or None after the time."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # the tree can change under a query while it is being built
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            print(f"gave up waiting for {what}", file=sys.stderr)
            return None
        time.sleep(0.1)


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application_of(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def describe(accessible):
    return f"{accessible.getRoleName()} '{accessible.name}' ({accessible.description!r})"


BIRD_LEFT, BIRD_WIDTH = 16, 33
screen = None


def bird_top(window):
    """The top row of the bird's yellow, in window coordinates, read off the screen."""
    global screen
    if screen is None:
        screen = Screen()
    x, y, _, height = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    shot = screen.image(screen.root.id, x + BIRD_LEFT, y, BIRD_WIDTH, height)
    if shot is None:
        raise LookupError("the bird's column could not be read")
    for row in range(shot.height):
        for column in range(shot.width):
            r, g, b = shot.rgb(column, row)
            if r > 200 and g > 150 and b < 100:
                return row
    raise LookupError("no yellow in the bird's column")


def main():
    pid = int(sys.argv[1])
    application = wait_for("the game on the AT-SPI bus", 60, lambda: application_of(pid))
    if application is None:
        fail("no application of the game's process on the AT-SPI bus")
        return
    print(f"application: {describe(application)}")
    if application.getRole() != pyatspi.ROLE_APPLICATION or application.name != "skyhop":
        fail(f"the application is {describe(application)}, not the application 'skyhop'")

    window = wait_for("the window", 60, lambda: next(
        (w for w in application if w is not None and w.name == "Form1"), None))
    if window is None:
        fail(f"no window named Form1 among {[describe(w) for w in application]}")
        return
    print(f"window: {describe(window)}")
    if window.getRole() != pyatspi.ROLE_FRAME:
        fail(f"the window is presented as a {window.getRoleName()}, not a frame")
    for accessible in descendants(window):
        print(f"  {describe(accessible)} at {tuple(accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS))}")

    def named(role, name):
        found = [a for a in descendants(window) if a.getRole() == role and a.name == name]
        return found[0] if len(found) == 1 else None

    button = named(pyatspi.ROLE_PUSH_BUTTON, "Flap (Up arrow)")
    if button is None:
        fail("no push button named 'Flap (Up arrow)'")
    else:
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        print(f"button actions: {names}")
        if "Press" not in names:
            fail(f"the button's actions are {names}, without Press")
        else:
            # The bird sinks a step each second, so any reading can already include a fall: only
            # the flap changes where it stands within a step.
            before = bird_top(window)
            action.doAction(names.index("Press"))
            lifted = wait_for("the bird to be lifted", 30, lambda: (
                (bird_top(window) - before) % FALL_STEP == FALL_STEP - FLAP_STEP))
            after = bird_top(window)
            print(f"bird top before Press {before}, after {after}")
            if not lifted:
                fail(f"Press did not lift the bird (top {before} before, {after} after)")

    labels = {name: named(pyatspi.ROLE_LABEL, name) for name in ("Score", "Hits")}
    for name, label in labels.items():
        if label is None:
            fail(f"no label named '{name}'")
    if any(label is None for label in labels.values()):
        return

    def number(label):
        text = label.description
        if not text.lstrip("-").isdigit():
            raise ValueError(f"'{label.name}' reads '{text}', not a number")
        return int(text)

    try:
        start = {name: number(label) for name, label in labels.items()}
    except ValueError as error:
        fail(str(error))
        return
    print(f"numbers at first: {start}")
    if button is None:
        return
    # A pair scores only if the bird gets through its opening; left to sink, the bird hits every
    # pair. So the test plays, as a screen reader's user could: it reads where the bird is and
    # presses the button whenever it sinks below the first pair's opening (y 178 to 247). That
    # pair scores when it has passed, some twelve seconds in; the next one, whose opening is
    # higher, hits the bird a few seconds later.
    action = button.queryAction()
    press = [action.getName(i) for i in range(action.nActions)].index("Press")
    seen = {name: [start[name]] for name in labels}
    # Each number with the time since the reading before it: a step of more than one is the
    # program's fault only when the readings were less than a tick apart.
    gaps = {name: [0.0] for name in labels}
    last_read = time.monotonic()
    # The loop ends as soon as both numbers have moved; the cap only stops a game that never
    # counts. On a busy machine the presses come late and the first pairs may all hit, so it
    # leaves room for several rounds of pairs (about twelve seconds each).
    deadline = time.monotonic() + 180
    pressed_at = None  # the reading presses were last made on, and when
    while time.monotonic() < deadline:
        for name, label in labels.items():
            value = number(label)
            if value != seen[name][-1]:
                seen[name].append(value)
                gaps[name].append(time.monotonic() - last_read)
        last_read = time.monotonic()
        if all(len(numbers) > 1 for numbers in seen.values()):
            break
        try:
            top = bird_top(window)
        except LookupError:  # read while a pipe passed over the bird's column
            top = None
        # As many presses as bring the bird back to 198-212, whatever it fell meanwhile: on a
        # busy machine a round of this loop can take longer than a tick. No more presses until
        # the screen shows the last ones, so that a late repaint does not send the bird up into
        # the pipe.
        settled = (pressed_at is None or top != pressed_at[0]
                   or time.monotonic() - pressed_at[1] > 2)
        if top is not None and top > 212 and settled:
            for _ in range((top - 213) // FLAP_STEP + 1):
                action.doAction(press)
            pressed_at = (top, time.monotonic())
        time.sleep(0.05)
    print(f"numbers read as they changed: {seen}")
    for name, numbers in seen.items():
        if len(numbers) < 2:
            fail(f"'{name}' read {numbers[0]} throughout")
        elif any(step < 1 or (step > 1 and gap < 1.0) for step, gap in
                 zip((b - a for a, b in zip(numbers, numbers[1:])), gaps[name][1:])):
            fail(f"'{name}' read {numbers}, not counting up one by one "
                 f"(readings {', '.join(f'{gap:.2f}' for gap in gaps[name][1:])} s apart)")

if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
