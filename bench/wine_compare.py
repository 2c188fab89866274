"""skyhop.exe under Wine beside the Linux build, on the same machine, measured from outside.

    python3 bench/wine_compare.py [--pairs 5] [--linux build/release/app/skyhop]
                                  [--exe build/windows/app/skyhop.exe]

Each pair runs the Linux program, then the Windows one, each on a fresh 3840 x 2160 Xvfb under
openbox (tests/support/with_x.sh --wm --size 3840x2160), and prints one line of figures per run,
then the medians and the median of the pair ratios. A measurement, not a test: it judges nothing.

Figures, per run (the Windows program in a fresh copy of a freshly booted prefix):
  cold_ms      Windows only: launch to the first complete frame when the Wine server has just
               been started and nothing of Windows' (services, the desktop process) runs yet
  startup_ms   launch to the first complete frame; for Windows, the second start in the same
               Wine server, as a player's every start is on Windows, where those always run
  hwm_mib      the program's peak resident set (VmHWM) 3 s after the first frame
  idle_cpu_s   utime+stime of the program over 10 s without input (/proc/PID/stat)
  idle_run_s   the scheduler's run time of the program's threads over those 10 s
               (/proc/PID/task/*/schedstat: finer than the clock ticks of utime+stime)
  idle_all_s   the same for every process of the run besides the X server: for Windows the
               program, wineserver and the prefix's services (/proc/PID/environ has its
               WINEPREFIX); for Linux the program alone
  idle_x_s     the X server's run time over those 10 s
  tick_px      pixels the window got drawn on per second of idling (the union of the Damage
               rectangles of each tick, one second apart, median over the ticks)
  tick_rects   Damage rectangles per tick
  resize_ms    xdotool windowsize to 3840 x 2160 until a frame of that size covered all of the
               window that is on the screen (Damage)
  resize_cpu_s the program's run time (schedstat) over that resize
"The first complete frame": the first moment the Damage reports on the window named Form1 have
covered all of it and its pixels show the scene (sky at the top left, sand in the ground bar).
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
from Xlib import X  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
FIGURES = ["cold_ms", "startup_ms", "hwm_mib", "idle_cpu_s", "idle_run_s", "idle_all_s",
           "idle_x_s", "tick_px", "tick_rects", "resize_ms", "resize_cpu_s"]


def cpu_seconds(pid):
    """utime+stime so far, in seconds (steps of a clock tick, 10 ms)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICK
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return 0.0


def run_seconds(pid):
    """The scheduler's run time of all the process's threads so far, in seconds (nanosecond
    steps: an idle second of the Linux program is a few milliseconds, under a clock tick)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
            except OSError:
                continue
    except OSError:
        return 0.0
    return total / 1e9


def hwm_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def processes_of_prefix(prefix):
    """Every process whose environment names this Wine prefix: ours, so readable."""
    found = []
    wanted = f"WINEPREFIX={prefix}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


class Watch:
    """The X server seen through one connection: windows appearing, and what is drawn on them."""

    def __init__(self):
        self.x = wine_e2e.Screen()
        self.x.select_events(self.x.root.id, X.SubstructureNotifyMask)
        self.watched = set()
        self.names = {}

    def _watch(self, window):
        # One Damage object a window: a second would report every drawing twice.
        if window not in self.watched:
            self.x.watch_damage(window)
            self.watched.add(window)

    def _name(self, window):
        if window not in self.names:
            try:
                self.names[window] = self.x.property(window, "WM_NAME").decode(errors="replace")
            except wine_e2e.Screen.XError:
                return ""
        return self.names[window]

    def first_frame(self, started, timeout=120):
        """(window, ms from `started`) of the first complete frame of a window named Form1."""
        drawn = {}
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            event = self.x.next_event(deadline - time.monotonic())
            if event is None:
                break
            if event.type == X.DestroyNotify:
                # The server hands a gone client's window ids out again.
                window = event.window.id
                self.watched.discard(window)
                self.names.pop(window, None)
                drawn.pop(window, None)
                continue
            if event.type == X.CreateNotify:
                window = event.window.id
                if not event.override:
                    self._watch(window)
                continue
            notify = self.x.damage_notify(event)
            if notify is None:
                continue
            window, (x, y, w, h), (width, height) = notify
            if window not in self.watched:
                continue
            box = drawn.get(window)
            box = (x, y, x + w, y + h) if box is None else (
                min(box[0], x), min(box[1], y), max(box[2], x + w), max(box[3], y + h))
            drawn[window] = box
            if box[0] > 0 or box[1] > 0 or box[2] < width or box[3] < height:
                continue
            if self._name(window) != "Form1":
                continue
            shown = time.monotonic()
            image = self.x.image(window)
            if image is None:
                continue
            scale = image.height / 480
            if wine_e2e.is_sky(*image.rgb(round(5 * scale), round(20 * scale))) and \
                    wine_e2e.is_sand(*image.rgb(image.width - 10, image.height - round(8 * scale))):
                return window, (shown - started) * 1000
        raise RuntimeError("no complete frame of a window named Form1")

    def visible_part(self, window, width, height):
        left, top = self.x.origin(window)
        return (max(0, -left), max(0, -top), min(width, self.x.screen_width - left),
                min(height, self.x.screen_height - top))

    def ticks(self, window, seconds):
        """Drawing on the window over `seconds` without input: [(pixels, rectangles)] per tick
        (the reports of one tick come within a few milliseconds; the ticks a second apart)."""
        width, height = self.x.geometry(window)
        self._watch(window)
        groups = []  # [last time, rectangles]
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            event = self.x.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                break
            notify = self.x.damage_notify(event)
            if notify is None or notify[0] != window:
                continue
            now = time.monotonic()
            if groups and now - groups[-1][0] < 0.3:
                groups[-1][0] = now
                groups[-1][1].append(notify[1])
            else:
                groups.append([now, [notify[1]]])
        result = []
        for _, rectangles in groups:
            covered = bytearray(width * height)
            for x, y, w, h in rectangles:
                for row in range(max(0, y), min(height, y + h)):
                    start = row * width + max(0, x)
                    end = row * width + min(width, x + w)
                    covered[start:end] = b"\1" * (end - start)
            result.append((sum(covered), len(rectangles)))
        return result

    def resize(self, window, width, height, timeout=120):
        """Seconds from asking for the size until a frame of that size covered the visible part."""
        self.x.select_events(window, X.StructureNotifyMask)
        self._watch(window)
        started = time.monotonic()
        subprocess.run(["xdotool", "windowsize", str(window), str(width), str(height)],
                       check=True)
        resized = False
        box = None
        deadline = started + timeout
        while time.monotonic() < deadline:
            event = self.x.next_event(deadline - time.monotonic())
            if event is None:
                break
            if event.type == X.ConfigureNotify:
                if event.window.id == window and (event.width, event.height) == (width, height):
                    resized = True
                continue
            notify = self.x.damage_notify(event)
            if not resized or notify is None or notify[0] != window or notify[2] != (width, height):
                continue
            x, y, w, h = notify[1]
            box = (x, y, x + w, y + h) if box is None else (
                min(box[0], x), min(box[1], y), max(box[2], x + w), max(box[3], y + h))
            left, top, right, bottom = self.visible_part(window, width, height)
            if box[0] <= left and box[1] <= top and box[2] >= right and box[3] >= bottom:
                return time.monotonic() - started
        raise RuntimeError(f"no frame of {width} x {height} within {timeout} s")


def close(window, process):
    wine_e2e.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    wine_e2e.run(["xdotool", "key", "alt+F4"], check=False)
    try:
        process.wait(15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(10)


def measure(kind, program, template):
    """One run, on the X server this was started on."""
    figures = {}
    work = tempfile.mkdtemp(prefix="skyhop-wine-bench-")
    wine = None
    try:
        watch = Watch()
        if kind == "windows":
            wine = wine_e2e.Wine(template, work)
            launch = lambda: wine.start(program)  # noqa: E731
            started = time.monotonic()
            process = launch()
            window, figures["cold_ms"] = watch.first_frame(started)
            close(window, process)
        else:
            launch = lambda: subprocess.Popen([program], stdin=subprocess.DEVNULL,  # noqa: E731
                                              stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
        started = time.monotonic()
        process = launch()
        window, figures["startup_ms"] = watch.first_frame(started)
        pid = process.pid
        time.sleep(max(0.0, started + figures["startup_ms"] / 1000 + 3 - time.monotonic()))
        figures["hwm_mib"] = hwm_mib(pid)
        others = processes_of_prefix(wine.prefix) if wine else [pid]
        xvfb = int(os.environ["SKYHOP_XVFB_PID"])
        def readings():
            return (cpu_seconds(pid), run_seconds(pid), sum(run_seconds(p) for p in others),
                    run_seconds(xvfb))
        before = readings()
        ticks = watch.ticks(window, 10)  # the 10 s of idling, watched
        after = readings()
        figures["idle_cpu_s"], figures["idle_run_s"], figures["idle_all_s"], \
            figures["idle_x_s"] = (b - a for a, b in zip(before, after))
        # The first and last groups may be cut by the 10 s.
        whole = ticks[1:-1] or ticks
        figures["tick_px"] = statistics.median(p for p, _ in whole) if whole else 0
        figures["tick_rects"] = statistics.median(r for _, r in whole) if whole else 0
        cpu = run_seconds(pid)
        figures["resize_ms"] = watch.resize(window, 3840, 2160) * 1000
        figures["resize_cpu_s"] = run_seconds(pid) - cpu
        close(window, process)
    finally:
        if wine is not None:
            wine.close()
        shutil.rmtree(work, ignore_errors=True)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--linux", default=os.path.join(root, "build/release/app/skyhop"))
    parser.add_argument("--exe", default=os.path.join(root, "build/windows/app/skyhop.exe"))
    parser.add_argument("--one", choices=["linux", "windows"], help=argparse.SUPPRESS)
    parser.add_argument("--template", help=argparse.SUPPRESS)
    arguments = parser.parse_args()

    if arguments.one:
        program = arguments.linux if arguments.one == "linux" else arguments.exe
        print(json.dumps(measure(arguments.one, program, arguments.template)), flush=True)
        return 0

    for program in (arguments.linux, arguments.exe):
        if not os.path.exists(program):
            sys.exit(f"wine_compare.py: {program} is missing")
    template_dir = tempfile.mkdtemp(prefix="skyhop-wine-bench-prefix-")
    template = os.path.join(template_dir, "prefix")
    try:
        subprocess.run(["bash", os.path.join(root, "tests/wine_e2e/make_prefix.sh"), template],
                       check=True, stdout=subprocess.DEVNULL)
        runs = {"linux": [], "windows": []}
        print("run     pair " + " ".join(FIGURES), flush=True)
        for pair in range(1, arguments.pairs + 1):
            for kind in ("linux", "windows"):
                done = subprocess.run(
                    ["bash", os.path.join(root, "tests/support/with_x.sh"), "--wm", "--size",
                     "3840x2160", "--", sys.executable, os.path.abspath(__file__), "--one", kind,
                     "--linux", arguments.linux, "--exe", arguments.exe, "--template", template],
                    stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
                if done.returncode != 0:
                    sys.exit(f"wine_compare.py: the {kind} run failed:\n{done.stdout}{done.stderr}")
                figures = json.loads(done.stdout.strip().splitlines()[-1])
                runs[kind].append(figures)
                print(f"{kind:<7} {pair:<4} " + " ".join(
                    f"{figures[f]:.3f}" if f in figures else "-" for f in FIGURES), flush=True)
        print()
        print(f"{'figure':<13} {'linux':>10} {'windows':>10} {'windows/linux':>14}")
        for figure in FIGURES:
            linux = [r[figure] for r in runs["linux"] if figure in r]
            windows = [r[figure] for r in runs["windows"] if figure in r]
            ratios = [w / l for w, l in zip(windows, linux) if l]
            print(f"{figure:<13} "
                  f"{statistics.median(linux) if linux else float('nan'):>10.3f} "
                  f"{statistics.median(windows) if windows else float('nan'):>10.3f} "
                  f"{statistics.median(ratios) if ratios else float('nan'):>14.2f}")
    finally:
        subprocess.run(["bash", "-c", f"WINEPREFIX='{template}' wineserver -k"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(template_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
