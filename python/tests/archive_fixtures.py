"""Archives for the archive program's tests and benchmark: random movies compiled by glmc, and
the damaged files and duplicates an old collection holds."""
import json
import os
import random
import shutil
import subprocess
import zipfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from glimplay.archive.contact_sheet import png_bytes

GLMC = os.environ.get("GLMC", "glmc")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def _colour(rng):
    return "#%06X" % rng.randrange(1 << 24)


def _shape(rng, width, height):
    x, y = rng.randrange(width // 2), rng.randrange(height // 2)
    w, h = rng.randrange(8, width // 2), rng.randrange(8, height // 2)
    kind = rng.randrange(3)
    if kind == 0:
        path = f"M{x} {y} H{x + w} V{y + h} H{x} Z"
    elif kind == 1:
        path = f"M{x} {y + h} Q{x + w // 2} {y - h} {x + w} {y + h} Z"
    else:
        path = f"M{x} {y} A{w // 2 + 1} {h // 2 + 1} 0 1 1 {x + 1} {y} Z"
    shape = {"type": "shape", "path": path, "fill": _colour(rng)}
    if rng.random() < 0.3:
        shape["fill"] = {"type": "linear", "from": [x, y], "to": [x + w, y + h],
                         "stops": [[0, _colour(rng)], [1, _colour(rng)]]}
    if rng.random() < 0.5:
        shape["line"] = {"color": _colour(rng), "width": rng.randrange(1, 5)}
    return shape


def movie_source(rng, folder, name):
    """A glmc source of random shapes, perhaps a text, a bitmap and a button, over a few frames;
    some movies begin with an empty frame, so their poster is a later one."""
    width, height = rng.choice([(160, 120), (200, 150), (240, 180), (120, 160)])
    library, place = {}, []
    for i in range(rng.randrange(1, 6)):
        library[f"s{i}"] = _shape(rng, width, height)
        place.append({"character": f"s{i}", "depth": i + 1})
    if rng.random() < 0.3:
        library["font"] = {"type": "font", "file": FONT}
        library["words"] = {"type": "text", "runs": [{"text": f"Movie {name}", "font": "font", "size": 14,
                                                       "color": _colour(rng), "x": 4, "y": 20}]}
        place.append({"character": "words", "depth": 50})
    if rng.random() < 0.2:
        picture = bytes(rng.randrange(256) for _ in range(8 * 8 * 3))
        image = os.path.join(folder, f"{name}.png")
        with open(image, "wb") as f:
            f.write(png_bytes(np.frombuffer(picture, np.uint8).reshape(8, 8, 3)))
        library["photo"] = {"type": "bitmap", "file": os.path.basename(image)}
        library["frame"] = {"type": "shape", "path": "M0 0 H40 V40 H0 Z",
                            "fill": {"type": "bitmap", "bitmap": "photo"}}
        place.append({"character": "frame", "depth": 60, "translate": [10, 10]})
    if rng.random() < 0.2:
        library["pad"] = {"type": "shape", "path": "M0 0 H30 V16 H0 Z", "fill": _colour(rng)}
        library["button"] = {"type": "button", "records": [{"character": "pad", "states": ["up", "over", "down", "hit"]}],
                             "actions": ["nextFrame"]}
        place.append({"character": "button", "depth": 70, "translate": [width - 40, height - 20]})
    timeline = [{}] if rng.random() < 0.25 else []
    timeline.append({"place": place})
    for _ in range(rng.randrange(0, 4)):
        timeline.append({"move": [{"depth": 1, "translate": [rng.randrange(20), rng.randrange(20)]}]})
    return {"movie": {"width": width, "height": height, "frameRate": rng.choice([6, 12, 24]),
                      "background": _colour(rng)},
            "library": library, "timeline": timeline}


def make_movies(folder, count, seed=1, jobs=4):
    """`count` movies movie000.glm ... in `folder`, compiled by glmc `jobs` at a time."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    names = [f"movie{i:04d}" for i in range(count)]
    for name in names:
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump(movie_source(rng, folder, name), f)

    def compile_one(name):
        source = os.path.join(folder, name + ".json")
        subprocess.run([GLMC, source, "-o", os.path.join(folder, name + ".glm")], check=True,
                       capture_output=True)
        os.unlink(source)

    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(compile_one, names))
    for name in os.listdir(folder):
        if name.endswith(".png"):
            os.unlink(os.path.join(folder, name))
    return [os.path.join(folder, name + ".glm") for name in names]


def make_damaged(folder, good_movie):
    """What old collections hold besides movies: {name: path}."""
    os.makedirs(folder, exist_ok=True)
    with open(good_movie, "rb") as f:
        data = f.read()
    files = {"cut": data[:len(data) // 2], "not_a_movie": b"<html><body>moved</body></html>\n", "empty": b""}
    paths = {}
    for name, content in files.items():
        paths[name] = os.path.join(folder, name + ".glm")
        with open(paths[name], "wb") as f:
            f.write(content)
    paths["zip"] = os.path.join(folder, "zip.glm")
    with zipfile.ZipFile(paths["zip"], "w") as archive:
        archive.writestr("movie.glm", data)
    return paths


def make_duplicates(folder, movies):
    """The same bytes under other names: {copy: original}."""
    os.makedirs(folder, exist_ok=True)
    copies = {}
    for movie in movies:
        copy = os.path.join(folder, "copy of " + os.path.basename(movie))
        shutil.copyfile(movie, copy)
        copies[copy] = movie
    return copies


def make_limit_breakers(folder):
    """Movies that break a run's limits, and a small one that does not: {name: path}.
    huge: a 12000 x 12000 pixel frame (a 550 MiB picture); long: 3000 frames of 1000 x 1000."""
    os.makedirs(folder, exist_ok=True)
    dot = {"dot": {"type": "shape", "path": "M0 0 H300 V300 H0 Z", "fill": "#3060C0"}}
    sources = {
        "huge": {"movie": {"width": 12000, "height": 12000, "frameRate": 12, "background": "#204060"},
                 "library": dot, "timeline": [{"place": [{"character": "dot", "depth": 1}]}]},
        "long": {"movie": {"width": 1000, "height": 1000, "frameRate": 24, "background": "#F0F0F0"},
                 "library": dot, "timeline": [{"place": [{"character": "dot", "depth": 1, "keyframes": [
                     {"frame": 0, "translate": [0, 0]}, {"frame": 3000, "translate": [700, 700], "rotate": 3600}]}]}]},
        "small": {"movie": {"width": 40, "height": 30, "frameRate": 12, "background": "#FFFFFF"},
                  "library": dot, "timeline": [{"place": [{"character": "dot", "depth": 1, "scale": 0.05}]}]},
    }
    paths = {}
    for name, source in sources.items():
        paths[name] = os.path.join(folder, name + ".glm")
        subprocess.run([GLMC, "-", "-o", paths[name]], input=json.dumps(source).encode(), check=True,
                       capture_output=True)
    return paths
