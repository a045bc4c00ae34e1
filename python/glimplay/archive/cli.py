"""The command line of glimplay-archive: a run over sources, and queries of an index."""
from __future__ import annotations

import argparse
import json
import os
import re
import sqlite3
import sys
from typing import Optional

from .. import __version__
from .index import SUMMARY, index_path, open_read_only
from .movie_job import VIDEO_KINDS, Plan

PROGRAM = "glimplay-archive"

RUN_HELP = """\
Describes, renders and indexes every movie of the sources on Dask: for each movie its info as
JSON, a poster PNG (by default the first frame with something drawn), a contact sheet of frames
and, with --video, a video, in DIR/movies/<xx>/<sha256>/; and its rows in the SQLite index
DIR/index.sqlite. A source is a folder (walked for --pattern), a file listing paths or http(s)
locations one a line, an http(s) location, or a movie. Movies are known by the SHA-256 of their
bytes: the same bytes under two names are rendered once, and a second run skips what is done
(--force redoes it).

By default the work runs on a local Dask cluster of one worker process per core; --scheduler
joins an existing cluster instead (DIR and the sources must then be paths every worker sees).

  glimplay-archive query DIR "SQL"     runs a query on the index, read-only
  glimplay-archive query DIR --summary counts by status, version, frame rate, size and damage
"""


def _size(text: str) -> int:
    match = re.fullmatch(r"\s*(\d+(?:\.\d+)?)\s*([kmgt]?)i?b?\s*", text.lower())
    if not match:
        raise argparse.ArgumentTypeError(f"'{text}' is not a size such as 2G or 512M")
    scale = {"": 1, "k": 1 << 10, "m": 1 << 20, "g": 1 << 30, "t": 1 << 40}[match.group(2)]
    size = int(float(match.group(1)) * scale)
    if size < 64 << 20:
        raise argparse.ArgumentTypeError("the memory limit must be at least 64M")
    return size


def _positive(kind):
    def parse(text: str):
        try:
            value = kind(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"'{text}' is not a number") from None
        if value <= 0:
            raise argparse.ArgumentTypeError(f"'{text}' must be more than 0")
        return value
    return parse


def _not_negative(text: str) -> int:
    if not text.isdigit():
        raise argparse.ArgumentTypeError(f"'{text}' must be a frame number, 0 or more")
    return int(text)


def _version() -> str:
    return f"{PROGRAM} {__version__}"


def run_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=PROGRAM, description=RUN_HELP,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sources", nargs="+", metavar="SOURCE", help="folders, lists, locations or movies")
    parser.add_argument("--out", "-o", required=True, metavar="DIR", help="the archive folder (created)")
    parser.add_argument("--video", choices=VIDEO_KINDS, help="also make a video of every movie")
    parser.add_argument("--poster-frame", type=_not_negative, metavar="N",
                        help="the poster's frame (default: the first with something drawn)")
    parser.add_argument("--sheet-frames", type=_positive(int), default=12, metavar="N",
                        help="frames on a contact sheet, spread over the movie (default 12)")
    parser.add_argument("--thumb-size", type=_positive(int), default=160, metavar="PIXELS",
                        help="the longer side of a sheet's pictures (default 160)")
    parser.add_argument("--pattern", default="*.glm", metavar="GLOB",
                        help="the files taken from folders, any case (default *.glm)")
    parser.add_argument("--workers", type=_positive(int), default=0, metavar="N",
                        help="local worker processes (default: one per core)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="join this Dask scheduler (tcp://host:8786) instead of starting a local cluster")
    parser.add_argument("--time-limit", type=_positive(float), default=300.0, metavar="SECONDS",
                        help="per movie; a movie over it is recorded as failed (default 300)")
    parser.add_argument("--memory-limit", type=_size, default=2 << 30, metavar="SIZE",
                        help="per worker; a movie that takes more is recorded as failed (default 2G)")
    parser.add_argument("--fetch-timeout", type=_positive(float), default=60.0, metavar="SECONDS",
                        help="for http(s) sources (default 60)")
    parser.add_argument("--force", action="store_true", help="redo movies that are already done")
    parser.add_argument("--quiet", "-q", action="store_true", help="no progress and no summary line")
    parser.add_argument("--verbose", action="store_true", help="show Dask's own log messages")
    parser.add_argument("--version", action="version", version=_version())
    return parser


def query_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog=f"{PROGRAM} query",
                                     description="Runs SQL on an archive's index, opened read-only.")
    parser.add_argument("dir", metavar="DIR", help="the archive folder")
    parser.add_argument("sql", nargs="?", metavar="SQL", help="one statement")
    parser.add_argument("--summary", action="store_true",
                        help="the ready queries: counts by status, version, frame rate, size and damage")
    parser.add_argument("--json", action="store_true", help="rows as JSON objects, one a line")
    return parser


def _print_rows(cursor: sqlite3.Cursor, as_json: bool) -> None:
    names = [column[0] for column in cursor.description or []]
    if not as_json:
        print("\t".join(names))
    for row in cursor:
        if as_json:
            print(json.dumps(dict(zip(names, row))))
        else:
            print("\t".join("" if value is None else str(value) for value in row))


def run_query(argv: list[str]) -> int:
    parser = query_parser()
    arguments = parser.parse_args(argv)
    if bool(arguments.sql) == arguments.summary:
        parser.error("give either SQL or --summary")
    try:
        database = open_read_only(arguments.dir)
        try:
            if arguments.summary:
                for title, statement in SUMMARY:
                    if not arguments.json:
                        print(f"# {title}")
                    _print_rows(database.execute(statement), arguments.json)
                    if not arguments.json:
                        print()
            else:
                _print_rows(database.execute(arguments.sql), arguments.json)
        finally:
            database.close()
    except FileNotFoundError as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 1
    except (OSError, sqlite3.Error) as error:
        print(f"{PROGRAM}: {index_path(arguments.dir)}: {error}", file=sys.stderr)
        return 1
    except BrokenPipeError:
        return 1
    return 0


def run_sources(argv: list[str]) -> int:
    from .runner import RunOptions, run_archive
    from .sources import collect_sources
    arguments = run_parser().parse_args(argv)
    out = os.path.abspath(arguments.out)
    sources, problems = collect_sources(arguments.sources, arguments.pattern)
    for problem in problems:
        print(f"{PROGRAM}: {problem}", file=sys.stderr)
    if not sources:
        print(f"{PROGRAM}: the sources hold no movie to archive", file=sys.stderr)
        return 1
    plan = Plan(out=out, video=arguments.video, poster_frame=arguments.poster_frame,
                sheet_frames=arguments.sheet_frames, thumb_size=arguments.thumb_size,
                time_limit=arguments.time_limit, memory_limit=arguments.memory_limit)
    options = RunOptions(sources=sources, plan=plan, arguments=argv, scheduler=arguments.scheduler,
                         workers=arguments.workers, force=arguments.force, quiet=arguments.quiet,
                         verbose=arguments.verbose, fetch_timeout=arguments.fetch_timeout)
    totals = run_archive(options)
    if not arguments.quiet:
        statuses = ", ".join(f"{count} {status}" for status, count in sorted(totals.statuses.items()))
        print(f"{PROGRAM}: {len(sources)} sources: {totals.processed + totals.statuses.get('failed', 0)} movies "
              f"worked on ({statuses or 'none'}), {totals.duplicates} duplicates, {totals.skipped} already done, "
              f"{totals.failed} failed; index {index_path(out)}", file=sys.stderr)
    return 0


def main(argv: Optional[list[str]] = None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    try:
        if argv and argv[0] == "query":
            return run_query(argv[1:])
        return run_sources(argv)
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted; what is in the index is kept, and a new run goes on from there",
              file=sys.stderr)
        return 130
