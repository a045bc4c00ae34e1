"""An archive run on Dask's distributed scheduler.

Per source, three tasks: read_source (the bytes stay on the worker that read them), identify
(the SHA-256, the only thing that comes back), then, only for content not seen before, process_movie
on the worker that holds the bytes. Duplicates are therefore rendered once. The run keeps at most
a few pipelines per worker thread in flight, so a million sources never sit in the scheduler at
once, and records every result through the index's one writer as it arrives.

Failures: a worker that dies (killed, out of memory, or ended by the movie's watchdog) is
restarted by its nanny and the scheduler gives its movie to another worker; a movie that was on a
dying worker twice (allowed-failures 1) comes back as KilledWorker and is recorded as failed, with
the watchdog's note when there is one. On a cluster of the user's, its own scheduler's
allowed-failures decides instead.
"""
from __future__ import annotations

import logging
import os
from dataclasses import dataclass, field
from typing import Optional

from .index import IndexWriter
from .movie_job import Plan, identify, note_path, process_movie
from .progress import Progress
from .sources import Source, read_source

PIPELINES_PER_THREAD = 8
# The nanny's memory limit over the movie watchdog's: only a backstop, far enough above that the
# watchdog (polling every 50 ms) sees a fast-growing movie first and can say why it ended.
NANNY_MEMORY_FACTOR = 1.5


@dataclass
class RunOptions:
    sources: list[Source]
    plan: Plan
    arguments: list[str] = field(default_factory=list)
    scheduler: Optional[str] = None   # address of an existing cluster; None: a local one
    workers: int = 0                  # local workers (one process each); 0: one per core
    force: bool = False
    quiet: bool = False
    verbose: bool = False
    fetch_timeout: float = 60.0


@dataclass
class RunTotals:
    processed: int = 0    # movies described and rendered (damaged and unreadable ones included)
    failed: int = 0       # movies whose work did not finish, and sources that could not be read
    duplicates: int = 0   # sources whose bytes another source of this run already had
    skipped: int = 0      # sources already done by an earlier run
    statuses: dict = field(default_factory=dict)


def _dask_settings() -> dict:
    """The scheduler and worker settings of a local cluster (a user's cluster keeps its own)."""
    return {
        # A movie on a worker that dies twice has failed (the first death may be another's fault).
        "distributed.scheduler.allowed-failures": 1,
        # One task per worker thread at a time: a worker's death takes only its own movie along.
        "distributed.scheduler.worker-saturation": 1.0,
        # Results are small and movies one at a time: no spilling, no pausing; the nanny ends a
        # worker only above the movie watchdog's limit.
        "distributed.worker.memory.target": False,
        "distributed.worker.memory.spill": False,
        "distributed.worker.memory.pause": False,
        "distributed.worker.memory.terminate": 0.98,
    }


def _has_dashboard() -> bool:
    try:
        import bokeh  # noqa: F401
        return True
    except ImportError:
        return False


def start_client(options: RunOptions):
    """A Dask client: joined to the given scheduler, or to a new local cluster of worker processes."""
    import dask
    from distributed import Client, LocalCluster
    if not options.verbose:
        for name in ("distributed", "tornado", "bokeh"):
            logging.getLogger(name).setLevel(logging.CRITICAL)
    if options.scheduler:
        return Client(options.scheduler), None
    dask.config.set(_dask_settings())
    workers = options.workers or os.cpu_count() or 1
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           memory_limit=int(options.plan.memory_limit * NANNY_MEMORY_FACTOR),
                           dashboard_address=":0" if _has_dashboard() else None,
                           silence_logs=logging.DEBUG if options.verbose else logging.CRITICAL)
    return Client(cluster), cluster


def dashboard_address(client) -> Optional[str]:
    try:
        if "dashboard" in client.scheduler_info().get("services", {}):
            return client.dashboard_link
    except Exception:  # a scheduler that does not say: no address to show
        pass
    return None


class _Run:
    def __init__(self, client, options: RunOptions, writer: IndexWriter, progress: Progress):
        from distributed import as_completed
        self.client, self.options, self.writer, self.progress = client, options, writer, progress
        self.plan = options.plan
        self.wanted = self.plan.wanted_outputs()
        self.totals = RunTotals()
        self.pending = as_completed(with_results=False)
        self.jobs: dict[str, tuple] = {}       # future key -> (kind, source, extra)
        self.claimed: set[str] = set()         # contents taken by this run (in work or done)
        self.waiting_for: dict[str, list] = {}  # content in work -> sources waiting to point at it
        self.in_flight = 0

    def _submit(self, function, *arguments, kind: str, source: Source, extra=None):
        future = self.client.submit(function, *arguments, pure=False)
        self.jobs[future.key] = (kind, source, extra, future)
        self.pending.add(future)
        return future

    def start(self, source: Source) -> None:
        fetched = self.client.submit(read_source, source, self.options.fetch_timeout, pure=False)
        self._submit(identify, fetched, kind="identify", source=source, extra=fetched)
        self.in_flight += 1

    def already_done(self, source: Source) -> bool:
        if self.options.force:
            return False
        sha = self.writer.unchanged_source(source.location, source.size, source.mtime_ns)
        return sha is not None and self.writer.movie_done(sha, self.wanted)

    def finish(self, future) -> None:
        kind, source, extra, _ = self.jobs.pop(future.key)
        if kind == "identify":
            self._identified(future, source, extra)
        else:
            self._processed(future, source, extra)

    def _identified(self, future, source: Source, fetched) -> None:
        try:
            facts = future.result()
        except Exception as error:  # the read itself ended workers: the source is unreadable
            facts = {"sha256": None, "error": f"{source.location}: {error}"}
        sha = facts["sha256"]
        self.writer.record_source(source.location, sha, source.size, source.mtime_ns, facts["error"])
        if sha is None:
            self._count(failed=1)
            return
        if sha in self.claimed or (not self.options.force and self.writer.movie_done(sha, self.wanted)):
            self.totals.duplicates += sha in self.claimed
            self._count(skipped=int(sha not in self.claimed), done=int(sha in self.claimed))
            return
        self.claimed.add(sha)
        self._submit(process_movie, fetched, sha, self.plan, kind="process", source=source,
                     extra=(sha, facts["bytes"], facts["read_s"]))

    def _processed(self, future, source: Source, extra) -> None:
        sha, size, read_s = extra
        try:
            result = future.result()
        except Exception as error:
            stage, message = self._failure(sha, error)
            self.writer.record_failure(sha, size, stage, message)
            self.totals.statuses["failed"] = self.totals.statuses.get("failed", 0) + 1
            self._count(failed=1)
            return
        self.writer.record_movie(result, read_s)
        self.totals.processed += 1
        try:  # a note from a try that ended its worker, when a later try succeeded
            os.unlink(note_path(self.plan.out, sha))
        except FileNotFoundError:
            pass
        self.totals.statuses[result["status"]] = self.totals.statuses.get(result["status"], 0) + 1
        self._count(done=1)

    def _failure(self, sha: str, error: Exception) -> tuple[str, str]:
        """Why a movie's work failed: the watchdog's note, else the error as Dask reports it."""
        import json
        from distributed.scheduler import KilledWorker
        note = note_path(self.plan.out, sha)
        try:
            with open(note) as f:
                said = json.load(f)
            os.unlink(note)
            return said["reason"], f"{said['reason']}: {said['detail']}"
        except (OSError, ValueError, KeyError):
            pass
        if isinstance(error, KilledWorker):
            return "worker", "the workers rendering it ended twice (a crash, or the worker's memory limit)"
        return "worker", f"{type(error).__name__}: {error}"

    def _count(self, done: int = 0, failed: int = 0, skipped: int = 0) -> None:
        self.in_flight -= 1
        self.totals.failed += failed
        self.totals.skipped += skipped
        self.progress.count(done=done, failed=failed, skipped=skipped)


def run_archive(options: RunOptions) -> RunTotals:
    """Runs the whole job; returns its totals. The index is complete when this returns."""
    writer = IndexWriter(options.plan.out)
    progress = Progress(len(options.sources), options.quiet)
    client, cluster = start_client(options)
    try:
        threads = sum(client.nthreads().values()) or 1
        link = dashboard_address(client)
        if link:
            progress.note(f"glimplay-archive: Dask dashboard at {link}")
        run_id = writer.begin_run(options.arguments, threads)
        run = _Run(client, options, writer, progress)
        window = PIPELINES_PER_THREAD * threads
        queue = iter(options.sources)
        exhausted = False
        while True:
            while not exhausted and run.in_flight < window:
                source = next(queue, None)
                if source is None:
                    exhausted = True
                elif run.already_done(source):  # its row stays as the run that did it wrote it
                    run.totals.skipped += 1
                    progress.count(skipped=1)
                else:
                    run.start(source)
            if run.pending.is_empty() and exhausted:
                break
            for future in run.pending.next_batch(block=True):
                run.finish(future)
        writer.end_run(run_id, run.totals.processed, run.totals.failed, run.totals.skipped)
        progress.finish()
        return run.totals
    finally:
        writer.close()
        client.close()
        if cluster is not None:
            cluster.close()
