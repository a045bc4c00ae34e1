#!/usr/bin/env python3
"""Frames per second of Movie.render against `glimplay render`, to show what the binding costs.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_render.py [MOVIE] [--cli build/apps/glimplay]

For each size it renders the same frames through the module (in-process, into a NumPy array) and
through the command line (one process per frame, writing a PNG to /dev/null), and, for the
export path, Movie.frames against `glimplay export` into PNG files of a scratch folder.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import glimplay


def rate(count, seconds):
    return f"{count / seconds:8.1f} frames/s"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("movie", nargs="?", default=os.path.join(here, "..", "build", "examples", "demo.glm"))
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "apps", "glimplay"))
    parser.add_argument("--frames", type=int, default=20)
    arguments = parser.parse_args()
    movie = glimplay.Movie(arguments.movie)
    frames = [f % max(1, movie.frame_count) for f in range(0, arguments.frames * 3, 3)]
    for width, height in ((550, 400), (1920, 1080)):
        size = ["--width", str(width), "--height", str(height)]
        start = time.perf_counter()
        for frame in frames:
            movie.render(frame, width=width, height=height)
        module = time.perf_counter() - start
        start = time.perf_counter()
        for frame in frames:
            subprocess.run([arguments.cli, "render", arguments.movie, "--frame", str(frame), "-q",
                            "-o", "/dev/null", *size], check=True)
        cli = time.perf_counter() - start
        count = min(movie.frame_count, 60)
        start = time.perf_counter()
        for _ in movie.frames(0, count, width=width, height=height):
            pass
        frames_module = time.perf_counter() - start
        with tempfile.TemporaryDirectory() as folder:
            start = time.perf_counter()
            subprocess.run([arguments.cli, "export", arguments.movie, "--to", str(count - 1), "-q",
                            "-o", os.path.join(folder, "f%04d.png"), *size], check=True)
            export = time.perf_counter() - start
        print(f"{width}x{height}: render()  {rate(len(frames), module)}   glimplay render  {rate(len(frames), cli)}")
        print(f"{width}x{height}: frames()  {rate(count, frames_module)}   glimplay export  {rate(count, export)} (PNG files)")


if __name__ == "__main__":
    sys.exit(main())
