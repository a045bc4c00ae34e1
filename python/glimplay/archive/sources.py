"""What an archive run reads: folders walked, lists of paths and locations, single movies.

A source on the command line is
  - a folder: every regular file under it whose name matches the pattern (default *.glm, any
    case), symbolic links not followed;
  - an http: or https: location: one movie;
  - a file that is a movie: its name ends in .glm or its bytes start with the signature "GMV";
  - any other file: a list, one path or http(s) location a line; blank lines and lines starting
    with # are skipped; relative paths are relative to the list's folder.
Paths are data: they are opened, never handed to a shell. Locations of other schemes are refused.
"""
from __future__ import annotations

import fnmatch
import os
import stat
import urllib.error
import urllib.parse
import urllib.request
from dataclasses import dataclass
from typing import Iterable, Optional

# The largest movie: its 8-byte file header and the engine's largest body (256 MiB).
MAX_MOVIE_BYTES = 8 + 256 * 1024 * 1024
SIGNATURE = b"GMV"
URL_SCHEMES = ("http", "https")


@dataclass(frozen=True)
class Source:
    location: str                 # an absolute path, or an http(s) location
    size: Optional[int] = None    # bytes, for files (from stat); None for locations
    mtime_ns: Optional[int] = None

    @property
    def is_url(self) -> bool:
        return is_url(self.location)


@dataclass
class Fetched:
    """A source's bytes, or why there are none."""
    data: Optional[bytes]
    error: Optional[str] = None
    seconds: float = 0.0


def is_url(text: str) -> bool:
    return urllib.parse.urlsplit(text).scheme.lower() in URL_SCHEMES


def _has_scheme(text: str) -> bool:
    scheme = urllib.parse.urlsplit(text).scheme
    return len(scheme) > 1  # a drive letter is not a scheme


def _file_source(path: str) -> Source:
    info = os.stat(path)
    return Source(os.path.abspath(path), info.st_size, info.st_mtime_ns)


def _walk(folder: str, pattern: str) -> Iterable[Source]:
    for root, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(files):
            if not fnmatch.fnmatch(name.lower(), pattern.lower()):
                continue
            path = os.path.join(root, name)
            try:
                info = os.lstat(path)
            except OSError:
                continue
            if stat.S_ISREG(info.st_mode):
                yield Source(os.path.abspath(path), info.st_size, info.st_mtime_ns)


def _looks_like_movie(path: str) -> bool:
    if path.lower().endswith(".glm"):
        return True
    with open(path, "rb") as f:
        return f.read(len(SIGNATURE)) == SIGNATURE


def _list_entries(path: str) -> Iterable[str]:
    base = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            entry = line.strip()
            if not entry or entry.startswith("#"):
                continue
            if _has_scheme(entry) and not os.path.exists(entry):
                yield entry
            else:
                yield os.path.join(base, entry)


def _entry(entry: str, problems: list[str]) -> Optional[Source]:
    """One path or location of a list: a source, or a problem."""
    if _has_scheme(entry) and not os.path.exists(entry):
        if is_url(entry):
            return Source(entry)
        problems.append(f"{entry}: only http and https locations are read")
        return None
    try:
        return _file_source(entry)
    except OSError as error:
        problems.append(f"{entry}: {error.strerror or error}")
        return None


def collect_sources(arguments: Iterable[str], pattern: str = "*.glm") -> tuple[list[Source], list[str]]:
    """Every source the arguments name, each location once, in order; and what could not be used."""
    sources: list[Source] = []
    problems: list[str] = []
    seen: set[str] = set()

    def add(source: Optional[Source]) -> None:
        if source is not None and source.location not in seen:
            seen.add(source.location)
            sources.append(source)

    for argument in arguments:
        if _has_scheme(argument) and not os.path.exists(argument):
            add(_entry(argument, problems))
        elif os.path.isdir(argument):
            for source in _walk(argument, pattern):
                add(source)
        elif os.path.isfile(argument):
            try:
                if _looks_like_movie(argument):
                    add(_file_source(argument))
                else:
                    for entry in _list_entries(argument):
                        add(_entry(entry, problems))
            except OSError as error:
                problems.append(f"{argument}: {error.strerror or error}")
        else:
            problems.append(f"{argument}: no such file or folder")
    return sources, problems


class _HttpOnlyRedirects(urllib.request.HTTPRedirectHandler):
    """Follows redirects among http and https only (never to file:, ftp: or others)."""

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        if not is_url(newurl):
            raise urllib.error.HTTPError(newurl, code, "redirect to a location other than http or https refused",
                                         headers, fp)
        return super().redirect_request(req, fp, code, msg, headers, newurl)


def _fetch_url(location: str, timeout: float, cap: int) -> bytes:
    opener = urllib.request.build_opener(_HttpOnlyRedirects())
    request = urllib.request.Request(location, headers={"User-Agent": "glimplay-archive"})
    with opener.open(request, timeout=timeout) as response:
        data = response.read(cap + 1)
    if len(data) > cap:
        raise ValueError(f"more than {cap} bytes, larger than any movie")
    return data


def read_source(source: Source, timeout: float = 60.0, cap: int = MAX_MOVIE_BYTES) -> Fetched:
    """The bytes of a source, at most `cap` of them; never raises."""
    import time
    started = time.perf_counter()
    try:
        if source.is_url:
            data = _fetch_url(source.location, timeout, cap)
        else:
            with open(source.location, "rb") as f:
                if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
                    raise ValueError("not a regular file")
                data = f.read(cap + 1)
            if len(data) > cap:
                raise ValueError(f"more than {cap} bytes, larger than any movie")
        return Fetched(data, None, time.perf_counter() - started)
    except urllib.error.HTTPError as error:
        message = f"HTTP {error.code} {error.reason}"
        error.close()
    except urllib.error.URLError as error:
        message = str(error.reason)
    except OSError as error:
        message = error.strerror or str(error)
    except ValueError as error:
        message = str(error)
    return Fetched(None, f"{source.location}: {message}", time.perf_counter() - started)
