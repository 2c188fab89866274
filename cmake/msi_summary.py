"""Makes a Windows Installer package the same on every build of the same sources: wixl writes a
fresh random package code and the build's time into the package's summary information. Here they
are overwritten in place with a package code derived from what the package holds and with a
given time (SOURCE_DATE_EPOCH's).

    msi_summary.py PACKAGE EPOCH NAMESPACE_UUID FILE...

The package code is a name-based UUID in NAMESPACE_UUID (the product code: one product, one
version) from the SHA-256 of the FILEs (everything packed, and the package's source): another
content, another package code, as Windows Installer wants of two packages that differ."""

import hashlib
import struct
import sys
import uuid

import olefile

SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
# 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
FILETIME_OF_1970 = 116444736000000000


def properties(stream):
    """{property id: (type, offset of the value in the stream)} of the first property set."""
    (section,) = struct.unpack_from("<I", stream, 28 + 16)
    _, count = struct.unpack_from("<II", stream, section)
    found = {}
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        (kind,) = struct.unpack_from("<I", stream, section + offset)
        found[pid] = (kind & 0xFFFF, section + offset + 4)
    return found


def main():
    package, epoch, namespace, *files = sys.argv[1:]
    digest = hashlib.sha256()
    for name in files:
        with open(name, "rb") as file:
            digest.update(hashlib.sha256(file.read()).digest())
    code = "{" + str(uuid.uuid5(uuid.UUID(namespace), digest.hexdigest())).upper() + "}"
    filetime = FILETIME_OF_1970 + int(epoch) * 10_000_000

    with olefile.OleFileIO(package, write_mode=True) as ole:
        stream = bytearray(ole.openstream(SUMMARY).read())
        found = properties(stream)
        kind, at = found[PID_REVNUMBER]
        (size,) = struct.unpack_from("<I", stream, at)
        if kind != VT_LPSTR or size != len(code) + 1:
            sys.exit(f"msi_summary.py: the package code of {package} is no UUID string")
        stream[at + 4:at + 4 + len(code)] = code.encode("ascii")
        for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
            kind, at = found[pid]
            if kind != VT_FILETIME:
                sys.exit(f"msi_summary.py: property {pid} of {package} is no time")
            struct.pack_into("<Q", stream, at, filetime)
        ole.write_stream(SUMMARY, bytes(stream))


if __name__ == "__main__":
    main()
