"""The Windows program under floods of input beside a plain Win32 program of its shape, under
Wine, in one run: how long each flood stops the clocks, and whether every input was a flap.

    python3 bench/wine_flood.py [--pairs 3] [--inputs 10000] [--floods keys,clicks]
                                [--build build/windows]

Builds the two measuring programs of bench/win32 in the Windows build (the game with its clocks
watched, skyhop_flood.exe, and the plain program, skyhop_plain.exe), then, pair by pair, runs
each under each flood on a fresh X server under openbox (tests/support/with_x.sh --wm), in a
fresh copy of one freshly booted prefix: the window made the active one, two ticks, then the
flood sent as fast as the X server takes it (xdotool, no delay between inputs: `key --repeat N
Up`, or `click --repeat N` on the up button), then, once the clocks tick again, the window
closed. The programs say, as they close, the longest time between two ticks of their moving
clock and the flaps they took. Within a pair the order alternates (game first, then plain first)
so that a machine getting busier does not favour one. Prints one line a run, then the medians
and the median of the pair ratios game/plain. A measurement, not a test: it judges nothing.
CLICK_DELAY_MS in the environment puts that many milliseconds between two clicks (0 unless set).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
sys.path.insert(0, os.path.join(root, "tests", "wine_e2e"))
import wine_e2e  # noqa: E402

PROGRAMS = {"game": "skyhop_flood.exe", "plain": "skyhop_plain.exe"}
# The up button's middle, in the client area (both programs have it there).
BUTTON = (40, 464)
CLICK_DELAY_MS = int(os.environ.get("CLICK_DELAY_MS", "0"))


def top_pipes(game):
    image = game.shot()
    return None if image is None else tuple(game.pipe_runs(image, 1))


def wait_for_ticks(game, count, timeout):
    """Until the hanging pipes have moved `count` times (the clocks tick), or raises."""
    deadline = time.monotonic() + timeout
    last = top_pipes(game)
    while count > 0:
        if time.monotonic() > deadline:
            raise wine_e2e.Failed(f"the clocks did not tick within {timeout} s")
        time.sleep(0.05)
        now = top_pipes(game)
        if now is not None and now != last:
            count -= 1
            last = now


def measure(program, flood, inputs, template):
    """One run, on the X server this was started on: the program's own figures, and how long
    xdotool took to send the flood."""
    report = wine_e2e.Report()
    work = tempfile.mkdtemp(prefix="skyhop-wine-flood-")
    wine = wine_e2e.Wine(template, work)
    game = None
    try:
        game = wine_e2e.Game(wine, program, report)
        game.activate()
        wait_for_ticks(game, 2, 60)
        if flood == "keys":
            command = ["xdotool", "key", "--delay", "0", "--repeat", str(inputs), "Up"]
        else:
            command = ["xdotool", "mousemove", "--window", str(game.window), *map(str, BUTTON),
                       "click", "--delay", str(CLICK_DELAY_MS), "--repeat", str(inputs), "1"]
        started = time.monotonic()
        wine_e2e.run(command, timeout=600)
        sent_s = time.monotonic() - started
        wait_for_ticks(game, 2, 600)
        code = game.close_by_alt_f4()
        out, err = wine_e2e.Wine.output(game.process)
        if code != 0:
            raise wine_e2e.Failed(f"{program} ended with {code}: {err.strip()}")
        figures = json.loads(out.strip().splitlines()[-1])
        figures["sent_s"] = sent_s
        return figures
    finally:
        if game is not None:
            game.end()
        wine.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--inputs", type=int, default=10000)
    parser.add_argument("--build", default=os.path.join(root, "build", "windows"))
    parser.add_argument("--floods", default="keys,clicks", help="keys, clicks or both")
    parser.add_argument("--one", nargs=2, metavar=("PROGRAM", "FLOOD"), help=argparse.SUPPRESS)
    parser.add_argument("--template", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    folder = os.path.join(arguments.build, "bench", "win32")

    if arguments.one:
        program, flood = arguments.one
        figures = measure(os.path.join(folder, PROGRAMS[program]), flood, arguments.inputs,
                          arguments.template)
        print(json.dumps(figures), flush=True)
        return 0

    subprocess.run(["cmake", "--build", arguments.build, "--target", "skyhop_flood",
                    "skyhop_plain"], check=True, stdout=subprocess.DEVNULL)
    template_dir = tempfile.mkdtemp(prefix="skyhop-wine-flood-prefix-")
    template = os.path.join(template_dir, "prefix")
    floods = arguments.floods.split(",")
    runs = {(p, f): [] for p in PROGRAMS for f in floods}
    ratios = {f: [] for f in floods}
    try:
        subprocess.run(["bash", os.path.join(root, "tests/wine_e2e/make_prefix.sh"), template],
                       check=True, stdout=subprocess.DEVNULL)
        print(f"{'flood':<7} {'pair':<4} {'program':<7} {'longest_gap_ms':>14} {'flaps':>6} "
              f"{'ticks':>5} {'sent_s':>7}", flush=True)
        for pair in range(1, arguments.pairs + 1):
            for flood in floods:
                order = ("game", "plain") if pair % 2 else ("plain", "game")
                gaps = {}
                for program in order:
                    done = subprocess.run(
                        ["bash", os.path.join(root, "tests/support/with_x.sh"), "--wm", "--",
                         sys.executable, os.path.abspath(__file__), "--one", program, flood,
                         "--inputs", str(arguments.inputs), "--build", arguments.build,
                         "--template", template],
                        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=1800)
                    if done.returncode != 0:
                        sys.exit(f"wine_flood.py: the {program} run under {flood} failed:\n"
                                 f"{done.stdout}{done.stderr}")
                    figures = json.loads(done.stdout.strip().splitlines()[-1])
                    runs[(program, flood)].append(figures)
                    gaps[program] = figures["longest_gap_ms"]
                    print(f"{flood:<7} {pair:<4} {program:<7} {figures['longest_gap_ms']:>14.1f} "
                          f"{figures['flaps']:>6} {figures['ticks']:>5} {figures['sent_s']:>7.2f}",
                          flush=True)
                ratios[flood].append(gaps["game"] / gaps["plain"])
        print()
        print(f"{'flood':<7} {'figure':<15} {'game':>9} {'plain':>9} {'game/plain':>11}")
        for flood in floods:
            for figure in ("longest_gap_ms", "flaps", "sent_s"):
                game = statistics.median(r[figure] for r in runs[("game", flood)])
                plain = statistics.median(r[figure] for r in runs[("plain", flood)])
                ratio = statistics.median(ratios[flood]) if figure == "longest_gap_ms" else \
                    game / plain if plain else float("nan")
                print(f"{flood:<7} {figure:<15} {game:>9.1f} {plain:>9.1f} {ratio:>11.2f}")
    finally:
        subprocess.run(["bash", "-c", f"WINEPREFIX='{template}' wineserver -k"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(template_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
