#!/usr/bin/env python3
"""Writes the served folder's service worker (sw.js) from service_worker.js.in: every other file
of the folder, each with the digest of its bytes, and a version made from the program's version
and those digests, so that any change to any file is a new version that browsers install."""
import argparse
import base64
import hashlib
import json
import pathlib

WORKER = "sw.js"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--template", type=pathlib.Path, required=True)
    parser.add_argument("--folder", type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True, help="the program's version")
    args = parser.parse_args()

    files = []
    for path in sorted(args.folder.rglob("*")):
        name = path.relative_to(args.folder).as_posix()
        if not path.is_file() or name == WORKER:
            continue
        digest = base64.b64encode(hashlib.sha256(path.read_bytes()).digest()).decode("ascii")
        files.append([name, f"sha256-{digest}"])
    build = hashlib.sha256(json.dumps(files).encode("utf-8")).hexdigest()[:16]
    worker = (args.template.read_text(encoding="utf-8")
              .replace("@SKYHOP_VERSION@", f"{args.version} {build}")
              .replace("@SKYHOP_FILES@", "[\n" + ",\n".join(f"  {json.dumps(f)}" for f in files) + ",\n]"))
    out = args.folder / WORKER
    # Written only when it changes: an unchanged build leaves the file, and browsers, alone.
    if not out.exists() or out.read_text(encoding="utf-8") != worker:
        out.write_text(worker, encoding="utf-8")


if __name__ == "__main__":
    main()
