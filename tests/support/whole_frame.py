"""Whether a running game's window, back at its size after sizes that memory did not allow, shows
the frame a whole repaint of the same scene shows, pixel for pixel.

    whole_frame.py WINDOW --sizes 3840x2160,8000x8000 --back 400x500 [--attempts 8]

Each attempt resizes the window to each of the sizes in turn (a while at each, ticks drawn or not
as memory allows), then back; once a tick has been drawn at that size, the window's pixels are
read (what the game drew by itself), then the window is made a pixel wider and narrow again and,
once drawing has covered all of it, read again (what a whole repaint gives). A tick between the
two readings moves the bird or the pipes: that attempt tells nothing and the next one is made.
Exit status 0 when the two readings are the same, 1 when they differ or nothing comparable came.

The Linux program (tests/robustness/hostile_desktop.sh) and the Windows one under Wine
(tests/wine_e2e/wine_e2e.py) are judged the same way. python3-xlib (xscreen.py), xdotool and the
X server's Damage extension.
"""

import argparse
import subprocess
import sys
import time

from Xlib import X

from xscreen import Screen

# Long enough for a tick on any machine; what is waited for is a drawing, not a time.
PATIENCE = 60


def is_yellow(r, g, b):
    return r > 200 and g > 150 and b < 100


def is_green(r, g, b):
    return g > r + 15 and g > b + 50


def scene_places(image):
    """Where the moving things are: the bird's yellow box and the green runs along the top row
    (the hanging pipes). A tick changes one or the other; nothing else does without input."""
    yellow = None
    for y in range(0, image.height, 2):
        for x in range(0, image.width // 2, 2):
            if is_yellow(*image.rgb(x, y)):
                yellow = (x, y, x, y) if yellow is None else (
                    min(yellow[0], x), min(yellow[1], y), max(yellow[2], x), max(yellow[3], y))
    runs, start = [], None
    for x in range(image.width + 1):
        green = x < image.width and is_green(*image.rgb(x, 1))
        if green and start is None:
            start = x
        elif not green and start is not None:
            runs.append((start, x))
            start = None
    return yellow, tuple(runs)


def differences(first, second):
    """(pixels that differ in colour, their bounding box) between two readings of one size."""
    count, box = 0, None
    for y in range(first.height):
        a = first.crop_bytes(0, y, first.width, 1)
        b = second.crop_bytes(0, y, second.width, 1)
        if a == b:
            continue
        for x in range(first.width):
            if a[4 * x:4 * x + 3] != b[4 * x:4 * x + 3]:
                count += 1
                box = (x, y, x, y) if box is None else (
                    min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    return count, box


class Window:
    def __init__(self, x, window):
        self.x, self.window = x, window
        x.select_events(window, X.StructureNotifyMask)
        x.watch_damage(window)

    def resize(self, width, height):
        subprocess.run(["xdotool", "windowsize", str(self.window), str(width), str(height)],
                       check=True, stdin=subprocess.DEVNULL)

    def drawn_whole_at(self, width, height):
        """Asks for the size, then waits until it has it and drawing at it has covered it all."""
        self.resize(width, height)
        sized, box = False, None
        deadline = time.monotonic() + PATIENCE
        while True:
            event = self.x.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                return False
            if event.type == X.ConfigureNotify:
                if getattr(event.window, "id", event.window) == self.window:
                    sized = (event.width, event.height) == (width, height)
                continue
            notify = self.x.damage_notify(event)
            if not sized or notify is None or notify[0] != self.window or \
                    notify[2] != (width, height):
                continue
            x, y, w, h = notify[1]
            box = (x, y, x + w, y + h) if box is None else (
                min(box[0], x), min(box[1], y), max(box[2], x + w), max(box[3], y + h))
            if box[0] <= 0 and box[1] <= 0 and box[2] >= width and box[3] >= height:
                return True

    def shot(self, width, height):
        """The window's pixels while it has this size, else None. The size is asked first: the
        pixels of a window still at 4000 x 3000 are 46 MiB to read."""
        try:
            if self.x.geometry(self.window) != (width, height):
                return None
        except Screen.XError:
            return None
        return self.x.image(self.window, 0, 0, width, height)

    def settled(self, width, height, places=None):
        """Two readings in a row with the same pixels: whatever the program drew has reached the
        screen (Wine puts a window's drawing on the X server in pieces, a moment apart). With
        `places`, only once the scene has moved from them (a tick has been drawn since). None
        when that does not come."""
        deadline = time.monotonic() + PATIENCE
        last = None
        while time.monotonic() < deadline:
            image = self.shot(width, height)
            if image is not None and (places is None or scene_places(image) != places):
                if last is not None and bytes(last.data) == bytes(image.data):
                    return image
                last = image
            time.sleep(0.05)
        return None


def check(x, window, sizes, back, attempts=8, say=print, keep=None):
    """True when, back at `back`, the window shows what a whole repaint shows. `say` gets each
    attempt's outcome; `keep(name, image)`, when given, the two readings of a failed one."""
    view = Window(x, window)
    width, height = back
    for attempt in range(1, attempts + 1):
        for size in sizes:
            view.resize(*size)
            time.sleep(1.5)
        view.resize(width, height)
        first, deadline = None, time.monotonic() + PATIENCE
        while first is None and time.monotonic() < deadline:
            time.sleep(0.05)
            first = view.shot(width, height)
        # The first tick drawn at that size shows that the program has taken it.
        drawn = None if first is None else view.settled(width, height, scene_places(first))
        if drawn is None:
            say(f"attempt {attempt}: no tick drawn at {width} x {height}")
            return False
        # Only what comes after the nudge counts as the whole repaint.
        while x.next_event(0) is not None:
            pass
        if not view.drawn_whole_at(width + 1, height) or not view.drawn_whole_at(width, height):
            say(f"attempt {attempt}: the window was not drawn whole after a 1-pixel resize")
            return False
        whole = view.settled(width, height)
        if whole is None:
            say(f"attempt {attempt}: the window could not be read after the whole repaint")
            return False
        if scene_places(drawn) != scene_places(whole):
            say(f"attempt {attempt}: a tick came between the two readings; again")
            continue
        count, box = differences(drawn, whole)
        if count == 0:
            say(f"attempt {attempt}: the frame equals a whole repaint of it")
            return True
        say(f"attempt {attempt}: {count} pixels differ from a whole repaint, within {box}")
        if keep is not None:
            keep("drawn", drawn)
            keep("whole", whole)
        return False
    say(f"a tick came between the readings in all {attempts} attempts")
    return False


def main():
    def size(text):
        width, height = text.split("x")
        return int(width), int(height)

    parser = argparse.ArgumentParser()
    parser.add_argument("window", type=int)
    parser.add_argument("--sizes", required=True, type=lambda t: [size(s) for s in t.split(",")])
    parser.add_argument("--back", required=True, type=size)
    parser.add_argument("--attempts", type=int, default=8)
    arguments = parser.parse_args()
    with Screen() as x:
        same = check(x, arguments.window, arguments.sizes, arguments.back, arguments.attempts,
                     keep=lambda name, image: image.save_ppm(f"{name}.ppm"))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
