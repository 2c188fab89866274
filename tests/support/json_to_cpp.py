#!/usr/bin/env python3
"""Writes a JSON file of the tests' as a C++ header, so that the C++ suites read the same file as
the browser and Python ones.

  --constants: a flat object of whole numbers and lists of them, each written as an inline
    constexpr int or std::array<int, N> in namespace NAMESPACE (members starting with "_" are
    comments, and are left out).
  --rows: an object whose members are lists of rows, each list written as a macro
    NAMESPACE_<MEMBER> holding a braced list of designated initialisers, one per row, for the
    hand-written struct that declares the fields in the same order (the compiler then refuses a
    row whose fields are out of order or unknown).
"""
import argparse
import json
import sys


def literal(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, list):
        return "{" + ", ".join(literal(item) for item in value) + "}"
    if isinstance(value, dict):
        fields = [f".{key} = {literal(item)}" for key, item in value.items()
                  if not key.startswith("_")]
        return "{" + ", ".join(fields) + "}"
    raise SystemExit(f"cannot write {value!r} as C++")


def constants(data, namespace):
    lines = ["#include <array>", "", f"namespace {namespace} {{", ""]
    for name, value in data.items():
        if name.startswith("_"):
            continue
        if isinstance(value, int) and not isinstance(value, bool):
            lines.append(f"inline constexpr int {name} = {value};")
        elif isinstance(value, list) and all(isinstance(v, int) for v in value):
            lines.append(f"inline constexpr std::array<int, {len(value)}> {name} = "
                         f"{{{', '.join(map(str, value))}}};")
        else:
            raise SystemExit(f"{name}: only whole numbers and lists of them")
    lines += ["", f"}}  // namespace {namespace}"]
    return lines


def rows(data, namespace):
    lines = []
    for name, table in data.items():
        if name.startswith("_"):
            continue
        if not isinstance(table, list):
            raise SystemExit(f"{name}: a list of rows expected")
        lines.append(f"#define {namespace.upper()}_{name.upper()} \\")
        body = [f"  {literal(row)}" for row in table]
        lines.append("  {" + (", \\\n".join(body)).lstrip() + "}")
        lines.append("")
    return lines


def main():
    parser = argparse.ArgumentParser()
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--constants", action="store_true")
    kind.add_argument("--rows", action="store_true")
    parser.add_argument("--namespace", required=True)
    parser.add_argument("source")
    parser.add_argument("out")
    options = parser.parse_args()
    with open(options.source, encoding="utf-8") as source:
        data = json.load(source)
    body = (constants if options.constants else rows)(data, options.namespace)
    header = ["#pragma once", f"// Written by json_to_cpp.py from {options.source.split('/')[-1]}:"
              " change that file, not this one.", ""] + body
    with open(options.out, "w", encoding="utf-8") as out:
        out.write("\n".join(header) + "\n")


if __name__ == "__main__":
    sys.exit(main())
