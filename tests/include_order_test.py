#!/usr/bin/env python3
"""The include-order check on the tree, and on a copy with planted includes that it must refuse.

Usage: include_order_test.py SOURCE_DIR. Passes only when the real tree passes and the copy
fails, naming each planted line: an upward include (base including display) and one between two
layers of the same level (render including movie).
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile


def run_check(script: pathlib.Path, root: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(script), str(root)], capture_output=True, text=True)


def plant(path: pathlib.Path, include: str) -> int:
    """Appends `#include "<include>"` to the file; returns its line number."""
    text = path.read_text(encoding="utf-8")
    if not text.endswith("\n"):
        text += "\n"
    path.write_text(text + f'#include "{include}"\n', encoding="utf-8")
    return text.count("\n") + 1


def main() -> int:
    source = pathlib.Path(sys.argv[1])
    script = source / "scripts" / "check-includes.py"
    real = run_check(script, source)
    if real.returncode != 0:
        print(f"the tree fails the include order (status {real.returncode}):\n{real.stdout}{real.stderr}")
        return 1
    with tempfile.TemporaryDirectory() as temporary:
        copy = pathlib.Path(temporary)
        shutil.copy(source / "DESIGN.md", copy / "DESIGN.md")
        shutil.copytree(source / "src", copy / "src")
        upward = plant(copy / "src/base/geometry.cpp", "display/display_list.h")
        sideways = plant(copy / "src/render/fill.cpp", "movie/movie_stream.h")
        planted = run_check(script, copy)
        expected = [f"src/base/geometry.cpp:{upward}: layer base includes higher layer display",
                    f"src/render/fill.cpp:{sideways}: layer render includes layer movie of the same level"]
        found = planted.stdout.splitlines()
        if planted.returncode != 1 or sorted(found) != sorted(expected):
            print(f"the planted includes were not refused as expected (status {planted.returncode}):")
            print(planted.stdout + planted.stderr)
            print("expected exactly:\n" + "\n".join(expected))
            return 1
    print("include order holds; planted includes refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
