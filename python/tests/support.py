"""What the module's tests share: the tools, the bundled movies, and decoding images with ffmpeg."""
import json
import os
import subprocess

import numpy as np

GLIMPLAY = os.environ.get("GLIMPLAY_CLI", "glimplay")
EXAMPLES = os.environ.get("GLIMPLAY_EXAMPLES", "")
DEMO = os.path.join(EXAMPLES, "demo.glm")


def example(name):
    return os.path.join(EXAMPLES, name + ".glm")


def run(*arguments):
    """Runs the command line; returns its standard output, failing loudly on a non-zero status."""
    done = subprocess.run([GLIMPLAY, *map(str, arguments)], capture_output=True, check=False)
    if done.returncode != 0:
        raise AssertionError(f"glimplay {' '.join(map(str, arguments))}: {done.stderr.decode()}")
    return done.stdout


def decode_rgb(path, width, height, frames=None):
    """The RGB pictures of an image, image sequence or video, decoded by ffmpeg: (n, h, w, 3)."""
    command = ["ffmpeg", "-v", "error", "-i", str(path)]
    if frames is not None:
        command += ["-frames:v", str(frames)]
    raw = subprocess.run(command + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def probe(path):
    """The first video stream as ffprobe sees it, its frames counted by decoding."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream", "-of", "json", str(path)],
                         capture_output=True, check=True).stdout
    return json.loads(out)["streams"][0]
