#!/usr/bin/env python3
"""Writes the page from page.html.in: either beside its script and pictures (a folder a static
host serves as it is), or as one file that carries them all (opened from disk, where the browser
fetches nothing)."""
import argparse
import base64
import pathlib
import shutil


def data_uri(path, kind):
    return f"data:{kind};base64," + base64.b64encode(path.read_bytes()).decode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--template", type=pathlib.Path, required=True)
    parser.add_argument("--script", type=pathlib.Path, required=True)
    parser.add_argument("--pictures", type=pathlib.Path, required=True)
    parser.add_argument("--icon", type=pathlib.Path, required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    parser.add_argument("--single-file", action="store_true")
    parser.add_argument("--before-script", default="", help="a script's text to run first")
    args = parser.parse_args()

    page = args.template.read_text(encoding="utf-8")
    before = f"<script>{args.before_script}</script>\n" if args.before_script else ""
    if args.single_file:
        table = ",\n".join(
            f'"{png.stem}": "{data_uri(png, "image/png")}"'
            for png in sorted(args.pictures.glob("*.png")))
        script = args.script.read_text(encoding="utf-8")
        # Inside <script>, the only thing that could end the element early.
        script = script.replace("</script", "<\\/script")
        scripts = (f"{before}<script>globalThis.skyhopEmbedded = {{\n{table}\n}};</script>\n"
                   f"<script>\n{script}\n</script>")
        icon = data_uri(args.icon, "image/png")
    else:
        out_dir = args.out.parent
        pictures = out_dir / "pictures"
        pictures.mkdir(parents=True, exist_ok=True)
        for png in args.pictures.glob("*.png"):
            shutil.copyfile(png, pictures / png.name)
        shutil.copyfile(args.icon, out_dir / "icon.png")
        icon = "icon.png"
        scripts = f'{before}<script src="{args.script.name}"></script>'
    page = (page.replace("@SKYHOP_SCRIPTS@", scripts).replace("@SKYHOP_ICON@", icon)
            .replace("@SKYHOP_SUMMARY@", args.summary))
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
