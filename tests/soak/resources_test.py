#!/usr/bin/env python3
"""Every output of the tools on a full disk, on a read-only folder, and on a full stream.

    resources_test.py GLIMPLAY GLMC MOVIE MOVIE_SOURCE [TEST_DESKTOP]

A full disk is a small tmpfs filled up to a few kilobytes; a read-only folder is a tmpfs mounted
read-only. Each output must fail with exit status 1 and a message that names the file and says
why, leave nothing under its final name (and no temporary file beside it), and leave an older
file of that name as it was. Streams go to /dev/full. Needs root to mount: without it the test
says so and exits 77 (skipped), after the /dev/full cases.
"""
import contextlib
import os
import random
import subprocess
import sys
import tempfile
import time

GLIMPLAY, GLMC, MOVIE, SOURCE = sys.argv[1:5]
TEST_DESKTOP = sys.argv[5] if len(sys.argv) > 5 else None
SKIPPED = 77
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAILED: {message}", file=sys.stderr)


def run(args, env=None, stdout=subprocess.PIPE):
    return subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=120,
                          env=dict(os.environ, **(env or {})))


@contextlib.contextmanager
def tmpfs(size, free=0, read_only=False):
    """A tmpfs of `size` bytes with `free` bytes left, or read-only; None when it cannot mount."""
    folder = tempfile.mkdtemp(prefix="glimplay-full-")
    mounted = run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0777", "tmpfs", folder]).returncode == 0
    try:
        if not mounted:
            yield None
            return
        if read_only:
            os.makedirs(os.path.join(folder, "data"))
            run(["mount", "-o", "remount,ro", folder])
        else:
            fill(folder, free)
        yield folder
    finally:
        if mounted:
            run(["umount", folder])
        os.rmdir(folder)


def fill(folder, free):
    """Fills the file system until only about `free` bytes are left."""
    with open(os.path.join(folder, ".filler"), "ab", buffering=0) as filler:
        with contextlib.suppress(OSError):
            while True:
                filler.write(b"\0" * 4096)
    os.truncate(os.path.join(folder, ".filler"), max(0, os.path.getsize(os.path.join(folder, ".filler")) - free))


def leftovers(folder):
    return sorted(name for name in os.listdir(folder) if name not in (".filler", "data"))


def is_whole_png(path):
    data = open(path, "rb").read()
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


# What each output command writes into FOLDER, and the room it finds on a full disk: 8 KiB lets
# every output begin (and fail half-way), none fails the registry's first write.
def output_cases(folder):
    out = lambda name: os.path.join(folder, name)  # noqa: E731
    return [
        ("render PNG", 8192, [GLIMPLAY, "render", MOVIE, "-o", out("frame.png")]),
        ("export PNG frames", 8192, [GLIMPLAY, "export", MOVIE, "--to", "5", "-o", out("f%04d.png")]),
        ("export y4m", 8192, [GLIMPLAY, "export", MOVIE, "--format", "y4m", "-o", out("movie.y4m")]),
        ("export MP4", 8192, [GLIMPLAY, "export", MOVIE, "--to", "5", "-o", out("movie.mp4")]),
        ("export WebM", 8192, [GLIMPLAY, "export", MOVIE, "--to", "3", "-o", out("movie.webm")]),
        ("export GIF", 8192, [GLIMPLAY, "export", MOVIE, "--to", "5", "-o", out("movie.gif")]),
        ("drive snapshot", 8192, [GLIMPLAY, "drive", MOVIE, "--script", "@script"]),
        ("glmc", 4096, [GLMC, SOURCE, "-o", out("movie.glm")]),
        ("register", 0, [GLIMPLAY, "register", "--registry", out("registry.reg")]),
    ]


def check_failed(name, result, folder, allowed_whole_pngs=False):
    check(result.returncode == 1, f"{name}: exit status {result.returncode}, expected 1 ({result.stderr.strip()})")
    message = result.stderr.strip()
    check(folder in message or "standard output" in message or "registry" in message,
          f"{name}: the message does not name the output: {message!r}")
    check("No space left" in message or "Read-only" in message or "a write failed" in message,
          f"{name}: the message does not say why: {message!r}")
    for left in leftovers(folder):
        path = os.path.join(folder, left)
        if allowed_whole_pngs and left.endswith(".png") and not left.startswith("."):
            check(is_whole_png(path), f"{name}: {left} is left half-written")
        else:
            check(False, f"{name}: {left} is left behind")


def run_case(args, folder, env):
    """Runs one case's command; drive's snapshot comes from a script written outside FOLDER."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as script:
        script.write(f"wait 200\nsnapshot {os.path.join(folder, 'snapshot.png')}\n")
        script.flush()
        return run([script.name if a == "@script" else a for a in args], env=env)


def full_disk_cases():
    for name, free, args in output_cases("@folder"):
        with tmpfs(256 * 1024, free=free) as folder:
            if folder is None:
                return False
            args = [a.replace("@folder", folder) for a in args]
            result = run_case(args, folder, {"XDG_DATA_HOME": os.path.join(folder, "data")})
            # A registry's lock file stays by design: it is what writers lock, never the data.
            for lock in [n for n in os.listdir(folder) if n.endswith(".reg.lock")]:
                os.unlink(os.path.join(folder, lock))
            check_failed(f"full disk, {name}", result, folder, allowed_whole_pngs=name == "export PNG frames")
            print(f"full disk, {name}: {result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ''}")
    return True


def older_file_kept():
    """An older output of the same name stays as it was when the new one cannot be written."""
    with tmpfs(256 * 1024, free=0) as folder:
        if folder is None:
            return False
        os.truncate(os.path.join(folder, ".filler"), os.path.getsize(os.path.join(folder, ".filler")) - 16384)
        old = os.path.join(folder, "frame.png")
        with open(old, "wb") as f:
            f.write(b"old picture")
        fill(folder, 0)
        result = run([GLIMPLAY, "render", MOVIE, "-o", old])
        check(result.returncode == 1, f"older file: exit status {result.returncode}")
        check(open(old, "rb").read() == b"old picture", "older file: the old frame.png was changed")
        check(leftovers(folder) == ["frame.png"], f"older file: left {leftovers(folder)}")
    return True


def read_only_cases():
    with tmpfs(256 * 1024, read_only=True) as folder:
        if folder is None:
            return False
        for name, _, args in output_cases(folder):
            result = run_case(args, folder, {"XDG_DATA_HOME": os.path.join(folder, "data")})
            check_failed(f"read-only folder, {name}", result, folder)
            print(f"read-only folder, {name}: {result.stderr.strip().splitlines()[-1] if result.stderr.strip() else ''}")
        # The desktop files of `register` go to a read-only data folder; the registry elsewhere.
        with tempfile.TemporaryDirectory() as writable:
            result = run([GLIMPLAY, "register", "--registry", os.path.join(writable, "registry.reg")],
                         env={"XDG_DATA_HOME": os.path.join(folder, "data")})
            check(result.returncode == 1, f"read-only data folder, register: exit status {result.returncode}")
            check("Read-only" in result.stderr, f"read-only data folder, register: {result.stderr.strip()!r}")
    return True


def full_stream_cases():
    with open("/dev/full", "w") as full:
        for name, args in [("render -o -", [GLIMPLAY, "render", MOVIE, "-o", "-"]),
                           ("export y4m -o -", [GLIMPLAY, "export", MOVIE, "--format", "y4m", "-o", "-"]),
                           ("export PNG frames -o -", [GLIMPLAY, "export", MOVIE, "--to", "3", "-o", "-"]),
                           ("info", [GLIMPLAY, "info", "--tags", MOVIE]),
                           ("drive", [GLIMPLAY, "drive", MOVIE, "--script", "/dev/null"])]:
            result = run(args, stdout=full)
            if name == "drive":
                continue  # drive prints nothing for an empty script
            check(result.returncode == 1, f"/dev/full, {name}: exit status {result.returncode}")
            check("cannot write" in result.stderr and "standard output" in result.stderr,
                  f"/dev/full, {name}: {result.stderr.strip()!r}")


def shrinking_movie():
    """A movie file cut short around the time the tools read it: whatever they catch, they draw
    what arrived (exit 0) or say why there is nothing to draw (exit 1), and never crash.
    (The player's own file download, which reads in pieces over time, is tested to end with a
    failure at the cut in the platform's file download test.)"""
    movie = open(MOVIE, "rb").read()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "shrinking.glm")
        outcomes, rng = {}, random.Random(1)
        for _ in range(40):
            with open(path, "wb") as f:
                f.write(movie)
            reader = subprocess.Popen([GLIMPLAY, "render", path, "-o", os.path.join(folder, "frame.png")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            # Cut it to any size at any moment of the reader's start, read and drawing.
            time.sleep(rng.uniform(0, 0.04))
            os.truncate(path, rng.randrange(len(movie)))
            _, err = reader.communicate(timeout=60)
            outcomes[reader.returncode] = outcomes.get(reader.returncode, 0) + 1
            check(reader.returncode in (0, 1), f"shrinking movie: exit status {reader.returncode}: {err.strip()!r}")
            if reader.returncode == 1:
                check("frame" in err or "movie" in err, f"shrinking movie: an unclear message {err.strip()!r}")
            for name in os.listdir(folder):
                check(name in ("shrinking.glm", "frame.png"), f"shrinking movie: {name} left behind")
        print(f"shrinking movie: exit statuses {outcomes}")


def desktop_cases():
    """The desktop window's Export Frame and its list of recent movies on a full disk, and its
    playing under a read-only configuration folder (its own tests, in-process)."""
    if not TEST_DESKTOP:
        return True
    env = {"QT_QPA_PLATFORM": "offscreen"}
    with tmpfs(256 * 1024, free=8192) as folder:
        if folder is None:
            return False
        os.makedirs(os.path.join(folder, "config", "glimplay"))
        with open(os.path.join(folder, "config", "glimplay", "desktop.conf"), "w") as conf:
            conf.write("[recent]\nlocations=/movies/earlier.glm\n")
        fill(folder, 0)
        result = run([TEST_DESKTOP, "--gtest_filter=DesktopFullDisk.*"], env=dict(env, GLIMPLAY_FULL_FOLDER=folder))
        check(result.returncode == 0 and "[  PASSED  ] 2 tests" in result.stdout,
              f"desktop on a full disk: {result.stdout[-1500:]}")
    with tmpfs(256 * 1024, read_only=True) as folder:
        result = run([TEST_DESKTOP, "--gtest_filter=DesktopReadOnlyConfig.*"],
                     env=dict(env, GLIMPLAY_READONLY_FOLDER=folder))
        check(result.returncode == 0 and "[  PASSED  ] 1 test" in result.stdout,
              f"desktop with a read-only configuration folder: {result.stdout[-1500:]}")
    return True


def main():
    full_stream_cases()
    shrinking_movie()
    mounted = full_disk_cases() and older_file_kept() and read_only_cases() and desktop_cases()
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    if not mounted:
        print("cannot mount a tmpfs here (not root?): the full-disk and read-only cases were skipped")
        return SKIPPED
    print("every output failed cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
