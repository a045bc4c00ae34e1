"""The work of one movie, run on a Dask worker: identify its bytes, then describe and render it.

Workers write only files: the movie's folder DIR/movies/<sha[:2]>/<sha>/ (info.json, poster.png,
sheet.png, video.<ext>, each written under a temporary name and renamed) and, just before a
watchdog ends a worker, a last-words note DIR/.notes/<sha>.json. Everything for the index goes back
to the run as the task's result; only the run writes the database.

The limits: a watchdog thread beside the task reads the worker's resident memory and the time
every 50 ms. Past the time limit or the memory limit it writes the note and ends the worker
process: native rendering cannot be interrupted, and an ended worker is what Dask knows how to
recover from (the nanny starts a new one; the scheduler gives the movie another try, then marks
it failed). The run reads the note to say why.
"""
from __future__ import annotations

import hashlib
import json
import os
import threading
import time
import warnings
from dataclasses import dataclass, field
from typing import Optional

import numpy as np

from .contact_sheet import png_bytes, tile, write_atomically
from .sources import Fetched

VIDEO_KINDS = ("mp4", "webm", "gif")
NOTE_FOLDER = ".notes"
EXIT_AT_LIMIT = 70


@dataclass(frozen=True)
class Plan:
    """What to make of every movie of a run."""
    out: str                            # the archive folder DIR (seen by every worker)
    video: Optional[str] = None         # "mp4", "webm", "gif" or None
    poster_frame: Optional[int] = None  # None: the first frame with something drawn
    sheet_frames: int = 12
    thumb_size: int = 160               # the longer side of a contact sheet's cell, in pixels
    time_limit: float = 300.0           # seconds per movie
    memory_limit: int = 2 << 30         # bytes of the worker's resident memory

    def wanted_outputs(self) -> list[str]:
        return ["info", "poster", "sheet"] + (["video"] if self.video else [])


def movie_folder(sha: str) -> str:
    """The movie's output folder, relative to DIR."""
    return os.path.join("movies", sha[:2], sha)


def output_name(kind: str, plan: Plan) -> str:
    return {"info": "info.json", "poster": "poster.png", "sheet": "sheet.png"}.get(kind) or f"video.{plan.video}"


def note_path(out: str, sha: str) -> str:
    return os.path.join(out, NOTE_FOLDER, sha + ".json")


def identify(fetched: Fetched) -> dict:
    """The SHA-256 and length of a source's bytes (small: it goes back to the run)."""
    if fetched.data is None:
        return {"sha256": None, "bytes": None, "error": fetched.error, "read_s": fetched.seconds}
    started = time.perf_counter()
    sha = hashlib.sha256(fetched.data).hexdigest()
    return {"sha256": sha, "bytes": len(fetched.data), "error": None,
            "read_s": fetched.seconds + time.perf_counter() - started}


def _resident_bytes() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class Watchdog:
    """Ends this worker process when the task outlives `seconds` or the process outgrows `memory`.

    Use: `with Watchdog(note, seconds, memory): work()`. Leaving the block stops it."""

    def __init__(self, note: str, seconds: float, memory: int):
        self._note, self._seconds, self._memory = note, seconds, memory
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, name="glimplay-archive-watchdog", daemon=True)

    def __enter__(self) -> "Watchdog":
        self._started = time.monotonic()
        self._thread.start()
        return self

    def __exit__(self, *exc) -> None:
        self._stop.set()
        self._thread.join()

    def _watch(self) -> None:
        while not self._stop.wait(0.05):
            elapsed = time.monotonic() - self._started
            if elapsed > self._seconds:
                self._end("time limit", f"still running after the time limit of {self._seconds:g} s")
            resident = _resident_bytes()
            if resident > self._memory:
                self._end("memory limit", f"the worker held {resident >> 20} MiB, over the limit of "
                          f"{self._memory >> 20} MiB")

    def _end(self, reason: str, detail: str) -> None:
        try:
            os.makedirs(os.path.dirname(self._note), exist_ok=True)
            write_atomically(self._note, json.dumps({"reason": reason, "detail": detail}).encode())
        finally:
            os._exit(EXIT_AT_LIMIT)


def _message(error) -> str:
    """An error's or warning's text without the "<bytes>: " the module puts for a movie read from memory."""
    text = str(error)
    return text[len("<bytes>: "):] if text.startswith("<bytes>: ") else text


def _uniform(picture: np.ndarray) -> bool:
    return bool((picture[:, :, :3] == picture[0, 0, :3]).all())


def sheet_picks(frame_count: int, wanted: int) -> list[int]:
    """`wanted` frames spread evenly from the first to the last (all of them when fewer)."""
    if frame_count <= wanted:
        return list(range(frame_count))
    return sorted({round(i * (frame_count - 1) / (wanted - 1)) for i in range(wanted)})


def _thumb_keywords(size: tuple[int, int], longest: int) -> dict:
    width, height = size
    return {"width": min(longest, width)} if width >= height else {"height": min(longest, height)}


@dataclass
class _Result:
    sha256: str
    bytes: int
    status: str = "ok"          # ok, damaged (shown with problems) or unreadable (no movie)
    facts: dict = field(default_factory=dict)
    definitions: dict = field(default_factory=dict)
    warnings: list = field(default_factory=list)
    errors: list = field(default_factory=list)      # (stage, message)
    frames: list = field(default_factory=list)      # (frame, role)
    outputs: list = field(default_factory=list)     # (kind, path relative to DIR, bytes)
    times: dict = field(default_factory=dict)       # stage -> seconds


class _Stage:
    """Times a stage and records its failure (the movie goes on to the next stage)."""

    def __init__(self, result: _Result, name: str):
        self.result, self.name = result, name

    def __enter__(self):
        self.started = time.perf_counter()
        return self

    def __exit__(self, kind, error, trace) -> bool:
        self.result.times[self.name] = self.result.times.get(self.name, 0.0) + time.perf_counter() - self.started
        if not isinstance(error, Exception):  # none, or one that must end the task (KeyboardInterrupt)
            return False
        self.result.errors.append((self.name, _message(error)))
        return True


def _describe(movie, result: _Result, out: str, folder: str) -> None:
    info = movie.info
    width, height = movie.size
    result.facts = {"version": info.get("version"), "frame_rate": info.get("frameRate"),
                    "frame_count": info.get("frameCount"), "width": width, "height": height,
                    "truncated": int(bool(info.get("truncated")))}
    result.definitions = {tag["name"]: tag["count"] for tag in info.get("tags", {}).values()
                          if tag["name"].startswith("Define")}
    result.warnings += [_message(w) for w in movie.warnings]
    path = os.path.join(folder, "info.json")
    write_atomically(os.path.join(out, path), json.dumps(info, indent=2).encode())
    result.outputs.append(("info", path))


def _scan(movie, plan: Plan) -> tuple[Optional[int], dict]:
    """Renders small frames in order: the first with something drawn, and the sheet's pictures."""
    picks = sheet_picks(max(1, movie.frame_count), plan.sheet_frames)
    keywords = _thumb_keywords(movie.size, plan.thumb_size)
    first_drawn, pictures = None, {}
    for number, picture in enumerate(movie.frames(0, picks[-1] + 1, **keywords)):
        if first_drawn is None and not _uniform(picture):
            first_drawn = number
        if number in picks:
            pictures[number] = picture
    return first_drawn, pictures


def process_movie(fetched: Fetched, sha: str, plan: Plan) -> dict:
    """Describes and renders one movie into its folder; the index rows as a dict."""
    import glimplay
    result = _Result(sha, len(fetched.data or b""))
    folder = movie_folder(sha)
    os.makedirs(os.path.join(plan.out, folder), exist_ok=True)
    with Watchdog(note_path(plan.out, sha), plan.time_limit, plan.memory_limit), \
            warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with _Stage(result, "info"):
            movie = glimplay.Movie(fetched.data)
        if result.errors:
            result.status = "unreadable"
            return _finish(result, plan, caught)
        with _Stage(result, "info"):
            _describe(movie, result, plan.out, folder)
        first_drawn, pictures = None, {}
        with _Stage(result, "scan"):
            first_drawn, pictures = _scan(movie, plan)
        with _Stage(result, "poster"):
            wanted = plan.poster_frame if plan.poster_frame is not None else (first_drawn or 0)
            path = os.path.join(folder, "poster.png")
            result.frames.append((movie.save_png(os.path.join(plan.out, path), wanted), "poster"))
            result.outputs.append(("poster", path))
        if pictures:
            with _Stage(result, "sheet"):
                path = os.path.join(folder, "sheet.png")
                write_atomically(os.path.join(plan.out, path), png_bytes(tile(list(pictures.values()))))
                result.frames += [(number, "sheet") for number in pictures]
                result.outputs.append(("sheet", path))
        if plan.video:
            with _Stage(result, "video"):
                path = os.path.join(folder, output_name("video", plan))
                movie.export(os.path.join(plan.out, path))
                result.outputs.append(("video", path))
    return _finish(result, plan, caught)


def _finish(result: _Result, plan: Plan, caught: list) -> dict:
    for warning in caught:
        text = _message(warning.message)
        if text not in result.warnings:
            result.warnings.append(text)
    if result.status == "ok" and (result.errors or result.warnings or result.facts.get("truncated")):
        result.status = "damaged"
    result.outputs = [(kind, path, os.path.getsize(os.path.join(plan.out, path))) for kind, path in result.outputs]
    return result.__dict__
