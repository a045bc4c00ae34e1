#!/usr/bin/env python3
"""Checks that every #include "..." of src/ follows the layer order of DESIGN.md.

Usage: check-includes.py [ROOT]   (ROOT holds DESIGN.md and src/; default: this repository)

The order is read from the table under DESIGN.md's "## Layers" heading, rows of the form
| <level> | `src/<folder>/` | ..., so the document and the check cannot drift apart. A file of
src/<folder>/ (its subfolders included) may include headers of its own folder and of folders at
a lower level; folders of the same level never include each other, and nothing in src/ includes
apps/. Each offending line is printed as file:line: message; the exit status is 1 when there is
any, 2 when the table or the tree cannot be read, 0 otherwise.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
ROW = re.compile(r"\|\s*(\d+)\s*\|\s*`src/([a-z_]+)/`\s*\|")
SOURCE_SUFFIXES = {".h", ".cpp"}


def read_levels(design: pathlib.Path) -> dict:
    """The level of each src/ folder, from the rows of the "## Layers" table."""
    levels = {}
    in_section = False
    for line in design.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Layers"
            continue
        match = ROW.match(line) if in_section else None
        if match:
            levels[match.group(2)] = int(match.group(1))
    return levels


def check(root: pathlib.Path) -> int:
    design, src = root / "DESIGN.md", root / "src"
    if not design.is_file() or not src.is_dir():
        print(f"check-includes: {root} has no DESIGN.md or no src/", file=sys.stderr)
        return 2
    levels = read_levels(design)
    if not levels:
        print(f"check-includes: {design} has no layer table under \"## Layers\"", file=sys.stderr)
        return 2
    problems = []
    for folder in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if folder not in levels:
            problems.append(f"src/{folder}: folder not in the layer table of DESIGN.md")
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        layer = path.relative_to(src).parts[0]
        if layer not in levels:
            continue  # reported above
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0]
            where = f"{relative}:{number}:"
            if target == layer:
                continue
            if target == "apps":
                problems.append(f"{where} layer {layer} includes the applications ({match.group(1)})")
            elif target not in levels:
                problems.append(f"{where} layer {layer} includes {match.group(1)}, outside every layer")
            elif levels[target] > levels[layer]:
                problems.append(f"{where} layer {layer} includes higher layer {target}")
            elif levels[target] == levels[layer]:
                problems.append(f"{where} layer {layer} includes layer {target} of the same level")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def main() -> int:
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        print("usage: check-includes.py [ROOT]", file=sys.stderr)
        return 2
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) == 2 else pathlib.Path(__file__).resolve().parent.parent
    return check(root)


if __name__ == "__main__":
    sys.exit(main())
