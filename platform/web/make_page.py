#!/usr/bin/env python3
"""Writes the page from page.html.in: either beside its script and pictures (a folder a static
host serves as it is, and with --installable an app that browsers install and keep offline), or
as one file that carries them all (opened from disk, where the browser fetches nothing). Both
start with start.js, which checks, starts and tells what went wrong; the folder's page names its
program's WebAssembly with its size and SHA-256 for start.js to check."""
import argparse
import base64
import hashlib
import json
import pathlib
import shutil
import struct
import urllib.parse

# The app's colours: the title bar's (the top of the sky) and the window's before the page is drawn
# (the page's own background).
THEME_COLOUR = "#3fa9e0"
BACKGROUND_COLOUR = "#d9dde3"

HERE = pathlib.Path(__file__).resolve().parent
START = HERE / "start.js"
CLOCK_WORKER = HERE / "clock_worker.js"


def shipped(script):
    """A script of the page's as players get it: without its lines of comments, which are for
    the people who read the source (a third of start.js's bytes)."""
    lines = script.read_text(encoding="utf-8").splitlines()
    return "".join(f"{line}\n" for line in lines if not line.lstrip().startswith("//"))


def data_uri(path, kind):
    return f"data:{kind};base64," + base64.b64encode(path.read_bytes()).decode("ascii")


def arrow_image(look):
    """The button's arrow (button_look.json) as an SVG data URI, in the unit square of its side
    centred on the origin, as the desktop shells draw it."""
    number = lambda value: f"{value:g}"
    points = look["arrow"]
    path = "M" + " L".join(f"{number(x)} {number(y)}" for x, y in points) + " Z"
    red, green, blue, alpha = look["colour"]
    svg = (f"<svg xmlns='http://www.w3.org/2000/svg' viewBox='-0.5 -0.5 1 1'>"
           f"<path d='{path}' fill='rgb({red},{green},{blue})' "
           f"fill-opacity='{number(alpha / 255)}'/></svg>")
    return "data:image/svg+xml," + urllib.parse.quote(svg, safe=" '=/:,()")
def png_size(path):
    with path.open("rb") as png:
        header = png.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise SystemExit(f"{path} is not a PNG file")
    return struct.unpack(">II", header[16:24])


def make_installable(out_dir, icons_dir, name, summary):
    """The web app manifest beside the page, the icons it names, and the script that names the
    manifest and registers the service worker (which make_service_worker.py writes once the
    whole folder is there).
    Every address is relative, so that the folder works under any path."""
    icons = []
    (out_dir / "icons").mkdir(parents=True, exist_ok=True)
    for png in sorted(icons_dir.glob("web-*.png"), key=lambda p: png_size(p)[0]):
        width, height = png_size(png)
        shutil.copyfile(png, out_dir / "icons" / png.name)
        icons.append({"src": f"icons/{png.name}", "sizes": f"{width}x{height}",
                      "type": "image/png", "purpose": "any"})
    if not icons:
        raise SystemExit(f"no web-*.png icons in {icons_dir}")
    manifest = {
        "name": name, "short_name": name, "description": summary,
        "id": "./", "start_url": "./", "scope": "./", "display": "standalone",
        "theme_color": THEME_COLOUR, "background_color": BACKGROUND_COLOUR, "icons": icons,
    }
    (out_dir / "manifest.webmanifest").write_text(json.dumps(manifest, indent=2) + "\n",
                                                  encoding="utf-8")
    shutil.copyfile(pathlib.Path(__file__).with_name("offline.js"), out_dir / "offline.js")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--template", type=pathlib.Path, required=True)
    parser.add_argument("--script", type=pathlib.Path, required=True)
    parser.add_argument("--pictures", type=pathlib.Path, required=True)
    parser.add_argument("--icon", type=pathlib.Path, required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--look", type=pathlib.Path, required=True,
                        help="the button's look (platform/button_look.json)")
    parser.add_argument("--out", type=pathlib.Path, required=True)
    parser.add_argument("--single-file", action="store_true")
    parser.add_argument("--before-script", default="", help="a script's text to run first")
    parser.add_argument("--installable", type=pathlib.Path, metavar="ICONS_DIR",
                        help="make the folder an app, with the web-*.png icons of ICONS_DIR")
    parser.add_argument("--name", default="skyhop", help="the app's name")
    args = parser.parse_args()

    page = args.template.read_text(encoding="utf-8")
    look = json.loads(args.look.read_text(encoding="utf-8"))
    page = (page.replace("@SKYHOP_ARROW_IMAGE@", arrow_image(look))
            .replace("@SKYHOP_ARROW_SIDE@", f"{look['side']:g}"))
    before = f"<script>{args.before_script}</script>\n" if args.before_script else ""
    preloads = []
    head_scripts = ""
    if args.single_file:
        table = ",\n".join(
            f'"{png.stem}": "{data_uri(png, "image/png")}"'
            for png in sorted(args.pictures.glob("*.png")))
        clock = json.dumps(shipped(CLOCK_WORKER))
        # Inside <script>, the only thing that could end the element early.
        inline = lambda text: text.replace("</script", "<\\/script")
        scripts = (f"{before}<script>\n{inline(shipped(START))}</script>\n"
                   f"<script>globalThis.skyhopEmbedded = {{\n{table}\n}};\n"
                   f"globalThis.skyhopClockWorker = {inline(clock)};</script>\n"
                   f"<script>\n{inline(args.script.read_text(encoding='utf-8'))}\n</script>")
        icon = data_uri(args.icon, "image/png")
    else:
        out_dir = args.out.parent
        pictures = out_dir / "pictures"
        pictures.mkdir(parents=True, exist_ok=True)
        for png in args.pictures.glob("*.png"):
            shutil.copyfile(png, pictures / png.name)
        shutil.copyfile(args.icon, out_dir / "icon.png")
        for script in (START, CLOCK_WORKER):
            (out_dir / script.name).write_text(shipped(script), encoding="utf-8")
        icon = "icon.png"
        wasm = args.script.with_suffix(".wasm")
        program = wasm.read_bytes()
        # Everything the first frame needs is asked for as soon as the page's head is read: the
        # scripts, the program's WebAssembly (which start.js then compiles) and the pictures at
        # the scale the display wants (as page.js chooses it: the finer set above a
        # devicePixelRatio of 1), which page.js fetches to decode them away from the page's
        # thread.
        preloads = [f'<link rel="preload" href="{START.name}" as="script">',
                    f'<link rel="preload" href="{args.script.name}" as="script">',
                    f'<link rel="preload" href="{wasm.name}" as="fetch" crossorigin>']
        for png in sorted(args.pictures.glob("*.png")):
            finer = png.stem.endswith("@2x")
            media = "(min-resolution: 1.01dppx)" if finer else "(max-resolution: 1dppx)"
            preloads.append(f'<link rel="preload" href="pictures/{png.name}" as="fetch" '
                            f'crossorigin media="{media}">')
        # The scripts run from the head: they start the program's compiling and the pictures'
        # decoding while the body is read and laid out (page.js takes the area once it is there).
        head_scripts = (f'{before}<script src="{START.name}" data-wasm="{wasm.name}" '
                        f'data-wasm-size="{len(program)}" '
                        f'data-wasm-sha256="{hashlib.sha256(program).hexdigest()}"></script>\n'
                        f'<script src="{args.script.name}"></script>')
        scripts = ""
        if args.installable:
            make_installable(out_dir, args.installable, args.name, args.summary)
            scripts = '<script src="offline.js" async></script>'
    page = (page.replace("@SKYHOP_SCRIPTS@\n", f"{scripts}\n" if scripts else "")
            .replace("@SKYHOP_HEAD_SCRIPTS@\n", f"{head_scripts}\n" if head_scripts else "")
            .replace("@SKYHOP_ICON@", icon)
            .replace("@SKYHOP_PRELOADS@\n", "".join(f"{link}\n" for link in preloads))
            .replace("@SKYHOP_SUMMARY@", args.summary).replace("@SKYHOP_THEME@", THEME_COLOUR))
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
