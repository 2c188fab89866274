"""A few requests of the X11 protocol, spoken directly over the server's local socket.

The Wine checks read the game's window many times a second; a tool process per screenshot
(ImageMagick's import) costs a tenth of a second each, which is most of the time between two
ticks. Only what the checks and bench/wine_compare.py use is here: window contents (GetImage),
sizes and places (GetGeometry, TranslateCoordinates), properties, the root's structure events
(windows appearing) and the Damage extension (what was drawn, and when).
Python's standard library only. Xvfb as with_x.sh starts it takes local clients without a cookie.
"""

import os
import re
import select
import socket
import struct
import time

# Core requests and events used here.
_CHANGE_WINDOW_ATTRIBUTES = 2
_GET_GEOMETRY = 14
_QUERY_TREE = 15
_INTERN_ATOM = 16
_GET_PROPERTY = 20
_TRANSLATE_COORDINATES = 40
_GET_INPUT_FOCUS = 43
_GET_IMAGE = 73
_QUERY_EXTENSION = 98
_CW_EVENT_MASK = 0x800
STRUCTURE_NOTIFY = 1 << 17
SUBSTRUCTURE_NOTIFY = 1 << 19
CREATE_NOTIFY = 16
DESTROY_NOTIFY = 17
MAP_NOTIFY = 19
CONFIGURE_NOTIFY = 22
# Damage's report levels.
DAMAGE_RAW_RECTANGLES = 0
DAMAGE_BOUNDING_BOX = 2


class XError(Exception):
    """The server refused a request (BadMatch for an unmapped window, BadWindow for a gone one)."""

    def __init__(self, code, request):
        super().__init__(f"X error {code} for request {request}")
        self.code = code


class Image:
    """A window's pixels, top-down rows of (blue, green, red, unused) bytes."""

    def __init__(self, width, height, data, stride):
        self.width, self.height, self.data, self.stride = width, height, data, stride

    def rgb(self, x, y):
        at = y * self.stride + x * 4
        b, g, r = self.data[at], self.data[at + 1], self.data[at + 2]
        return r, g, b

    def crop_bytes(self, x, y, width, height):
        """The bytes of a rectangle, for comparing two shots of the same part."""
        return b"".join(
            bytes(self.data[(y + row) * self.stride + x * 4:(y + row) * self.stride + (x + width) * 4])
            for row in range(height))

    def save_ppm(self, path):
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            row = bytearray(self.width * 3)
            for y in range(self.height):
                line = self.data[y * self.stride:y * self.stride + self.width * 4]
                row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
                out.write(row)


class Connection:
    def __init__(self, display=None):
        display = display or os.environ["DISPLAY"]
        match = re.fullmatch(r"(?:unix)?:(\d+)(?:\.\d+)?", display)
        if not match:
            raise ValueError(f"not a local display: {display}")
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.connect(f"/tmp/.X11-unix/X{match.group(1)}")
        self._buffer = b""
        self._sequence = 0
        self.events = []  # events that came while a reply was awaited, oldest first
        self._sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        if head[0] != 1:
            reason = self._read(struct.unpack_from("<H", head, 6)[0] * 4)[: head[1]]
            raise OSError(f"the X server refused the connection: {reason.decode(errors='replace')}")
        setup = self._read(struct.unpack_from("<H", head, 6)[0] * 4)
        self._id_base, self._id_mask = struct.unpack_from("<II", setup, 4)
        vendor_length, = struct.unpack_from("<H", setup, 16)
        screens, formats = setup[20], setup[21]
        if setup[22] != 0:
            raise OSError("the X server sends images most significant byte first")
        at = 32 + (vendor_length + 3) // 4 * 4
        self._bits_per_pixel = {}
        for _ in range(formats):
            depth, bpp, pad = struct.unpack_from("<BBB", setup, at)
            self._bits_per_pixel[depth] = (bpp, pad)
            at += 8
        if screens < 1:
            raise OSError("the X server has no screen")
        self.root, = struct.unpack_from("<I", setup, at)
        self.screen_width, self.screen_height = struct.unpack_from("<HH", setup, at + 20)
        self._next_id = 0
        self._extensions = {}

    def close(self):
        self._sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    # The wire.

    def _read(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while len(self._buffer) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._sock], [], [], left)[0]:
                raise TimeoutError("the X server did not answer")
            chunk = self._sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the X server closed the connection")
            self._buffer += chunk
        data, self._buffer = self._buffer[:count], self._buffer[count:]
        return data

    def _send(self, data):
        self._sock.sendall(data)
        self._sequence = (self._sequence + 1) & 0xFFFF
        return self._sequence

    def _packet(self, timeout=30):
        """The next reply, error or event: (kind, bytes) with kind 0 error, 1 reply, else event."""
        head = self._read(32, timeout)
        if head[0] == 1:
            extra, = struct.unpack_from("<I", head, 4)
            return 1, head + self._read(extra * 4, timeout)
        return head[0], head

    def _reply(self, sequence, request):
        while True:
            kind, data = self._packet()
            if kind == 0:
                if struct.unpack_from("<H", data, 2)[0] == sequence:
                    raise XError(data[1], request)
                continue  # an error for a request that had no reply awaited
            if kind == 1:
                if struct.unpack_from("<H", data, 2)[0] == sequence:
                    return data
                continue
            self.events.append(data)

    def _new_id(self):
        self._next_id += 1
        return self._id_base | (self._next_id & self._id_mask)

    def sync(self):
        """A round trip: every request sent before has been carried out."""
        self.input_focus()

    def input_focus(self):
        """The window that has the keyboard (0 none, 1 the pointer's root)."""
        data = self._reply(self._send(struct.pack("<BxH", _GET_INPUT_FOCUS, 1)), "GetInputFocus")
        return struct.unpack_from("<I", data, 8)[0]

    def active_window(self):
        """The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none."""
        value = self.property(self.root, "_NET_ACTIVE_WINDOW")
        return struct.unpack_from("<I", value)[0] if len(value) >= 4 else 0

    # Requests.

    def geometry(self, window):
        """(width, height) of a window, border excluded."""
        data = self._reply(self._send(struct.pack("<BxHI", _GET_GEOMETRY, 2, window)),
                           "GetGeometry")
        return struct.unpack_from("<HH", data, 16)

    def origin(self, window):
        """Where the window's top-left corner lies on the root window."""
        data = self._reply(self._send(struct.pack("<BxHIIhh", _TRANSLATE_COORDINATES, 4, window,
                                                  self.root, 0, 0)), "TranslateCoordinates")
        return struct.unpack_from("<hh", data, 12)

    def children(self, window):
        data = self._reply(self._send(struct.pack("<BxHI", _QUERY_TREE, 2, window)), "QueryTree")
        count, = struct.unpack_from("<H", data, 16)
        return list(struct.unpack_from(f"<{count}I", data, 32))

    def atom(self, name):
        encoded = name.encode()
        padded = encoded + b"\0" * (-len(encoded) % 4)
        data = self._reply(self._send(struct.pack("<BBHHxx", _INTERN_ATOM, 0, 2 + len(padded) // 4,
                                                  len(encoded)) + padded), "InternAtom")
        return struct.unpack_from("<I", data, 8)[0]

    def property(self, window, name, kind=0):
        """The raw value of a window's property (b"" when it has none)."""
        data = self._reply(self._send(struct.pack("<BBHIIIII", _GET_PROPERTY, 0, 6, window,
                                                  self.atom(name), kind, 0, 1 << 16)),
                           "GetProperty")
        fmt = data[1]
        count, = struct.unpack_from("<I", data, 16)
        return data[32:32 + count * max(fmt, 8) // 8]

    def image(self, window, x=0, y=0, width=None, height=None):
        """The window's pixels, or None when it cannot be read (unmapped, gone, off the screen)."""
        if width is None or height is None:
            try:
                width, height = self.geometry(window)
            except XError:
                return None
        sequence = self._send(struct.pack("<BBHIhhHHI", _GET_IMAGE, 2, 5, window, x, y, width,
                                          height, 0xFFFFFFFF))
        try:
            data = self._reply(sequence, "GetImage")
        except XError:
            return None
        depth = data[1]
        bpp, pad = self._bits_per_pixel.get(depth, (0, 0))
        if bpp != 32:
            raise OSError(f"a window of depth {depth} at {bpp} bits per pixel: not read here")
        stride = (width * bpp + pad - 1) // pad * pad // 8
        return Image(width, height, memoryview(data)[32:], stride)

    def select_events(self, window, mask):
        self._send(struct.pack("<BxHIII", _CHANGE_WINDOW_ATTRIBUTES, 4, window, _CW_EVENT_MASK,
                               mask))
        self.sync()

    def next_event(self, timeout):
        """The next event within timeout seconds, or None."""
        if self.events:
            return self.events.pop(0)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if not self._buffer and (left <= 0 or
                                     not select.select([self._sock], [], [], max(left, 0))[0]):
                return None
            kind, data = self._packet()
            if kind > 1:
                return data

    # The Damage extension.

    def extension(self, name):
        """(major opcode, first event) of an extension, or None when the server has none."""
        if name not in self._extensions:
            encoded = name.encode()
            padded = encoded + b"\0" * (-len(encoded) % 4)
            data = self._reply(self._send(struct.pack("<BxHHxx", _QUERY_EXTENSION,
                                                      2 + len(padded) // 4, len(encoded)) + padded),
                               "QueryExtension")
            self._extensions[name] = (data[9], data[10]) if data[8] else None
        return self._extensions[name]

    def watch_damage(self, drawable, level=DAMAGE_RAW_RECTANGLES):
        """Starts Damage reports for a drawable; DamageNotify events then come on next_event."""
        found = self.extension("DAMAGE")
        if found is None:
            raise OSError("the X server has no Damage extension")
        opcode, _ = found
        # The extension ignores clients that have not told it their version.
        self._reply(self._send(struct.pack("<BBHII", opcode, 0, 3, 1, 1)), "DamageQueryVersion")
        damage = self._new_id()
        self._send(struct.pack("<BBHIIBxxx", opcode, 1, 4, damage, drawable, level))
        self.sync()
        return damage

    def damage_notify(self, event):
        """For a DamageNotify event: (drawable, (x, y, width, height) drawn, (width, height) of
        the drawable); None for any other event."""
        found = self.extension("DAMAGE")
        if found is None or (event[0] & 0x7F) != found[1]:
            return None
        drawable, = struct.unpack_from("<I", event, 4)
        area = struct.unpack_from("<hhHH", event, 16)
        size = struct.unpack_from("<HH", event, 28)
        return drawable, area, size
