"""The archive's index: an SQLite database, DIR/index.sqlite, with a table per kind of result.

    movies       one row per distinct content (SHA-256 of the bytes): status ok | damaged |
                 unreadable | failed, the error that stopped it, header facts, the poster's frame,
                 seconds spent per stage
    sources      each location read (path or http(s)), the movie it holds, its size and time of
                 change (how a later run knows it unchanged without reading it), or why it
                 could not be read
    frames       frames rendered for a movie and what for (poster, sheet)
    definitions  definition tags of a movie by kind, with their counts
    warnings     what a movie lacks or where it meets the player's limits
    errors       stages of a movie that failed, with the message
    outputs      files made for a movie: kind (info, poster, sheet, video), path relative to
                 DIR, size in bytes
    runs         each run: when, with what, and how many movies it did

Only the run's own process writes (IndexWriter: the one writer), with parameterised statements
in batched transactions; workers never open the database. WAL journaling lets `query` read while
a run writes; `query` opens the file read-only, so the user's SQL cannot change the index.
"""
from __future__ import annotations

import datetime
import json
import os
import sqlite3
import time
import urllib.parse
from typing import Iterable, Optional

INDEX_NAME = "index.sqlite"

SCHEMA = """
CREATE TABLE IF NOT EXISTS movies (
  sha256 TEXT PRIMARY KEY, bytes INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('ok', 'damaged', 'unreadable', 'failed')),
  error TEXT, version INTEGER, frame_rate REAL, frame_count INTEGER, width INTEGER, height INTEGER,
  truncated INTEGER, poster_frame INTEGER,
  read_s REAL, info_s REAL, scan_s REAL, poster_s REAL, sheet_s REAL, video_s REAL,
  processed_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sources (
  location TEXT PRIMARY KEY, sha256 TEXT REFERENCES movies (sha256), size INTEGER, mtime_ns INTEGER,
  error TEXT, seen_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS sources_by_movie ON sources (sha256);
CREATE TABLE IF NOT EXISTS frames (
  sha256 TEXT NOT NULL REFERENCES movies (sha256), frame INTEGER NOT NULL, role TEXT NOT NULL,
  PRIMARY KEY (sha256, role, frame));
CREATE TABLE IF NOT EXISTS definitions (
  sha256 TEXT NOT NULL REFERENCES movies (sha256), kind TEXT NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY (sha256, kind));
CREATE TABLE IF NOT EXISTS warnings (
  sha256 TEXT NOT NULL REFERENCES movies (sha256), message TEXT NOT NULL, PRIMARY KEY (sha256, message));
CREATE TABLE IF NOT EXISTS errors (
  sha256 TEXT NOT NULL REFERENCES movies (sha256), stage TEXT NOT NULL, message TEXT NOT NULL,
  PRIMARY KEY (sha256, stage, message));
CREATE TABLE IF NOT EXISTS outputs (
  sha256 TEXT NOT NULL REFERENCES movies (sha256), kind TEXT NOT NULL, path TEXT NOT NULL,
  bytes INTEGER NOT NULL, PRIMARY KEY (sha256, kind));
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY, started_at TEXT NOT NULL, finished_at TEXT, arguments TEXT NOT NULL,
  workers INTEGER, movies_done INTEGER, movies_failed INTEGER, skipped INTEGER);
"""

CHILD_TABLES = ("frames", "definitions", "warnings", "errors", "outputs")
STAGES = ("read", "info", "scan", "poster", "sheet", "video")


def index_path(out: str) -> str:
    return os.path.join(out, INDEX_NAME)


def _now() -> str:
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")


class IndexWriter:
    """The index's one writer. Use: open, look up what is done, record results, close.

    Changes are committed in batches (every `batch_seconds`), so a run killed at any moment
    leaves the index as of its last commit, never half a movie."""

    def __init__(self, out: str, batch_seconds: float = 1.0):
        os.makedirs(out, exist_ok=True)
        self.out = out
        self._db = sqlite3.connect(index_path(out), isolation_level=None)
        self._db.execute("PRAGMA journal_mode = WAL")
        self._db.execute("PRAGMA synchronous = NORMAL")
        self._db.execute("PRAGMA busy_timeout = 10000")
        self._db.executescript(SCHEMA)
        self._batch_seconds = batch_seconds
        self._last_commit = time.monotonic()
        self._db.execute("BEGIN")

    # --- what is done --------------------------------------------------------------------------

    def unchanged_source(self, location: str, size: Optional[int], mtime_ns: Optional[int]) -> Optional[str]:
        """The movie a source held at the last run when it is unchanged since (files: the same
        size and time of change; locations: read before), else None."""
        row = self._db.execute("SELECT sha256, size, mtime_ns FROM sources WHERE location = ?",
                               (location,)).fetchone()
        if row is None or row[0] is None:
            return None
        if size is not None and (row[1], row[2]) != (size, mtime_ns):
            return None
        return row[0]

    def movie_done(self, sha: str, wanted: Iterable[str]) -> bool:
        """Whether the movie is in the index with every wanted output present on disk at its size.
        A movie that failed, or that has no movie in it, counts as done: it has nothing to make."""
        row = self._db.execute("SELECT status FROM movies WHERE sha256 = ?", (sha,)).fetchone()
        if row is None:
            return False
        if row[0] in ("failed", "unreadable"):
            return True
        made = {kind: (path, size) for kind, path, size in
                self._db.execute("SELECT kind, path, bytes FROM outputs WHERE sha256 = ?", (sha,))}
        for kind in wanted:
            if kind not in made:
                if kind in ("poster", "sheet") and row[0] == "damaged":
                    continue  # a damaged movie may have no frame to show
                return False
            path, size = made[kind]
            try:
                if os.path.getsize(os.path.join(self.out, path)) != size:
                    return False
            except OSError:
                return False
        return True

    # --- results -------------------------------------------------------------------------------

    def record_source(self, location: str, sha: Optional[str], size: Optional[int], mtime_ns: Optional[int],
                      error: Optional[str] = None) -> None:
        self._db.execute("INSERT OR REPLACE INTO sources (location, sha256, size, mtime_ns, error, seen_at) "
                         "VALUES (?, ?, ?, ?, ?, ?)", (location, sha, size, mtime_ns, error, _now()))
        self._maybe_commit()

    def record_movie(self, result: dict, read_s: Optional[float]) -> None:
        """A worker's result (movie_job.process_movie) as rows, replacing what the movie had."""
        sha = result["sha256"]
        facts = result["facts"]
        times = result["times"]
        errors = result["errors"]
        poster = next((frame for frame, role in result["frames"] if role == "poster"), None)
        self._forget(sha)
        self._db.execute(
            "INSERT INTO movies (sha256, bytes, status, error, version, frame_rate, frame_count, width, height, "
            "truncated, poster_frame, read_s, info_s, scan_s, poster_s, sheet_s, video_s, processed_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (sha, result["bytes"], result["status"], errors[0][1] if errors else None, facts.get("version"),
             facts.get("frame_rate"), facts.get("frame_count"), facts.get("width"), facts.get("height"),
             facts.get("truncated"), poster, read_s, *(times.get(stage) for stage in STAGES[1:]), _now()))
        self._db.executemany("INSERT OR IGNORE INTO frames VALUES (?, ?, ?)",
                             [(sha, frame, role) for frame, role in result["frames"]])
        self._db.executemany("INSERT INTO definitions VALUES (?, ?, ?)", [(sha, *item) for item in result["definitions"].items()])
        self._db.executemany("INSERT OR IGNORE INTO warnings VALUES (?, ?)", [(sha, text) for text in result["warnings"]])
        self._db.executemany("INSERT OR IGNORE INTO errors VALUES (?, ?, ?)", [(sha, *item) for item in errors])
        self._db.executemany("INSERT INTO outputs VALUES (?, ?, ?, ?)", [(sha, *item) for item in result["outputs"]])
        self._maybe_commit()

    def record_failure(self, sha: str, size: int, stage: str, message: str) -> None:
        """A movie whose work did not finish: a time or memory limit, or workers it ended."""
        self._forget(sha)
        self._db.execute("INSERT INTO movies (sha256, bytes, status, error, processed_at) VALUES (?, ?, 'failed', ?, ?)",
                         (sha, size, message, _now()))
        self._db.execute("INSERT INTO errors VALUES (?, ?, ?)", (sha, stage, message))
        self._maybe_commit()

    def _forget(self, sha: str) -> None:
        for table in CHILD_TABLES:  # names from our own constant, never from input
            self._db.execute(f"DELETE FROM {table} WHERE sha256 = ?", (sha,))
        self._db.execute("DELETE FROM movies WHERE sha256 = ?", (sha,))

    def begin_run(self, arguments: list[str], workers: int) -> int:
        cursor = self._db.execute("INSERT INTO runs (started_at, arguments, workers) VALUES (?, ?, ?)",
                                  (_now(), json.dumps(arguments), workers))
        return cursor.lastrowid

    def end_run(self, run: int, done: int, failed: int, skipped: int) -> None:
        self._db.execute("UPDATE runs SET finished_at = ?, movies_done = ?, movies_failed = ?, skipped = ? "
                         "WHERE id = ?", (_now(), done, failed, skipped, run))

    def _maybe_commit(self) -> None:
        if time.monotonic() - self._last_commit >= self._batch_seconds:
            self.commit()

    def commit(self) -> None:
        self._db.execute("COMMIT")
        self._db.execute("BEGIN")
        self._last_commit = time.monotonic()

    def close(self) -> None:
        self._db.execute("COMMIT")
        self._db.close()


def open_read_only(out: str) -> sqlite3.Connection:
    """The index opened so that no statement can change it."""
    path = os.path.abspath(index_path(out))
    if not os.path.isfile(path):
        raise FileNotFoundError(f"{out}: no archive index here ({INDEX_NAME})")
    return sqlite3.connect(f"file:{urllib.parse.quote(path)}?mode=ro", uri=True)


# Ready queries of --summary: a title and the statement.
SUMMARY = [
    ("movies by status", "SELECT status, COUNT(*) AS movies FROM movies GROUP BY status ORDER BY movies DESC"),
    ("sources", "SELECT CASE WHEN error IS NULL THEN 'read' ELSE 'unreadable' END AS source, COUNT(*) AS count, "
                "COUNT(DISTINCT sha256) AS distinct_movies FROM sources GROUP BY source"),
    ("by version", "SELECT version, COUNT(*) AS movies FROM movies WHERE version IS NOT NULL "
                   "GROUP BY version ORDER BY version"),
    ("by frame rate", "SELECT frame_rate, COUNT(*) AS movies FROM movies WHERE frame_rate IS NOT NULL "
                      "GROUP BY frame_rate ORDER BY movies DESC LIMIT 10"),
    ("by size", "SELECT width || 'x' || height AS size, COUNT(*) AS movies FROM movies WHERE width IS NOT NULL "
                "GROUP BY size ORDER BY movies DESC LIMIT 10"),
    ("damage", "SELECT stage, message, COUNT(*) AS movies FROM errors GROUP BY stage, message "
               "ORDER BY movies DESC LIMIT 10"),
    ("warnings", "SELECT message, COUNT(*) AS movies FROM warnings GROUP BY message ORDER BY movies DESC LIMIT 10"),
    ("outputs", "SELECT kind, COUNT(*) AS files, SUM(bytes) AS bytes FROM outputs GROUP BY kind ORDER BY kind"),
]
