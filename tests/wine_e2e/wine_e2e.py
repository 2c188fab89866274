"""The real skyhop.exe under Wine, on the X server and under the window manager that
tests/support/with_x.sh started, driven by real X input (xdotool) and judged from the window's
pixels and its X properties.

    wine_e2e.py CASE --program skyhop.exe --template PREFIX [--usage usage.txt]

Each run works in a prefix of its own: a copy of PREFIX (a freshly booted one, see
make_prefix.sh) made with hard links, the registry files copied for real, since Wine replaces
those when it saves them. One Wine server lives for the whole run and is ended at its end.

Wine's frame and fonts are not Windows': nothing here depends on the outer width or on text
pixels. What is judged is colour classes (yellow bird, green pipes, blue sky, sandy ground bar)
and how far things move between two views of the window.
"""

import argparse
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import whole_frame  # noqa: E402
from xscreen import Image, Screen  # noqa: E402,F401

WINE_ENVIRONMENT = {
    "WINEDEBUG": "-all",
    # Wine reads the command line it is given, and writes to a terminal, in the locale's encoding.
    "LC_ALL": "C.UTF-8",
    # No .NET or HTML engine to offer downloading, and no menu entries or icons in $HOME.
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
}

# The scene's fixed amounts, in logical units, as every suite states them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "rules.json"),
          encoding="utf-8") as rules_file:
    RULES = json.load(rules_file)
FALL_STEP, FLAP_STEP, SCROLL_STEP = RULES["FallStep"], RULES["FlapStep"], RULES["ScrollStep"]
CLIENT = (RULES["ClientWidth"], RULES["ClientHeight"])
GROUND_BAR = RULES["GroundBarHeight"]


class Failed(Exception):
    pass


# Colour classes, measured on the committed pictures as the game draws them under Wine: sky
# (64,170,224) to (137,208,239); pipes from their dark outline (44,74,20) to their highlight
# (218,246,164); grass (89,180,73); pale bushes (181,227,211) and clouds (234,248,251); the bar's
# sand (219..224, 207..214, 135..146); the dark arrow (65,64,54).
def is_yellow(r, g, b):
    return r > 200 and g > 150 and b < 100


def is_green(r, g, b):
    return g > r + 15 and g > b + 50


def is_sky(r, g, b):
    return b > 180 and b > r + 60 and b > g + 10


def is_sand(r, g, b):
    return r > 190 and g > 180 and 100 < b < 180 and r >= g > b + 40


def is_dark(r, g, b):
    return r < 110 and g < 110 and b < 110


class Report:
    """Every check is printed as it is made; a failed one makes the run fail at its end."""

    def __init__(self):
        self.failures = 0

    def check(self, what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail else ""), flush=True)
        if not ok:
            self.failures += 1
        return ok


def run(command, timeout=30, env=None, check=True):
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        raise Failed(f"{command[0]} did not finish within {timeout} s: {' '.join(command)}")
    if check and done.returncode != 0:
        raise Failed(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    return done


class Wine:
    """A prefix of the run's own, with its server kept alive until close()."""

    def __init__(self, template, work):
        self.prefix = os.path.join(work, "prefix")
        subprocess.run(["cp", "-al", template, self.prefix], check=True)
        for name in os.listdir(template):
            path = os.path.join(self.prefix, name)
            if os.path.isfile(path) and not name.startswith("."):
                os.unlink(path)
                shutil.copy2(os.path.join(template, name), path)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, **WINE_ENVIRONMENT)
        self.work = work
        self._count = 0
        # A server for this run only (-p: it stays until ended), ready before the first program.
        # It goes into the background holding the descriptors it was given: none of ours.
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def registry(self, key, value, kind, data):
        process = self.start("reg", "add", key, "/v", value, "/t", kind, "/d", str(data), "/f")
        code = wait_exit(process, 60)
        out, err = Wine.output(process)
        if code != 0:
            raise Failed(f"wine reg add {key} /v {value} failed ({code}): {err.strip()}")

    def start(self, program, *arguments, stdout=None):
        """Starts a program. Its output goes to files (standard output to `stdout` when given):
        the Wine server and the services it starts keep copies of the first program's standard
        handles, so a pipe would never end."""
        self._count += 1
        out = open(stdout or os.path.join(self.work, f"{self._count}.out"), "w+b")
        err = open(os.path.join(self.work, f"{self._count}.err"), "w+b")
        process = subprocess.Popen(["wine", program, *arguments], stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err, env=self.env)
        process.output_files = (out, err)
        return process

    @staticmethod
    def output(process):
        """(standard output, standard error) of an ended program, line ends as written."""
        texts = []
        for file in process.output_files:
            file.seek(0)
            texts.append(file.read().decode("utf-8", errors="replace"))
            file.close()
        return texts

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def wait_exit(process, timeout):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def tolerance(scale, edge_only=False):
    """How far, in device pixels, a move seen on screen may be from the logical move times the
    scale. Nothing at a whole scale: every position is a whole pixel and the drawing the same. At
    a fractional one every edge is rounded to a pixel on its own (half a pixel each way), and,
    unless what is seen is a picture's edge itself, a row inside a picture scaled to 37 or 38
    pixels can be one off."""
    if scale == int(scale):
        return 0
    return 0.5 if edge_only else 1


def decompose(moved, scale):
    """The (fall ticks, flaps) that move the bird by `moved` device pixels: 25a - 15b logical
    units. Unique for 0 <= b <= 4 (two pairs that gave the same move would differ by 3 ticks
    and 5 flaps). None when no such pair fits."""
    for flaps in range(5):
        ticks = round((moved / scale + FLAP_STEP * flaps) / FALL_STEP)
        if ticks >= 0 and \
                abs((FALL_STEP * ticks - FLAP_STEP * flaps) * scale - moved) <= tolerance(scale):
            return ticks, flaps
    return None


class Game:
    """One run of the game's window: its process, its X window, and how to read it."""

    def __init__(self, wine, program, report, scale=1.0, arguments=()):
        self.wine, self.report, self.scale = wine, report, scale
        self.x = Screen()
        self.process = wine.start(program, *arguments)
        self.started = time.monotonic()
        self.window = self._find_window(timeout=60)
        self.last_shot = None

    def px(self, logical):
        return round(logical * self.scale)

    def _find_window(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                out, err = Wine.output(self.process)
                raise Failed(f"the game ended ({self.process.returncode}) before showing its "
                             f"window: {err.strip() or out.strip()}")
            # Wine's process ids are not the X windows' _NET_WM_PID reliably: found by title.
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Form1$"],
                        check=False).stdout.split()
            if found:
                if len(found) > 1:
                    raise Failed(f"more than one window named Form1: {found}")
                return int(found[0])
            time.sleep(0.05)
        raise Failed(f"no window named Form1 within {timeout} s")

    def activate(self, timeout=30):
        """Until the window manager has made the window the active one and the X server gives
        it the keyboard. A window just shown may not be managed yet, and the manager then drops
        the request; keys sent meanwhile would go nowhere (Alt+F4 is the manager's own)."""
        deadline = time.monotonic() + timeout
        asked = 0.0
        while time.monotonic() < deadline:
            if self.x.active_window() == self.window and self.x.input_focus() == self.window:
                return
            if time.monotonic() - asked > 0.5:
                run(["xdotool", "windowactivate", str(self.window)], check=False)
                asked = time.monotonic()
            time.sleep(0.02)
        raise Failed(f"the window did not become the active one within {timeout} s")

    def client_size(self):
        return self.x.geometry(self.window)

    def shot(self):
        image = self.x.image(self.window)
        if image is not None:
            self.last_shot = image
        return image

    def keep_last_shot(self, why):
        if self.last_shot is None:
            return
        kept = tempfile.NamedTemporaryFile(prefix="skyhop-wine-e2e-", suffix=".ppm", delete=False)
        kept.close()
        self.last_shot.save_ppm(kept.name)
        print(f"     {why}: the last screenshot is in {kept.name}", flush=True)

    def playfield_height(self, image):
        return image.height - self.px(GROUND_BAR)

    def bird_top(self, image):
        """The top row of the yellow bird in the columns it holds (X 16 to 49), or None."""
        left, right = self.px(16), self.px(49)
        for y in range(self.playfield_height(image)):
            for x in range(left, right):
                if is_yellow(*image.rgb(x, y)):
                    return y
        return None

    def pipe_runs(self, image, y):
        """(left, right) of each run of pipe green along row y that is wide enough for a pipe."""
        runs, start = [], None
        for x in range(image.width + 1):
            green = x < image.width and is_green(*image.rgb(x, y))
            if green and start is None:
                start = x
            elif not green and start is not None:
                if x - start >= self.px(20):
                    runs.append((start, x))
                start = None
        return runs

    def wait_for(self, what, test, timeout):
        """Shots until test(shot) gives something other than None; that something."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            image = self.shot()
            if image is not None:
                result = test(image)
                if result is not None:
                    return result
            time.sleep(0.02)
        self.keep_last_shot(f"waiting for {what}")
        raise Failed(f"{what}: not seen within {timeout} s")

    def bird(self, timeout=30):
        def seen(image):
            return self.bird_top(image)
        return self.wait_for("the bird on screen", seen, timeout)

    def flaps_by(self, action, marker=False, least=1):
        """The flaps that `action` gives, counted on screen.

        Every move of the bird is some number of fall ticks (25 down) and flaps (15 up); from a
        start position, each position seen tells how many of each (see decompose). The action
        is sent, then, when it must give no flap, one Up press after it as a marker, which the
        game takes after the action. The count is read once a flap has been seen and a fall
        tick has come after it: by then every flap the action could give has come. An action that
        should give several (clicks faster than a tick) is read once `least` flaps have been seen
        and a tick after them, or, when fewer come, 5 s after it was sent."""
        start = self.bird()
        action()
        if marker:
            key("Up")
        first_flap_at = None  # ticks counted when `least` flaps were first seen
        seen = None  # the most flaps seen, when fewer than `least`
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            image = self.shot()
            top = self.bird_top(image) if image is not None else None
            if top is None:
                time.sleep(0.02)
                continue
            found = decompose(top - start, self.scale)
            if found is None:
                self.keep_last_shot("an impossible move")
                raise Failed(f"the bird moved {top - start} px, which no number of ticks and "
                             "flaps gives")
            ticks, flaps = found
            if first_flap_at is None and flaps >= least:
                first_flap_at = ticks
            if first_flap_at is not None and ticks > first_flap_at:
                return flaps - (1 if marker else 0)
            if flaps >= 1:
                seen = flaps
            time.sleep(0.02)
        if first_flap_at is None and least > 1 and seen is not None:
            return seen - (1 if marker else 0)
        self.keep_last_shot("counting flaps")
        if first_flap_at is None:
            raise Failed("no flap seen within 5 s of the action" +
                         (" and the Up marker" if marker else ""))
        raise Failed("no fall tick seen within 5 s")

    def keep_bird_in_view(self):
        """Up presses, counted on screen, while the bird is low: ticks bring it down 25 a second
        and it must stay above the ground bar for the lifts to be seen."""
        top = self.bird()
        while top > self.px(260):
            presses = min(4, (top - self.px(180)) // self.px(FLAP_STEP) + 1)
            key("Up", repeat=presses)
            deadline = time.monotonic() + 30
            while True:
                now = self.bird()
                found = decompose(now - top, self.scale)
                if found is not None and found[1] >= presses:
                    break
                if time.monotonic() > deadline:
                    raise Failed(f"{presses} Up presses not seen within 30 s")
                time.sleep(0.02)
            top = now

    def wait_for_whole_repaint(self, timeout):
        """Until drawing (reported by the Damage extension, which must be watching the window)
        has covered the whole window."""
        width, height = self.client_size()
        drawn = None
        deadline = time.monotonic() + timeout
        while True:
            event = self.x.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                raise Failed(f"no repaint of the whole window within {timeout} s (drawn: {drawn})")
            notify = self.x.damage_notify(event)
            if notify is None or notify[0] != self.window:
                continue
            x, y, w, h = notify[1]
            if drawn is None:
                drawn = (x, y, x + w, y + h)
            else:
                drawn = (min(drawn[0], x), min(drawn[1], y), max(drawn[2], x + w),
                         max(drawn[3], y + h))
            if drawn[0] <= 0 and drawn[1] <= 0 and drawn[2] >= width and drawn[3] >= height:
                return

    def close_by_alt_f4(self):
        self.activate()
        key("alt+F4")
        return wait_exit(self.process, 15)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.x.close()


def key(name, repeat=1):
    command = ["xdotool", "key"]
    if repeat > 1:
        command += ["--repeat", str(repeat), "--delay", "30"]
    run(command + [name])


def click(window, x, y, repeat=1, delay_ms=0):
    run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "--repeat",
         str(repeat), "--delay", str(delay_ms), "1"])


# The cases.


def check_window(game, report, client):
    title = run(["xdotool", "getwindowname", str(game.window)]).stdout.strip()
    report.check('the window is titled "Form1"', title == "Form1", repr(title))
    size = game.client_size()
    report.check(f"the client area is {client[0]} x {client[1]}", size == client,
                 f"{size[0]} x {size[1]}")
    extents = game.x.property(game.window, "_NET_FRAME_EXTENTS")
    report.check("the window manager framed it", len(extents) == 4,
                 str(tuple(extents)) if len(extents) == 4 else "no frame extents")
    # Wine gives a window that cannot be resized equal least and most sizes (the flags, then
    # five unused fields, then the least and the most width and height).
    hints = game.x.property(game.window, "WM_NORMAL_HINTS")
    fixed = len(hints) < 9 or ((hints[0] & 0x30) == 0x30 and hints[5:7] == hints[7:9])
    report.check("sizeable: size hints that allow resizing", not fixed,
                 f"{len(hints)} fields of WM_NORMAL_HINTS")


def check_scene(game, report):
    """The start scene at any moment of the first few ticks: pipes move and the bird falls,
    but no pipe has reached the bird yet."""
    s = game.scale
    image = game.wait_for("the scene drawn", lambda i: i if is_sky(*i.rgb(game.px(60), game.px(20)))
                          and is_sand(*i.rgb(i.width - game.px(10), i.height - game.px(8)))
                          else None, 20)
    bar_top = image.height - game.px(GROUND_BAR)
    report.check("sky above the playfield's left part",
                 all(is_sky(*image.rgb(game.px(x), game.px(y))) for x in (5, 55) for y in (20, 120)))
    runs = game.pipe_runs(image, game.px(5))
    report.check("three top pipes along the top row", len(runs) == 3, str(runs))
    if len(runs) == 3:
        widths = [right - left for left, right in runs]
        report.check("each about 40 units wide",
                     all(abs(w - 40 * s) <= 4 * s for w in widths), str(widths))
        gaps = [runs[i + 1][0] - runs[i][0] for i in range(2)]
        report.check("104 units apart", all(abs(g - 104 * s) <= 1 for g in gaps), str(gaps))
        # Down each pair's middle column: its top pipe, the opening, and (where the opening is
        # in the sky, pairs 1 and 2) the bottom pipe's top edge.
        for pair, (lower_edge, bottom_top) in enumerate(((177, 248), (73, 152), (297, None))):
            x = (runs[pair][0] + runs[pair][1]) // 2
            y = 0
            while y < bar_top and is_green(*image.rgb(x, y)):
                y += 1
            report.check(f"pair {pair + 1}: the top pipe ends at {lower_edge}",
                         abs(y - lower_edge * s) <= 3 * s, f"at {y / s:.1f}")
            if bottom_top is not None:
                while y < bar_top and not is_green(*image.rgb(x, y)):
                    y += 1
                report.check(f"pair {pair + 1}: the bottom pipe starts at {bottom_top}",
                             abs(y - bottom_top * s) <= 3 * s, f"at {y / s:.1f}")
    top = game.bird_top(image)
    report.check("the yellow bird in its columns (X 16 to 49), not above its start",
                 top is not None and top >= game.px(195), f"top row {top}")
    report.check("nothing yellow left of the bird",
                 not any(is_yellow(*image.rgb(x, y)) for y in range(bar_top)
                         for x in range(0, game.px(14))))
    sandy = [x for x in range(game.px(222), image.width, max(1, game.px(6)))
             if all(is_sand(*image.rgb(x, y)) for y in range(bar_top + game.px(6), image.height - 2))]
    report.check("the sandy ground bar fills the bottom 32 units right of the counters",
                 len(sandy) == len(range(game.px(222), image.width, max(1, game.px(6)))),
                 f"{len(sandy)} sandy columns")
    report.check("above the bar, the playfield",
                 not any(is_sand(*image.rgb(x, bar_top - game.px(6)))
                         for x in range(game.px(222), image.width, game.px(6))))
    for name, left, right in (("the button's arrow", 0, 80), ("the score", 80, 145),
                              ("the hits", 145, 217)):
        dark = sum(1 for y in range(bar_top, image.height)
                   for x in range(game.px(left), game.px(right)) if is_dark(*image.rgb(x, y)))
        report.check(f"{name} drawn dark on the bar", dark >= 4 * s * s, f"{dark} dark pixels")
    return image


def check_ticks(game, report):
    """The next change of the bird and the next change of the pipes, with nothing else sent."""
    before = game.shot()
    bird = game.bird_top(before)
    pipes = game.pipe_runs(before, game.px(5))
    moved_bird = moved_pipes = None
    # The next tick comes within a second; the cap only ends a wait for clocks that stopped.
    deadline = time.monotonic() + 10
    while (moved_bird is None or moved_pipes is None) and time.monotonic() < deadline:
        image = game.shot()
        if image is None:
            time.sleep(0.02)
            continue
        if moved_bird is None:
            now = game.bird_top(image)
            if now != bird:
                moved_bird = None if now is None or bird is None else now - bird
                if moved_bird is None:
                    break
        if moved_pipes is None:
            runs = game.pipe_runs(image, game.px(5))
            if runs != pipes:
                moved_pipes = [b[0] - a[0] for a, b in zip(pipes, runs)] if len(runs) == len(pipes) \
                    else f"{pipes} -> {runs}"
        time.sleep(0.02)
    report.check(f"a fall tick moves the bird {FALL_STEP} down",
                 moved_bird is not None and
                 abs(moved_bird - FALL_STEP * game.scale) <= tolerance(game.scale),
                 f"moved {moved_bird} px")
    report.check(f"a scroll tick moves every pipe {SCROLL_STEP} left",
                 isinstance(moved_pipes, list) and len(moved_pipes) == 3 and
                 all(abs(m + SCROLL_STEP * game.scale) <= tolerance(game.scale, edge_only=True)
                     for m in moved_pipes),
                 f"moved {moved_pipes}")


@contextlib.contextmanager
def session(arguments, report):
    """A prefix of the case's own with its Wine server, a folder to work in, and a way to start the
    game in it; every game started is ended, and the server with it, however the case ends."""
    program = arguments.program
    with tempfile.TemporaryDirectory(prefix="skyhop-wine-e2e-") as work:
        wine = Wine(arguments.template, work)
        games = []

        def start_game(scale=1.0, arguments=()):
            games.append(Game(wine, program, report, scale=scale, arguments=arguments))
            return games[-1]

        try:
            yield wine, work, start_game
        finally:
            for game in games:
                game.end()
            wine.close()


def case_command_line(arguments, report):
    with session(arguments, report) as (wine, work, start_game):
        usage = open(arguments.usage, encoding="utf-8").read()
        for option, expected in (("--version", "skyhop 1.0.0.0\n"), ("--help", usage),
                                 ("/?", usage)):
            process = wine.start(arguments.program, option)
            code = wait_exit(process, 30)
            out, err = Wine.output(process)
            report.check(f"{option}: exit code 0", code == 0, str(code))
            report.check(f"{option}: the answer on standard output, in text-mode lines",
                         out == expected.replace("\n", "\r\n"), repr(out[:80]))
            report.check(f"{option}: nothing on standard error", err == "", repr(err[:80]))
            if option == "/?":
                continue
            # An answer that cannot be written is a failure. msvcrt's standard output is
            # unbuffered here: the write fails, and a flush after it has nothing left to fail on.
            process = wine.start(arguments.program, option, stdout="/dev/full")
            code = wait_exit(process, 30)
            for file in process.output_files:
                file.close()
            report.check(f"{option} into a full device: exit code 1", code == 1, str(code))
            # Started from a terminal, Wine gives the program a console on it. An argument it does
            # not know is named there as it was typed.
            typescript = os.path.join(work, "console.log")
            command = f"wine '{arguments.program}' {option} {JAPANESE}"
            done = subprocess.run(["script", "-qec", command, typescript], env=wine.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=60)
            seen = screen_text(open(typescript, "rb").read().decode("utf-8", "replace"))
            wanted = expected.splitlines() + [f"skyhop: unknown argument '{JAPANESE}' ignored"]
            missing = [line for line in wanted if line not in seen]
            report.check(f"{option}: the answer and the note reach the console it was started from",
                         done.returncode == 0 and not missing,
                         f"exit {done.returncode}, missing {missing!r} in {seen[:200]!r}")

        # Arguments it does not know (a mistyped option, a file dropped on the program) are named
        # once, as they were given, and the game plays.
        unknown = ["--bogus", "--h\u00e9lp", JAPANESE, "C:\\Users\\Public\\notes.txt"]
        game = start_game(arguments=unknown)  # fails unless its window is shown
        code = game.close_by_alt_f4()
        report.check("unknown arguments: closed by Alt+F4 it exits with 0", code == 0, str(code))
        out, err = Wine.output(game.process)
        note = "skyhop: unknown arguments " + ", ".join(f"'{a}'" for a in unknown) + " ignored\r\n"
        report.check("unknown arguments: named in one line on standard error, as given",
                     err == note, repr(err[:200]))
        report.check("unknown arguments: nothing on standard output", out == "", repr(out[:80]))


# "ゲーム": nothing of it is in the ANSI code pages of western Windows.
JAPANESE = "\u30b2\u30fc\u30e0"


def screen_text(typescript):
    """What a terminal shows of a typescript: cursor moves forward as spaces, other control
    sequences dropped, script(1)'s own first and last lines left out."""
    lines = typescript.splitlines()[1:-1]
    text = "\n".join(lines)
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


# Libraries a start has no use for: the accessible objects and BSTRs (a screen reader's), shell32
# (a command line to split), the CryptoAPI's provider and what it brings; p11-kit is what that
# provider leaves mapped under Wine after it is unloaded again. (ole32 is not among them: Wine's
# imm32 starts COM on every thread that makes a window, as Windows' input methods do.)
ON_DEMAND_LIBRARIES = re.compile(r"/(oleaut32|oleacc|shell32|rsaenh|crypt32|bcrypt)\.dll$|"
                                 r"/libp11-kit\.so", re.IGNORECASE)


def mapped(process, pattern):
    with open(f"/proc/{process.pid}/maps") as maps:
        return sorted({os.path.basename(line.split()[-1]) for line in maps
                       if pattern.search(line.split()[-1])})


def case_play(arguments, report):
    with session(arguments, report) as (wine, work, start_game):
        game = start_game()
        game.activate()
        check_window(game, report, CLIENT)
        check_scene(game, report)
        loaded = mapped(game.process, ON_DEMAND_LIBRARIES)
        report.check("started without oleacc, oleaut32, shell32 or the CryptoAPI", not loaded,
                     " ".join(loaded))
        check_ticks(game, report)
        button = (game.px(40), game.px(464))
        steps = (
            ("Space, the window holding the keyboard", lambda: key("space"), True, 0),
            ("Up", lambda: key("Up"), False, 1),
            ("a click on the up button", lambda: click(game.window, *button), False, 1),
            # Faster than the double-click time: each click a flap all the same.
            ("two clicks 100 ms apart on the up button",
             lambda: click(game.window, *button, repeat=2, delay_ms=100), False, 2),
            # The click gave the button the keyboard.
            ("Space on the focused button", lambda: key("space"), False, 1),
            ("Enter on the focused button", lambda: key("Return"), False, 1),
            ("Up, the button holding the keyboard", lambda: key("Up"), False, 1),
            ("Shift+Space on the focused button", lambda: key("shift+space"), True, 0),
            ("Down", lambda: key("Down"), True, 0),
        )
        for what, action, marker, flaps in steps:
            game.keep_bird_in_view()
            try:
                got = game.flaps_by(action, marker, least=max(1, flaps))
                said = {0: "no flap", 1: f"a flap, {FLAP_STEP} up"}.get(flaps, f"{flaps} flaps")
                report.check(f"{what}: {said}", got == flaps, f"{got} flaps")
            except Failed as failure:
                report.check(what, False, str(failure))
        code = game.close_by_alt_f4()
        report.check("Alt+F4 ends it with exit code 0", code == 0, str(code))
        out, err = Wine.output(game.process)
        report.check("nothing reported on standard error", err == "", repr(err[:200]))


def case_resize_and_minimise(arguments, report):
    with session(arguments, report) as (wine, work, start_game):
        game = start_game()
        game.activate()
        check_scene(game, report)
        bird_before = game.bird()

        # A resize to a 500 x 600 client: the bar goes to the new bottom, the playfield fills
        # the rest; the bird keeps its place.
        run(["xdotool", "windowsize", str(game.window), "500", "600"])
        deadline = time.monotonic() + 30
        while game.client_size() != (500, 600) and time.monotonic() < deadline:
            time.sleep(0.02)
        report.check("resized to a 500 x 600 client", game.client_size() == (500, 600),
                     str(game.client_size()))

        def realigned(image):
            if (image.width, image.height) != (500, 600):
                return None
            bar = [x for x in range(222, 500, 6)
                   if all(is_sand(*image.rgb(x, y)) for y in range(574, 598))]
            return image if len(bar) == len(range(222, 500, 6)) else None
        try:
            image = game.wait_for("the ground bar along the new bottom, full width",
                                  realigned, 30)
            report.check("the ground bar along the new bottom (568 to 600), full width", True)
            report.check("the playfield reaches down to it at every width: grass above it",
                         all(is_green(*image.rgb(x, y)) for x in (20, 200, 300, 420, 495)
                             for y in (500, 560)))
            report.check("no sand left where the bar was (448 to 480)",
                         not any(is_sand(*image.rgb(x, y)) for x in range(222, 378, 6)
                                 for y in (456, 470)))
            report.check("the playfield's sky reaches the new right edge",
                         sum(is_sky(*image.rgb(x, 12)) for x in range(380, 500)) >= 70)
            dark = sum(1 for y in range(568, 600) for x in range(0, 80)
                       if is_dark(*image.rgb(x, y)))
            report.check("the button's arrow on the bar's new place", dark >= 4, str(dark))
            top = game.bird_top(image)
            moved = decompose(top - bird_before, 1) if top is not None else None
            report.check("the bird in its place, moved by ticks only",
                         moved is not None and moved[1] == 0, f"{bird_before} -> {top}")
        except Failed as failure:
            report.check("realigned to 500 x 600", False, str(failure))

        # Minimised, the clocks go on: the bird sinks a tick's step for every second.
        game.keep_bird_in_view()
        before = game.bird()
        seen_before = time.monotonic()
        run(["xdotool", "windowminimize", "--sync", str(game.window)])
        iconic_at = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            state = game.x.property(game.window, "WM_STATE")
            if len(state) >= 1 and state[0] == 3:
                iconic_at = time.monotonic()
                break
            time.sleep(0.02)
        report.check("minimised (WM_STATE iconic)", iconic_at is not None)
        # Three seconds minimised: the ticks to be seen are the measure, there is no event.
        while time.monotonic() < (iconic_at or 0) + 3:
            state = game.x.property(game.window, "WM_STATE")
            if not (len(state) >= 1 and state[0] == 3):
                report.check("stays minimised", False)
                break
            time.sleep(0.1)
        restore_at = time.monotonic()
        # Shown again, the window has lost its pixels (X keeps none for an unmapped window)
        # until the game has painted it anew: what is read before is black or half drawn.
        game.x.watch_damage(game.window)
        game.activate()
        game.wait_for_whole_repaint(30)
        after = game.bird()
        seen_after = time.monotonic()
        moved = after - before
        # Between the two views, as many ticks as whole seconds, give or take the one that
        # may fall on either side.
        least, most = int(restore_at - iconic_at) - 1 if iconic_at else 0, \
            int(seen_after - seen_before) + 1
        report.check(f"after {restore_at - (iconic_at or restore_at):.1f} s minimised the bird "
                     f"has sunk a multiple of {FALL_STEP}, one per second",
                     moved % FALL_STEP == 0 and least <= moved // FALL_STEP <= most,
                     f"{moved} px in {seen_after - seen_before:.1f} s: "
                     f"{moved / FALL_STEP:.1f} ticks")
        code = game.close_by_alt_f4()
        report.check("Alt+F4 ends it with exit code 0", code == 0, str(code))


def case_dpi_144(arguments, report):
    with session(arguments, report) as (wine, work, start_game):
        # Wine's system DPI, which GetDpiForWindow gives every window.
        wine.registry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", 144)
        game = start_game(scale=1.5)
        game.activate()
        check_window(game, report, (567, 720))
        check_scene(game, report)
        check_ticks(game, report)
        game.keep_bird_in_view()
        got = game.flaps_by(lambda: key("Up"))
        report.check("Up: a flap of 15 units, 22 or 23 pixels", got == 1, f"{got} flaps")
        code = game.close_by_alt_f4()
        report.check("Alt+F4 ends it with exit code 0", code == 0, str(code))


def dark_pixels(game, image, left, right):
    bar_top = image.height - game.px(GROUND_BAR)
    return sum(1 for y in range(bar_top, image.height) for x in range(game.px(left), game.px(right))
               if is_dark(*image.rgb(x, y)))


# What a program that draws with Direct2D, Direct3D or OpenGL would have mapped under Wine.
THREE_D_LIBRARIES = re.compile(r"/(d2d1|d3d\w*|wined3d|dxgi|dwrite|opengl32|windowscodecs)\.dll$|"
                               r"/(libGL\w*|libLLVM[-\w.]*|\w+_dri)\.so", re.IGNORECASE)


def case_no_3d(arguments, report):
    """Under a Wine without Direct3D or OpenGL (its renderer no3d) the game starts, draws and
    plays, with no 3D library in its process; after the bird has fallen through the ground bar,
    the arrow is whole in its place and nothing of it is anywhere else."""
    with session(arguments, report) as (wine, work, start_game):
        wine.registry("HKCU\\Software\\Wine\\Direct3D", "renderer", "REG_SZ", "no3d")
        game = start_game()
        game.activate()
        check_window(game, report, CLIENT)
        start = check_scene(game, report)
        with open(f"/proc/{game.process.pid}/maps") as maps:
            loaded = sorted({line.split()[-1] for line in maps
                             if THREE_D_LIBRARIES.search(line.split()[-1])})
        report.check("no Direct2D, Direct3D, OpenGL or WIC library mapped", not loaded,
                     " ".join(loaded))
        arrow = dark_pixels(game, start, 0, 80)
        # 25 units a tick from 200: below the bar's top (448) after 10 ticks.
        fallen = game.wait_for("the bird fallen through the bar",
                               lambda i: i if game.bird_top(i) is None else None, 20)
        for tick in ("a tick", "another tick"):
            runs = game.pipe_runs(fallen, game.px(5))
            fallen = game.wait_for(f"{tick} of the pipes after",
                                   lambda i: i if game.pipe_runs(i, game.px(5)) != runs else None, 5)
        now = dark_pixels(game, fallen, 0, 80)
        report.check("the arrow as at the start", abs(now - arrow) <= max(2, arrow // 20),
                     f"{now} dark pixels, {arrow} at the start")
        stray = dark_pixels(game, fallen, 222, 378)
        report.check("nothing dark on the bar right of the counters", stray == 0,
                     f"{stray} dark pixels")
        code = game.close_by_alt_f4()
        report.check("Alt+F4 ends it with exit code 0", code == 0, str(code))


def data_in_use(pid):
    """The process's private writable memory (VmData), in bytes: what RLIMIT_DATA counts."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmData:"):
                return int(line.split()[1]) * 1024
    raise Failed(f"no VmData for process {pid}")


def case_memory_short(arguments, report):
    """Sizes the window cannot be drawn at with the memory the program is left, then its start
    size, which memory allows again: the whole frame must be drawn again at that change."""
    with session(arguments, report) as (wine, work, start_game):
        game = start_game()
        check_scene(game, report)
        # Measured on the running program, so that the case means the same on every machine:
        # room for little more than what it uses now, not for a 4000 x 3000 frame (46 MiB).
        limit = data_in_use(game.process.pid) + (8 << 20)
        run(["prlimit", "--pid", str(game.process.pid), f"--data={limit}"])

        def keep_shot(name, image):
            kept = tempfile.NamedTemporaryFile(prefix=f"skyhop-wine-e2e-{name}-", suffix=".ppm",
                                               delete=False)
            kept.close()
            image.save_ppm(kept.name)
            print(f"     the {name} frame is in {kept.name}", flush=True)

        same = whole_frame.check(game.x, game.window, [(4000, 3000)], CLIENT,
                                 say=lambda line: print("     " + line, flush=True),
                                 keep=keep_shot)
        report.check("back at 378 x 480 with memory to spare, the whole frame is drawn again",
                     same)
        report.check("the game still runs", game.process.poll() is None,
                     str(game.process.returncode))


CASES = {
    "command_line": case_command_line,
    "play": case_play,
    "resize_and_minimise": case_resize_and_minimise,
    "dpi_144": case_dpi_144,
    "no_3d": case_no_3d,
    "memory_short": case_memory_short,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--template", required=True, help="a booted Wine prefix to copy")
    parser.add_argument("--usage", help="the usage text --help prints")
    arguments = parser.parse_args()
    if "SKYHOP_WM_PID" not in os.environ:
        print("wine_e2e.py: run this under tests/support/with_x.sh --wm", file=sys.stderr)
        return 2
    if not os.path.exists(os.path.join(arguments.template, ".booted")):
        print(f"wine_e2e.py: {arguments.template} is no booted prefix (make_prefix.sh makes it)",
              file=sys.stderr)
        return 2
    report = Report()
    started = time.monotonic()
    try:
        CASES[arguments.case](arguments, report)
    except Failed as failure:
        report.check("the case ran to its end", False, str(failure))
    print(f"     {time.monotonic() - started:.1f} s", flush=True)
    if report.failures:
        print(f"{report.failures} check(s) failed", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
