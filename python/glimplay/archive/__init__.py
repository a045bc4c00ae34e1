"""glimplay-archive: whole collections of movies described, rendered and indexed on Dask.

    glimplay-archive SOURCE... --out DIR [--video mp4|webm|gif] [--scheduler ADDRESS]
    glimplay-archive query DIR "SELECT ..."       glimplay-archive query DIR --summary

Each movie gets its info as JSON, a poster PNG, a contact sheet and optionally a video, in
DIR/movies/<first two hex digits>/<SHA-256>/, and its rows in the SQLite index DIR/index.sqlite.
The parts: sources (what to read), movie_job (the work of one movie, on a worker), index (the
database and its one writer), runner (the Dask run), progress (the terminal line), cli.
"""

from .cli import main  # noqa: F401

__all__ = ["main"]
