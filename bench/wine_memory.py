#!/usr/bin/env python3
"""Where a Windows program's memory goes under Wine, a moment after its window is up.

    wine_memory.py PROGRAM.exe [--prefix DIR] [--settle S] [--top N] [--dlls] [-- ARGS...]

Starts PROGRAM on an X server of its own under openbox (tests/support/with_x.sh), in the Wine
prefix DIR (booted first when it is not there yet; a new one in a temporary folder when none is
given), waits for its window "Form1", then SETTLE seconds (2, as measure.py does), and prints the
program's VmHWM, VmRSS and its anonymous and file-backed parts from /proc/PID/status, then the
resident kB of every mapping, summed by what is mapped (a DLL, a Unix library, a font, [anon],
[heap]), largest first. With --dlls, also the DLLs Wine loaded and unloaded in the program's
process (WINEDEBUG=+loaddll). Closes the program with Alt+F4.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def inside_x(args):
    env = dict(os.environ, WINEPREFIX=args.prefix,
               WINEDEBUG="+loaddll" if args.dlls else "-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    if not os.path.exists(os.path.join(args.prefix, "system.reg")):
        subprocess.run(["wineboot", "--init"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
    # A server of this run's own, on this X server: one left from another display would serve
    # the program there.
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    trace = tempfile.TemporaryFile()
    program = subprocess.Popen(["wine", args.program, *args.arguments], env=env,
                               cwd=os.path.dirname(args.program), stdout=subprocess.DEVNULL,
                               stderr=trace)
    started = time.monotonic()
    window = None
    while window is None and time.monotonic() - started < 60 and program.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Form1$"],
                               env=env, capture_output=True, text=True).stdout.split()
        window = found[0] if found else None
        time.sleep(0.02)
    if window is None:
        sys.exit("wine_memory.py: no window Form1 within 60 s")
    print(f"window after {(time.monotonic() - started) * 1000:.0f} ms")
    time.sleep(args.settle)
    name = os.path.basename(args.program).lower()
    pid = None
    for entry in os.listdir("/proc"):
        try:
            argv0 = open(f"/proc/{entry}/cmdline", "rb").read().split(b"\0")[0]
            environment = open(f"/proc/{entry}/environ", "rb").read().split(b"\0")
        except (OSError, IndexError):
            continue
        if (argv0.decode(errors="replace").lower().endswith(name) and
                f"WINEPREFIX={args.prefix}".encode() in environment):
            pid = int(entry)
    status = dict(line.split(":", 1) for line in open(f"/proc/{pid}/status"))
    for key in ("VmHWM", "VmRSS", "RssAnon", "RssFile", "RssShmem"):
        print(f"{key:9} {status[key].strip()}")
    resident = collections.Counter()
    mapping = None
    for line in open(f"/proc/{pid}/smaps"):
        head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if head:
            mapping = head.group(1) or "[anon]"
        elif line.startswith("Rss:"):
            resident[mapping] += int(line.split()[1])
    for mapped, kb in resident.most_common(args.top):
        print(f"{kb:8d} kB  {mapped}")
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"], env=env)
    try:
        program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    if args.dlls:
        trace.seek(0)
        lines = trace.read().decode(errors="replace").splitlines()
        ours = [l for l in lines if "loaddll" in l and name in l.lower()]
        thread = ours[0].split(":")[0] if ours else None
        print("DLLs:", " ".join(
            ("-" if "Unloaded" in l else "") + re.sub(r'.*\\\\([^\\"]+)".*', r"\1", l)
            for l in lines if thread and l.startswith(thread + ":") and "loaddll" in l))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("arguments", nargs="*")
    parser.add_argument("--prefix")
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--top", type=int, default=30)
    parser.add_argument("--dlls", action="store_true")
    parser.add_argument("--inside-x", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    if args.inside_x:
        inside_x(args)
        return
    made = None
    if not args.prefix:
        made = tempfile.mkdtemp(prefix="wine-memory-")
        args.prefix = os.path.join(made, "prefix")
    command = [os.path.join(ROOT, "tests", "support", "with_x.sh"), "--wm", "--",
               sys.executable, os.path.abspath(__file__), "--inside-x", "--prefix",
               os.path.abspath(args.prefix), "--settle", str(args.settle), "--top", str(args.top),
               *(["--dlls"] if args.dlls else []), args.program, "--", *args.arguments]
    try:
        sys.exit(subprocess.run(command).returncode)
    finally:
        if made:
            shutil.rmtree(made, ignore_errors=True)


if __name__ == "__main__":
    main()
