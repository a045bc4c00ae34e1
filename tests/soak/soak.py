#!/usr/bin/env python3
"""Soak runs of the player's hosts: many downloads with faults, long playback with random input.

    soak.py download --glimplay G [--desktop D] [--deliveries N] [--desktop-deliveries M] [--seed S]
    soak.py playback --glimplay G --movies DEMO FEATURES [--played-seconds S] [--seed S]

download: a loopback server (fault_server.py) delivers the demo movie N times to one
`glimplay drive` process (each delivery a `set Movie` of a new location) and M times to one
desktop window (offscreen, each delivery its D-Bus OpenLocation; run inside a private bus:
dbus-run-session), each with a random fault. After each delivery the soak checks that the ready
state and the frames tell the truth: a whole movie is at ready state 4 with its frame count and
every frame reachable; a movie cut short or a failed transfer stays at 3, is told as a movie
problem (drive: with the frames that arrived whole and where the data ended, which must agree
with the bytes the server sent), and every frame that arrived is still reachable. The host's
resident memory and open descriptors are read from /proc at the start of each delivery.

playback: one `glimplay drive` process plays the demo and the movie with every feature in turn,
for S seconds of played time on drive's own clock (virtual: it runs as fast as the machine
renders), with random pointer moves, clicks, drags and context-menu choices between stretches of
play; after each stretch of input it plays untouched for a while and checks that the frames
advanced at the movie's rate, to the frame. Resident memory and descriptors are read at each
change of movie (a request to the loopback server marks it).

Exit status: 0 when every check held and memory and descriptors stayed flat, 1 otherwise.
Figures are printed as lines "soak: ..." and, with --json FILE, written as one JSON object.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_server import FaultServer  # noqa: E402

# Growth of resident memory from the first sample after warm-up to the last that still counts
# as flat: caches (fonts, the surface, libcurl's connection and DNS caches) fill during warm-up.
RSS_GROWTH_LIMIT_KB = 8 * 1024
WARM_UP = 10  # deliveries (or movie changes) before the reference sample


class Failures:
    def __init__(self):
        self.items = []

    def add(self, text):
        self.items.append(text)
        if len(self.items) <= 20:
            print(f"soak: FAILED {text}", file=sys.stderr)


def resources(pid):
    """(VmRSS in kB, open descriptors) of a running process, None when it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            rss = next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        return rss, len(os.listdir(f"/proc/{pid}/fd"))
    except (OSError, StopIteration):
        return None


class Sampler:
    """Samples a process's resources each time sample(key) is called (from any thread)."""

    def __init__(self):
        self.pid = None
        self.samples = {}
        self._lock = threading.Lock()

    def sample(self, key):
        if self.pid is None:
            return
        value = resources(self.pid)
        if value:
            with self._lock:
                self.samples.setdefault(key, value)

    def flatness(self, what, failures):
        keys = sorted(self.samples)
        if len(keys) < 2:
            return {}
        reference = next((k for k in keys if k >= WARM_UP), keys[0])
        first, start, end = self.samples[keys[0]], self.samples[reference], self.samples[keys[-1]]
        peak = max(rss for rss, _ in self.samples.values())
        figures = {"first": {"rssKb": first[0], "fds": first[1]}, "start": {"at": reference, "rssKb": start[0], "fds": start[1]},
                   "end": {"at": keys[-1], "rssKb": end[0], "fds": end[1]}, "peakRssKb": peak}
        print(f"soak: {what}: RSS {first[0]} kB at first, {start[0]} kB at {reference}, {end[0]} kB at {keys[-1]} "
              f"(peak {peak} kB); descriptors {first[1]}, {start[1]}, {end[1]}")
        # Under AddressSanitizer freed memory waits in its quarantine, so resident memory climbs
        # by design there; the leak checker at exit covers that build instead.
        if end[0] - start[0] > RSS_GROWTH_LIMIT_KB and "ASAN_OPTIONS" not in os.environ:
            failures.add(f"{what}: resident memory grew from {start[0]} kB to {end[0]} kB")
        if end[1] > start[1]:
            failures.add(f"{what}: open descriptors grew from {start[1]} to {end[1]}")
        return figures


# ---- the movie's frames ----------------------------------------------------------------------

def frame_ends(glimplay, movie_path):
    """File offsets at which each frame's ShowFrame tag is whole, from `glimplay info`."""
    info = json.loads(subprocess.run([glimplay, "info", "--tags", "--json", movie_path], check=True,
                                     capture_output=True, text=True).stdout)
    tags = info["tagList"]
    ends = []
    for i, tag in enumerate(tags):
        if tag["code"] == 1:  # ShowFrame
            ends.append(tags[i + 1]["offset"] if i + 1 < len(tags) else info["fileLength"])
    return ends, info


def frames_within(ends, byte_count):
    return sum(1 for end in ends if end <= byte_count)


# ---- download: the plan ----------------------------------------------------------------------

def plan_deliveries(rng, count, length):
    """[(fault, k)]: every fault kind in turn order shuffled, so each appears about equally."""
    kinds = ["ok", "slow", "stall", "cut", "reset", "short", "long", "nolength", "loop", "404"]
    plan = []
    while len(plan) < count:
        batch = kinds[:]
        rng.shuffle(batch)
        plan.extend(batch)
    plan = plan[:count]
    out = []
    for fault in plan:
        if fault in ("cut", "reset", "short", "nolength"):
            out.append((fault, rng.randrange(0, length)))  # any byte, the first to the last but one
        elif fault == "long":
            out.append((fault, rng.randrange(1, 4096)))
        else:
            out.append((fault, None))
    return out


def expected_outcome(fault, k, length):
    """'whole' when every byte of the movie arrives; else 'failed' (the transfer breaks) or
    'cut' (a transfer that ends well with fewer bytes than the movie)."""
    if fault in ("ok", "slow", "stall", "long"):
        return "whole"
    if fault in ("short", "nolength"):
        return "cut"
    return "failed"


# ---- download: drive --------------------------------------------------------------------------

def drive_download(args, server, sampler, plan, ends, info, failures):
    frames_total = info["frameCount"]
    length = info["fileLength"]
    lines = []
    for number, (fault, k) in enumerate(plan):
        lines += [f"set Movie {server.url(number, fault, k)}", "wait 6000", "get ReadyState", "get TotalFrames",
                  "set FrameNum 100000", "get FrameNum", "get Movie"]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write("\n".join(lines) + "\n")
    started = time.monotonic()
    process = subprocess.Popen([args.glimplay, "drive", args.demo, "--width", "275", "--height", "200", "--threads", "1",
                                "--script", script.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sampler.pid = process.pid
    out, err = process.communicate(timeout=max(600, len(plan) * 10))
    os.unlink(script.name)
    elapsed = time.monotonic() - started
    if process.returncode != 0:
        failures.add(f"drive exited with {process.returncode}: {err.strip()[-400:]}")
    events = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
    # Each delivery's events end with the answer to its `get Movie`; the first lines are the
    # local movie drive starts with.
    segments, current = [], []
    for event in events:
        current.append(event)
        if event.get("event") == "get" and event.get("name") == "Movie":
            segments.append(current)
            current = []
    if len(segments) != len(plan):
        failures.add(f"drive: {len(segments)} deliveries reported of {len(plan)}")
    outcomes = {}
    for number, (segment, (fault, k)) in enumerate(zip(segments, plan)):
        outcome = check_drive_delivery(number, fault, k, segment, ends, frames_total, length, failures)
        outcomes.setdefault(fault, {}).setdefault(outcome, 0)
        outcomes[fault][outcome] += 1
    return {"deliveries": len(segments), "seconds": round(elapsed, 1), "outcomes": outcomes}


def check_drive_delivery(number, fault, k, segment, ends, frames_total, length, failures):
    def answer(name):
        for e in segment:
            if e.get("name") == name and e.get("event") == "get":
                return e.get("value", e.get("result"))
        return None

    ready = answer("ReadyState")
    total = answer("TotalFrames")
    frame = answer("FrameNum")
    problems = [e for e in segment if e.get("event") == "movieProblem"]
    failed = [e for e in segment if e.get("event") == "downloadFailed"]
    label = f"drive delivery {number} ({fault}{'' if k is None else ' ' + str(k)})"
    expected = expected_outcome(fault, k, length)
    if expected == "whole":
        if ready != 4 or total != frames_total or frame != frames_total - 1 or problems:
            failures.add(f"{label}: a whole movie reads ReadyState {ready}, TotalFrames {total}, last frame {frame}, "
                         f"problems {problems}")
        return "complete (4, all frames)"
    if len(problems) != 1:
        failures.add(f"{label}: {len(problems)} movie problems told, expected one")
        return "no problem told"
    problem = problems[0]
    arrived = problem["byteOffset"]
    if ready != 3:
        failures.add(f"{label}: ReadyState {ready} after an incomplete movie")
    want_kind = "cutShort" if expected == "cut" else "downloadFailed"
    if problem["problem"] != want_kind:
        failures.add(f"{label}: told {problem['problem']}, expected {want_kind}")
    if expected == "failed" and not failed:
        failures.add(f"{label}: no downloadFailed line")
    sent = 0 if fault in ("loop", "404") else k
    if fault == "reset":
        if arrived > sent:  # a reset may lose what was not read yet, never invent bytes
            failures.add(f"{label}: {arrived} bytes arrived of {sent} sent")
    elif arrived != sent:
        failures.add(f"{label}: byteOffset {arrived}, the server sent {sent}")
    whole_frames = frames_within(ends, arrived)
    if problem["framesArrived"] != whole_frames:
        failures.add(f"{label}: framesArrived {problem['framesArrived']}, {whole_frames} frames are whole in {arrived} bytes")
    # Every frame that arrived can still be shown: seeking past the end stops at the last one.
    if whole_frames > 0 and frame != whole_frames - 1:
        failures.add(f"{label}: the last frame reachable is {frame}, {whole_frames} arrived")
    header_known = arrived >= 8 and isinstance(total, int)
    if header_known and total != frames_total:
        failures.add(f"{label}: TotalFrames {total}")
    return f"{problem['problem']} (3, {'frames' if whole_frames else 'no frames'})"


# ---- download: the desktop window over D-Bus --------------------------------------------------

PLAYER = "org.glimplay.Player"
PATH = "/org/glimplay/Player"
INTERFACE = "org.glimplay.Player1"


def busctl(*args, check=True):
    result = subprocess.run(["busctl", "--user", *args], capture_output=True, text=True, timeout=20)
    if check and result.returncode != 0:
        raise RuntimeError(f"busctl {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout.strip()


def bus_property(name):
    result = subprocess.run(["busctl", "--user", "get-property", PLAYER, PATH, INTERFACE, name], capture_output=True,
                            text=True, timeout=20)
    if result.returncode != 0:
        return result.stderr.strip()
    kind, _, value = result.stdout.strip().partition(" ")
    return int(value) if kind == "i" else value


def desktop_download(args, server, sampler, plan, ends, info, failures):
    frames_total, length = info["frameCount"], info["fileLength"]
    work = tempfile.mkdtemp(prefix="glimplay-soak-")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CACHE_HOME=os.path.join(work, "cache"),
               GLIMPLAY_THREADS="1")
    log_path = os.path.join(work, "signals.log")
    monitor_log = open(log_path, "w")
    monitor = subprocess.Popen(["dbus-monitor", "--session", f"type='signal',interface='{INTERFACE}'"],
                               stdout=monitor_log, stderr=subprocess.DEVNULL)
    player = subprocess.Popen([args.desktop, "--width", "275", "--height", "200", args.demo], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    sampler.pid = player.pid
    started = time.monotonic()
    outcomes = {}
    try:
        deadline = time.monotonic() + 20
        while PLAYER not in busctl("list", check=False) and time.monotonic() < deadline:
            time.sleep(0.1)
        # The local movie the player starts with has ended its load before the first delivery.
        while "member=DownloadEnded" not in open(log_path).read() and time.monotonic() < deadline:
            time.sleep(0.05)
        for number, (fault, k) in enumerate(plan):
            log_start = len(open(log_path).read())
            before = open(log_path).read().count("member=DownloadEnded")
            busctl("call", PLAYER, PATH, INTERFACE, "OpenLocation", "s", server.url(number, fault, k))
            deadline = time.monotonic() + 30
            while open(log_path).read().count("member=DownloadEnded") == before and time.monotonic() < deadline:
                if player.poll() is not None:
                    raise RuntimeError(f"the desktop player ended with {player.returncode}")
                time.sleep(0.02)
            time.sleep(0.05)
            ready, total = bus_property("ReadyState"), bus_property("TotalFrames")
            busctl("set-property", PLAYER, PATH, INTERFACE, "FrameNum", "i", "100000", check=False)
            frame = bus_property("FrameNum")
            label = f"desktop delivery {number} ({fault}{'' if k is None else ' ' + str(k)})"
            expected = expected_outcome(fault, k, length)
            if expected == "whole":
                ok = ready == 4 and total == frames_total and frame == frames_total - 1
                outcome = "complete (4, all frames)"
                if not ok:
                    failures.add(f"{label}: ReadyState {ready}, TotalFrames {total}, last frame {frame}")
            else:
                # A failed transfer is told by DownloadEnded(false); a transfer that ended well with
                # less than the movie by MovieProblemFound (the status bar's text), once.
                told = open(log_path).read()[log_start:]
                ended = told[told.find("member=DownloadEnded"):].split("\n")[1:2]
                if expected == "failed" and not (ended and "boolean false" in ended[0]):
                    failures.add(f"{label}: the DownloadEnded signal did not say the transfer failed")
                if expected == "cut" and told.count("member=MovieProblemFound") != 1:
                    failures.add(f"{label}: {told.count('member=MovieProblemFound')} MovieProblemFound signals")
                received = 0 if fault in ("loop", "404") else k
                whole_frames = frames_within(ends, received)
                outcome = f"incomplete (3, {'frames' if whole_frames else 'no frames'})"
                if ready != 3:
                    failures.add(f"{label}: ReadyState {ready} after an incomplete movie")
                # A reset may lose bytes the player had not read yet: fewer frames, never more.
                reachable = frame + 1 if isinstance(frame, int) else 0
                if reachable > whole_frames or (fault != "reset" and whole_frames and reachable != whole_frames):
                    failures.add(f"{label}: the last frame reachable is {frame}, {whole_frames} arrived whole")
            outcomes.setdefault(fault, {}).setdefault(outcome, 0)
            outcomes[fault][outcome] += 1
            sampler.sample(number)  # between deliveries: no transfer runs
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        failures.add(f"desktop: {error}")
    finally:
        elapsed = time.monotonic() - started
        if player.poll() is None:
            player.terminate()
            try:
                player.wait(timeout=10)
            except subprocess.TimeoutExpired:
                player.kill()
                failures.add("desktop: the player did not quit when asked")
        elif player.returncode != 0:
            failures.add(f"desktop: the player exited with {player.returncode}: {player.stderr.read()[-400:]}")
        monitor.terminate()
        monitor.wait(timeout=10)
        monitor_log.close()
    return {"deliveries": sum(sum(v.values()) for v in outcomes.values()), "seconds": round(elapsed, 1),
            "outcomes": outcomes}


def run_download(args):
    failures = Failures()
    rng = random.Random(args.seed)
    movie = open(args.demo, "rb").read()
    ends, info = frame_ends(args.glimplay, args.demo)
    sampler = Sampler()
    server = FaultServer(movie, on_request=sampler.sample, stall_seconds=args.stall_seconds)
    report = {"movie": {"bytes": len(movie), "frames": info["frameCount"]}}
    try:
        plan = plan_deliveries(rng, args.deliveries, len(movie))
        report["faults"] = count_faults(plan)
        if args.deliveries:
            report["drive"] = drive_download(args, server, sampler, plan, ends, info, failures)
            report["drive"]["resources"] = sampler.flatness("drive", failures)
            print_outcomes("drive", report["drive"])
        if args.desktop and args.desktop_deliveries:
            sampler = Sampler()  # sampled by the desktop soak itself, between deliveries
            plan = plan_deliveries(rng, args.desktop_deliveries, len(movie))
            report["desktopFaults"] = count_faults(plan)
            report["desktop"] = desktop_download(args, server, sampler, plan, ends, info, failures)
            report["desktop"]["resources"] = sampler.flatness("desktop", failures)
            print_outcomes("desktop", report["desktop"])
    finally:
        server.close()
    return finish(args, report, failures)


def count_faults(plan):
    counts = {}
    for fault, _ in plan:
        counts[fault] = counts.get(fault, 0) + 1
    return counts


def print_outcomes(what, part):
    print(f"soak: {what}: {part['deliveries']} deliveries in {part['seconds']} s")
    for fault, outcomes in sorted(part["outcomes"].items()):
        print(f"soak:   {fault:9} " + ", ".join(f"{count} {outcome}" for outcome, count in sorted(outcomes.items())))


def finish(args, report, failures):
    report["failures"] = failures.items
    if args.json:
        with open(args.json, "w") as out:
            json.dump(report, out, indent=1)
    print(f"soak: {'passed' if not failures.items else f'{len(failures.items)} failures'}")
    return 0 if not failures.items else 1


# ---- playback: drive on its own clock ----------------------------------------------------------

# Menu items that are never grayed while a movie plays (drive refuses a grayed choice as a
# mistake in the script); the others' commands come as the page's calls.
MENU_ITEMS = ["Zoom In", "High Quality", "Play", "Loop"]
CALLS = ["call Rewind", "call Forward", "call Back", "call Stop", "call Play", "call Zoom 0", "call Zoom 50",
         "call Pan 20 10 0", "set Quality 1", "set Quality 0"]
MEASURE_MS = 20000  # untouched play after each stretch of input


def playback_script(rng, server, movies, played_ms, width, height):
    """Commands, and the stretches of untouched play to check: [(movie index, its index of the stretch)]."""
    lines, stretches, played, number = [], [], 0, 0
    while played < played_ms:
        movie = number % len(movies)
        # The feature movie arrives over the loopback server; the request marks a sample.
        lines.append(f"set Movie {server.url(number, 'ok')}" if movie == 1 else f"set Movie {movies[0]}")
        # Time for the movie to arrive (the network's in real time), so the menus are a movie's.
        lines += ["wait 2000", "set Loop true"]
        played += 2000
        for _ in range(rng.randrange(20, 60)):
            x, y = rng.randrange(width), rng.randrange(height)
            choice = rng.random()
            if choice < 0.35:
                lines.append(f"move {x} {y}")
            elif choice < 0.6:
                lines.append(f"click {x} {y}")
            elif choice < 0.7:
                lines += [f"down {x} {y}", f"wait {rng.randrange(10, 400)}",
                          f"move {rng.randrange(width)} {rng.randrange(height)}", f"up {x} {y}"]
            elif choice < 0.8:
                lines.append(rng.choice(CALLS))
            else:
                lines += [f"rclick {x} {y}", f"menu \"{rng.choice(MENU_ITEMS)}\""]
            wait = rng.randrange(0, 2000)
            lines.append(f"wait {wait}")
            played += wait
        # Untouched play, checked against the frame rate.
        lines += ["move 0 0", "set Loop true", "call Play", "state", f"wait {MEASURE_MS}", "state"]
        stretches.append(number)
        played += MEASURE_MS
        number += 1
    # A last request marks the end, for the last sample of memory and descriptors.
    lines += [f"set Movie {server.url(number + 1, 'ok')}", "wait 100"]
    return lines, stretches


def run_playback(args):
    failures = Failures()
    rng = random.Random(args.seed)
    demo, features = args.movies
    interval = {}
    for name in (demo, features):
        interval[name] = frame_ends(args.glimplay, name)[1]["frameIntervalMs"]
    sampler = Sampler()
    server = FaultServer(open(features, "rb").read(), on_request=sampler.sample)
    width, height = 550, 400
    played_ms = int(args.played_seconds * 1000)
    lines, stretches = playback_script(rng, server, [os.path.abspath(demo), features], played_ms, width, height)
    report = {"playedSeconds": args.played_seconds, "clock": "drive's own (virtual)"}
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write("\n".join(lines) + "\n")
    try:
        started = time.monotonic()
        process = subprocess.Popen([args.glimplay, "drive", demo, "--width", str(width), "--height", str(height),
                                    "--threads", "1", "--script", script.name],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        sampler.pid = process.pid
        out, err = process.communicate(timeout=max(1200, args.played_seconds))
        elapsed = time.monotonic() - started
    finally:
        os.unlink(script.name)
        server.close()
    events = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
    if process.returncode != 0:
        menus = [e for e in events if e.get("event") == "menu"]
        failures.add(f"drive exited with {process.returncode}: {err.strip()[-400:]}; the last menu shown: "
                     f"{menus[-1] if menus else None}; the last line: {events[-1] if events else None}")
    drift = check_stretches(events, interval, demo, features, failures)
    report.update({"wallSeconds": round(elapsed, 1), "movieChanges": len(stretches), "stretches": drift,
                   "resources": sampler.flatness("drive playback", failures)})
    print(f"soak: drive played {args.played_seconds} s of its own clock in {elapsed:.1f} s of wall time, "
          f"{len(stretches)} movies in turn; {drift['checked']} stretches of {MEASURE_MS} ms checked, "
          f"largest difference from the frame rate {drift['worstFrames']} frames")
    return finish(args, report, failures)


def check_stretches(events, interval, demo, features, failures):
    """Between the two `state` answers that close a stretch, the frames advance once per interval."""
    states = [i for i, e in enumerate(events) if e.get("event") == "state"]
    checked, worst = 0, 0
    for a, b in zip(states[0::2], states[1::2]):
        start, end = events[a], events[b]
        frames = sum(1 for e in events[a:b] if e.get("event") == "frame")
        elapsed = end["time"] - start["time"]
        movie_interval = interval[demo] if checked % 2 == 0 else interval[features]  # movies alternate
        expected = elapsed // movie_interval
        if not start["playing"]:
            failures.add(f"stretch at {start['time']} ms: not playing after Play")
        difference = abs(frames - expected)
        worst = max(worst, difference)
        if difference > 1:
            failures.add(f"stretch at {start['time']} ms: {frames} frames in {elapsed} ms, {expected} due")
        checked += 1
    return {"checked": checked, "worstFrames": worst}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["download", "playback"])
    parser.add_argument("--glimplay", required=True)
    parser.add_argument("--desktop")
    parser.add_argument("--demo")
    parser.add_argument("--movies", nargs=2)
    parser.add_argument("--deliveries", type=int, default=1000)
    parser.add_argument("--desktop-deliveries", type=int, default=100)
    parser.add_argument("--played-seconds", type=float, default=1800)
    parser.add_argument("--stall-seconds", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--json")
    args = parser.parse_args()
    return run_download(args) if args.mode == "download" else run_playback(args)


if __name__ == "__main__":
    sys.exit(main())
