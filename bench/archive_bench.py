#!/usr/bin/python3
"""How fast glimplay-archive turns generated movies into an index: movies per second with 1 and 2
local workers, posters only and with MP4 videos; the peak memory of a worker; the seconds per
movie of each stage, from the index. Run by hand (minutes, not a test):

    GLMC=build/apps/glmc PYTHONPATH=build/python /usr/bin/python3 bench/archive_bench.py \
        --archive build/python/glimplay-archive --count 1000 --video-count 300

The numbers depend on the machine's load: say how loaded it was beside them.
"""
import argparse
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python", "tests"))
from archive_fixtures import make_movies  # noqa: E402

STAGES = ("read_s", "info_s", "scan_s", "poster_s", "sheet_s", "video_s")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    children.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def resident_mib(pid):
    try:
        with open(f"/proc/{pid}/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / (1 << 20)
    except OSError:
        return 0.0


def measure(archive, folder, out, workers, video):
    command = [archive, folder, "--out", out, "--workers", str(workers), "--quiet"] + (["--video", video] if video else [])
    started = time.monotonic()
    process = subprocess.Popen(command)
    peak = [0.0]

    def sample():
        while process.poll() is None:
            workers_rss = [resident_mib(p) for p in descendants(process.pid)]
            peak[0] = max([peak[0]] + workers_rss)
            time.sleep(0.5)

    watcher = threading.Thread(target=sample)
    watcher.start()
    process.wait()
    watcher.join()
    seconds = time.monotonic() - started
    with sqlite3.connect(os.path.join(out, "index.sqlite")) as database:
        count, *stages = database.execute(
            f"SELECT COUNT(*), {', '.join(f'AVG({s})' for s in STAGES)} FROM movies").fetchone()
        run_seconds = database.execute("SELECT (julianday(finished_at) - julianday(started_at)) * 86400 FROM runs").fetchone()[0]
    return count, seconds, run_seconds, peak[0], stages


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--archive", default="glimplay-archive")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--video-count", type=int, default=1000)
    parser.add_argument("--movies", help="a folder of movies to use (made when missing)")
    parser.add_argument("--workers", default="1,2")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as root:
        folder = arguments.movies or os.path.join(root, "movies")
        if not os.path.isdir(folder) or len(os.listdir(folder)) < arguments.count:
            started = time.monotonic()
            make_movies(folder, arguments.count)
            print(f"made {arguments.count} movies in {time.monotonic() - started:.1f} s", flush=True)
        movies = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".glm"))
        print(f"load average before: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores", flush=True)
        print("outputs  workers  movies  wall s  run s  movies/s  peak worker MiB  "
              "per movie ms: read info scan poster sheet video", flush=True)
        for video, count in ((None, arguments.count), ("mp4", arguments.video_count)):
            subset = os.path.join(root, f"subset-{count}")
            if not os.path.isdir(subset):
                os.makedirs(subset)
                with open(os.path.join(subset, "list.txt"), "w") as f:
                    f.write("\n".join(movies[:count]) + "\n")
            for workers in map(int, arguments.workers.split(",")):
                out = os.path.join(root, f"out-{video}-{workers}")
                n, wall, run, peak, stages = measure(arguments.archive, os.path.join(subset, "list.txt"), out,
                                                     workers, video)
                per_movie = " ".join("-" if s is None else f"{s * 1000:.1f}" for s in stages)
                print(f"{video or 'posters':8} {workers:7d}  {n:6d}  {wall:6.1f}  {run:5.0f}  {n / run:8.2f}  "
                      f"{peak:15.0f}  {per_movie}  (load {os.getloadavg()[0]:.1f})", flush=True)


if __name__ == "__main__":
    main()
