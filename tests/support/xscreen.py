"""The X server through one python3-xlib connection, for the checks that read windows off the
screen: pixels, sizes, places, properties, structure events and the Damage extension's reports.
The Wine end-to-end checks, the whole-frame check, the accessibility test and
bench/wine_compare.py all read the screen through it."""

import select
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import damage as xdamage


class Image:
    """A window's pixels, top-down rows of (blue, green, red, unused) bytes."""

    def __init__(self, width, height, data, stride):
        self.width, self.height, self.data, self.stride = width, height, data, stride

    def rgb(self, x, y):
        at = y * self.stride + x * 4
        b, g, r = self.data[at], self.data[at + 1], self.data[at + 2]
        return r, g, b

    def crop_bytes(self, x, y, width, height):
        """The bytes of a part, row after row."""
        return b"".join(bytes(self.data[row * self.stride + x * 4:row * self.stride + (x + width) * 4])
                        for row in range(y, y + height))

    def save_ppm(self, path):
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            row = bytearray(self.width * 3)
            for y in range(self.height):
                line = self.data[y * self.stride:y * self.stride + self.width * 4]
                row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
                out.write(row)


class Screen:
    """The X server through one python3-xlib connection: what the checks and
    bench/wine_compare.py read of windows (pixels, sizes, places, properties), the root's
    structure events (windows appearing) and the Damage extension's reports (what was drawn)."""

    XError = xerror.XError

    def __init__(self):
        self.display = xdisplay.Display()
        # Requests without a reply (a Damage object for a window that has just gone) fail
        # quietly; those with one raise.
        self.display.set_error_handler(lambda *_: None)
        screen = self.display.screen()
        self.root = screen.root
        self.screen_width, self.screen_height = screen.width_in_pixels, screen.height_in_pixels
        found = self.display.query_extension("DAMAGE")
        self._damage_event = found.first_event if found.present else None
        self._damage_version_told = False

    def close(self):
        self.display.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def window(self, window):
        return self.display.create_resource_object("window", window)

    def input_focus(self):
        """The window that has the keyboard (0 none, 1 the pointer's root)."""
        focus = self.display.get_input_focus().focus
        return getattr(focus, "id", focus)

    def active_window(self):
        """The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none."""
        value = self.property(self.root.id, "_NET_ACTIVE_WINDOW")
        return value[0] if len(value) else 0

    def geometry(self, window):
        """(width, height) of a window, border excluded."""
        found = self.window(window).get_geometry()
        return found.width, found.height

    def origin(self, window):
        """Where the window's top-left corner lies on the root window."""
        found = self.root.translate_coords(self.window(window), 0, 0)
        return found.x, found.y

    def property(self, window, name):
        """A window's property: bytes for 8-bit ones, a list of numbers for 16 and 32-bit ones;
        empty when the window has none."""
        found = self.window(window).get_full_property(self.display.intern_atom(name),
                                                      X.AnyPropertyType)
        if found is None:
            return b""
        if found.format == 8:
            return found.value.encode() if isinstance(found.value, str) else bytes(found.value)
        return list(found.value)

    def image(self, window, x=0, y=0, width=None, height=None):
        """A part of the window's pixels (all of it by default), or None when it cannot be read
        (unmapped, gone, off the screen)."""
        try:
            if width is None or height is None:
                width, height = self.geometry(window)
            found = self.window(window).get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError:
            return None
        if len(found.data) != width * height * 4:
            raise OSError(f"a window of depth {found.depth}: not 32 bits a pixel, not read here")
        return Image(width, height, found.data, width * 4)

    def select_events(self, window, mask):
        self.window(window).change_attributes(event_mask=mask)
        self.display.sync()

    def next_event(self, timeout):
        """The next event within timeout seconds, or None."""
        deadline = time.monotonic() + timeout
        while not self.display.pending_events():
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.display], [], [], left)
        return self.display.next_event()

    def watch_damage(self, window):
        """Starts Damage reports for a window; they come as DamageNotify events."""
        if self._damage_event is None:
            raise OSError("the X server has no Damage extension")
        if not self._damage_version_told:
            # The extension ignores clients that have not told it their version.
            self.display.damage_query_version()
            self._damage_version_told = True
        self.window(window).damage_create(xdamage.DamageReportRawRectangles)
        self.display.sync()

    def damage_notify(self, event):
        """For a DamageNotify event: (window, (x, y, width, height) drawn, (width, height) of
        the window); None for any other event."""
        if self._damage_event is None or (event.type & 0x7F) != self._damage_event:
            return None
        area, whole = event.area, event.drawable_geometry
        return (getattr(event.drawable, "id", event.drawable),
                (area.x, area.y, area.width, area.height), (whole.width, whole.height))
