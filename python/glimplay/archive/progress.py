"""The run's progress line on a terminal: done, failed, remaining, movies per second, time left."""
from __future__ import annotations

import sys
import time


def _clock(seconds: float) -> str:
    seconds = int(seconds)
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Progress:
    """Counts a run's movies and redraws one line on standard error at most twice a second; says
    nothing when standard error is not a terminal or when quiet."""

    def __init__(self, total: int, quiet: bool = False, stream=sys.stderr):
        self.total, self.done, self.failed, self.skipped = total, 0, 0, 0
        self._stream = stream
        self._shown = not quiet and stream.isatty()
        self._started = time.monotonic()
        self._drawn = 0.0

    def note(self, text: str) -> None:
        if self._shown:
            self._stream.write(f"\r\033[K{text}\n")
            self._stream.flush()

    def count(self, done: int = 0, failed: int = 0, skipped: int = 0) -> None:
        self.done += done
        self.failed += failed
        self.skipped += skipped
        if self._shown and time.monotonic() - self._drawn >= 0.5:
            self._draw()

    @property
    def remaining(self) -> int:
        return self.total - self.done - self.failed - self.skipped

    def rate(self) -> float:
        elapsed = time.monotonic() - self._started
        return (self.done + self.failed) / elapsed if elapsed > 0 else 0.0

    def _draw(self) -> None:
        self._drawn = time.monotonic()
        rate = self.rate()
        left = _clock(self.remaining / rate) if rate > 0 else "-"
        self._stream.write(f"\r\033[Kdone {self.done}  failed {self.failed}  skipped {self.skipped}  "
                           f"remaining {self.remaining}  {rate:.1f} movies/s  left {left}")
        self._stream.flush()

    def finish(self) -> None:
        if self._shown:
            self._draw()
            self._stream.write("\n")
            self._stream.flush()
