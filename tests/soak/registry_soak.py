#!/usr/bin/env python3
"""The registry file against crashes and company: `glimplay register` and `unregister` killed
(SIGKILL) at random points, then several processes registering and unregistering at once while
another program keeps its own keys in the same file and a reader watches it.

What must hold, always:
- the file is a valid REGEDIT4 file, whole: after a kill it is exactly the text before the change
  or exactly the text after it, never a mixture, a truncation or an empty file;
- no key is lost: the keys of the other program are all there, with their newest values (a
  writer that read the file before another's change and wrote after it would take that change
  back: the other program's counter would go down);
- the lock never stays held by a dead process (flock: the kernel releases it with the process),
  so every later run finishes, and the temporary files a killed writer left are removed by the
  next writer.

The other program follows the file's rules: an exclusive flock on "<file>.lock" from its read
to its rename, the new text written to a temporary file beside the file, synced, renamed over.

Usage: registry_soak.py --glimplay PATH [--kills N] [--concurrent-seconds S] [--workers W]
                        [--foreign-keys K] [--seed SEED]
Prints the figures of each phase; exit status 0 when everything held, 1 with the first broken
rule otherwise.
"""

import argparse
import fcntl
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

HEADER = "REGEDIT4"
COUNTER_KEY = "HKEY_CURRENT_USER\\Software\\Soak\\Counter"
REGISTERED_KEY = "HKEY_CLASSES_ROOT\\Glimmora.Glimmora"
RUN_TIMEOUT = 60  # seconds a run may take before the lock is taken to be stuck


class Broken(Exception):
    """A rule of the file was broken."""


# ---- Reading the file, strictly, as written ----

QUOTED = r'"((?:[^"\\]|\\[\\"])*)"'
VALUE_LINE = re.compile(r'^(?:@|' + QUOTED + r')=(?:' + QUOTED + r'|hex\(1\):(.*))$')


def unquote(text):
    return re.sub(r'\\([\\"])', r'\1', text)


def parse_registry(text):
    """The file's keys as {path: {name: data}} (names as written); Broken when it is damaged."""
    lines = text.split("\n")
    if not lines or lines[0] != HEADER:
        raise Broken("the file does not start with REGEDIT4: %r" % text[:40])
    if not text.endswith("\n"):
        raise Broken("the file does not end with a line break (cut short?)")
    keys, section = {}, None
    index = 1
    while index < len(lines):
        line = lines[index]
        index += 1
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            if not line.endswith("]"):
                raise Broken("line %d: a broken key line %r" % (index, line))
            section = line[1:-1]
            keys.setdefault(section, {})
            continue
        match = VALUE_LINE.match(line)
        if not match or section is None:
            raise Broken("line %d: not a value line %r" % (index, line))
        name = unquote(match.group(1)) if match.group(1) is not None else ""
        if match.group(2) is not None:
            data = unquote(match.group(2))
        else:
            hex_text = match.group(3)
            while hex_text.endswith("\\"):
                hex_text = hex_text[:-1] + lines[index].strip()
                index += 1
            raw = bytes(int(b, 16) for b in hex_text.split(","))
            if not raw.endswith(b"\0"):
                raise Broken("line %d: hex(1) data without its final 00" % index)
            data = raw[:-1].decode("latin-1")
        keys[section][name] = data
    return keys


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


# ---- The other program: its keys, its counter, written by the file's rules ----

def foreign_text(count):
    """A registry of `count` keys of another program, and the counter this soak bumps."""
    out = [HEADER, ""]
    # Every key is a section of its own, the parents of the counter's too, as writers keep them.
    sections = {"HKEY_CLASSES_ROOT": {}, "HKEY_CURRENT_USER": {}, "HKEY_CURRENT_USER\\Software": {},
                "HKEY_CURRENT_USER\\Software\\Soak": {}, COUNTER_KEY: {"count": "0"}}
    for i in range(count):
        sections["HKEY_CLASSES_ROOT\\Soak.Other.%05d" % i] = {
            "": "another program's key %d" % i,
            "Path": "C:\\\\Program Files\\\\Other\\\\other%d.dll" % i,
        }
    for path in sorted(sections, key=lambda p: p.lower()):
        out.append("[%s]" % path)
        for name, data in sections[path].items():
            out.append(('@' if name == "" else '"%s"' % name) + '="%s"' % data)
        out.append("")
    return "\n".join(out) + "\n"


def foreign_part(keys):
    return {path: values for path, values in keys.items() if "Soak" in path}


class LockedFile:
    """The file's lock as its writers take it: an exclusive flock on "<file>.lock"."""

    def __init__(self, path, wait=True):
        self.fd = os.open(path + ".lock", os.O_RDWR | os.O_CREAT, 0o644)
        try:
            fcntl.flock(self.fd, fcntl.LOCK_EX | (0 if wait else fcntl.LOCK_NB))
        except OSError:
            os.close(self.fd)
            raise

    def close(self):
        os.close(self.fd)


def bump_counter(path, value):
    """Sets the counter to `value` as a writer of the file must: under the lock, whole."""
    lock = LockedFile(path)
    try:
        text = read_text(path)
        new_text, replaced = re.subn(r'^"count"="\d+"$', '"count"="%d"' % value, text, flags=re.M)
        if replaced != 1:
            raise Broken("the counter is missing from the file")
        fd, temp = tempfile.mkstemp(prefix="other-program.", dir=os.path.dirname(path))
        with os.fdopen(fd, "wb") as f:
            f.write(new_text.encode("latin-1"))
            f.flush()
            os.fsync(f.fileno())
        os.rename(temp, path)
    finally:
        lock.close()


def assert_lock_free(path):
    try:
        LockedFile(path, wait=False).close()
    except BlockingIOError:
        raise Broken("the lock is held although no writer is running")


def leftover_temp_files(path):
    prefix = os.path.basename(path) + ".tmp-"
    return [n for n in os.listdir(os.path.dirname(path)) if n.startswith(prefix)]


# ---- Runs of glimplay ----

class Runner:
    def __init__(self, glimplay, registry, data_home):
        self.glimplay = glimplay
        self.registry = registry
        self.env = dict(os.environ, XDG_DATA_HOME=data_home, GLIMPLAY_REGISTRY=registry)

    def start(self, command):
        return subprocess.Popen([self.glimplay, command, "--registry", self.registry], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def run(self, command):
        """Runs to the end; Broken when it fails or does not end (a stuck lock)."""
        process = self.start(command)
        try:
            _, err = process.communicate(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Broken("glimplay %s did not end within %d s (a lock held by a dead process?)"
                         % (command, RUN_TIMEOUT))
        if process.returncode != 0:
            raise Broken("glimplay %s failed (%d): %s" % (command, process.returncode, err.decode()))

    def run_killed(self, command, delay, trigger=None):
        """Starts the command and kills it `delay` seconds after `trigger()` first holds (at once
        without one); whether it was still running then."""
        process = self.start(command)
        if trigger is not None:
            while process.poll() is None and not trigger():
                time.sleep(0.0002)
        try:
            process.wait(timeout=delay)
            process.communicate()
            return False
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            process.communicate()
            return process.returncode == -signal.SIGKILL


def lock_busy(path):
    """Whether a writer holds the file's lock now (taken and given back at once when free)."""
    try:
        LockedFile(path, wait=False).close()
        return False
    except BlockingIOError:
        return True


def timed_run(runner, command):
    start = time.monotonic()
    runner.run(command)
    return time.monotonic() - start


# ---- Phase 1: kills ----

def kill_phase(glimplay, folder, kills, foreign_keys, rng):
    registry = os.path.join(folder, "kills", "registry.reg")
    os.makedirs(os.path.dirname(registry))
    with open(registry, "w") as f:
        f.write(foreign_text(foreign_keys))
    runner = Runner(glimplay, registry, os.path.join(folder, "kills", "data"))
    # The texts of the two states, from runs that end, and how long each run takes.
    durations = {"register": timed_run(runner, "register")}
    registered = read_text(registry)
    durations["unregister"] = timed_run(runner, "unregister")
    unregistered = read_text(registry)
    texts = {"register": registered, "unregister": unregistered}
    if REGISTERED_KEY not in parse_registry(registered) or registered == unregistered:
        raise Broken("register did not add the player's keys")
    expected_foreign = foreign_part(parse_registry(unregistered))

    # Where a kill lands: anywhere in the run, while the run holds the lock (reading, changing,
    # writing, renaming), or once its temporary file exists (writing, syncing, renaming).
    def anywhere(command):
        return None, rng.uniform(0, durations[command] * 1.1)

    def holding_lock(command):
        return (lambda: lock_busy(registry)), rng.uniform(0, 0.005)

    def writing(command):
        return (lambda: bool(leftover_temp_files(registry))), rng.uniform(0, 0.002)

    modes = {"anywhere": anywhere, "holding the lock": holding_lock, "writing": writing}
    current = unregistered
    figures = {mode: {"killed": 0, "changed": 0, "temp left": 0} for mode in modes}
    for k in range(kills):
        command = rng.choice(["register", "unregister"])
        mode = rng.choice(list(modes))
        trigger, delay = modes[mode](command)
        killed = runner.run_killed(command, delay, trigger)
        text = read_text(registry)
        if text != current and text != texts[command]:
            parse_registry(text)  # says how it is damaged, when it is
            raise Broken("kill %d (%s, %s): the file is neither the old nor the new text"
                         % (k, command, mode))
        if foreign_part(parse_registry(text)) != expected_foreign:
            raise Broken("kill %d: the other program's keys changed" % k)
        assert_lock_free(registry)
        counts = figures[mode]
        counts["killed"] += killed
        counts["changed"] += text != current
        counts["temp left"] += bool(leftover_temp_files(registry))
        current = text
        if k % 25 == 24:  # now and then a run that ends: it must find the lock free and tidy up
            runner.run("register")
            current = read_text(registry)
            if current != registered or leftover_temp_files(registry):
                raise Broken("a run after kills left the file or its temporary files wrong")
    runner.run("register")
    if read_text(registry) != registered or leftover_temp_files(registry):
        raise Broken("the last run did not leave the registered text alone")
    print("kills: %d runs of register and unregister (%.0f and %.0f ms each uninterrupted, with "
          "%d keys of another program in the file); every file after a kill was the old or the "
          "new text" % (kills, durations["register"] * 1000, durations["unregister"] * 1000,
                        foreign_keys))
    for mode, counts in figures.items():
        print("  killed %s: %d (the change done in %d; a half-written temporary file left by %d)"
              % (mode, counts["killed"], counts["changed"], counts["temp left"]))


# ---- Phase 2: at once ----

class Shared:
    def __init__(self):
        self.failure = None
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.counts = {}

    def fail(self, message):
        with self.lock:
            if self.failure is None:
                self.failure = message
        self.stop.set()

    def add(self, name, n=1):
        with self.lock:
            self.counts[name] = self.counts.get(name, 0) + n


def concurrent_phase(glimplay, folder, seconds, workers, foreign_keys, rng):
    registry = os.path.join(folder, "together", "registry.reg")
    os.makedirs(os.path.dirname(registry))
    with open(registry, "w") as f:
        f.write(foreign_text(foreign_keys))
    # The states the player's keys may be in: none yet, registered, unregistered.
    probe = Runner(glimplay, registry, os.path.join(folder, "together", "probe"))
    states = [player_part(parse_registry(read_text(registry)))]
    probe.run("register")
    states.append(player_part(parse_registry(read_text(registry))))
    probe.run("unregister")
    states.append(player_part(parse_registry(read_text(registry))))
    expected_foreign = foreign_part(parse_registry(read_text(registry)))
    shared = Shared()
    written = [0]  # the counter's last value written

    def worker(index, seed):
        local = random.Random(seed)
        # Every worker a user's process: the same registry and the same desktop folder.
        runner = Runner(glimplay, registry, os.path.join(folder, "together", "data"))
        try:
            while not shared.stop.is_set():
                command = local.choice(["register", "unregister"])
                if local.random() < 0.2:  # one run in five dies half-way
                    if runner.run_killed(command, local.uniform(0, 0.3)):
                        shared.add("killed")
                else:
                    runner.run(command)
                    shared.add(command)
        except Broken as e:
            shared.fail("worker %d: %s" % (index, e))

    def other_program():
        try:
            while not shared.stop.is_set():
                bump_counter(registry, written[0] + 1)
                written[0] += 1
                time.sleep(0.005)
        except (Broken, OSError) as e:
            shared.fail("the other program: %s" % e)

    def reader():
        last = 0
        try:
            while not shared.stop.is_set():
                keys = parse_registry(read_text(registry))
                check_together(keys, states, expected_foreign)
                count = int(keys[COUNTER_KEY]["count"])
                if count < last:
                    raise Broken("the counter went back from %d to %d: a change was lost" % (last, count))
                last = count
                shared.add("reads")
        except Broken as e:
            shared.fail("reader: %s" % e)

    threads = [threading.Thread(target=worker, args=(i, rng.random())) for i in range(workers)]
    threads += [threading.Thread(target=other_program), threading.Thread(target=reader)]
    for t in threads:
        t.start()
    shared.stop.wait(seconds)
    shared.stop.set()
    for t in threads:
        t.join()
    if shared.failure:
        raise Broken(shared.failure)
    keys = parse_registry(read_text(registry))
    check_together(keys, states, expected_foreign)
    if int(keys[COUNTER_KEY]["count"]) != written[0]:
        raise Broken("the counter is %s, the other program last wrote %d: a change was lost"
                     % (keys[COUNTER_KEY]["count"], written[0]))
    assert_lock_free(registry)
    probe.run("register")  # tidies what the killed runs left
    if leftover_temp_files(registry):
        raise Broken("temporary files are left after a run that ended")
    c = shared.counts
    print("together: %d processes for %.0f s: %d registers, %d unregisters ended, %d killed "
          "half-way; the other program changed its key %d times; %d reads, all whole"
          % (workers, seconds, c.get("register", 0), c.get("unregister", 0), c.get("killed", 0),
             written[0], c.get("reads", 0)))


def player_part(keys):
    return {path: values for path, values in keys.items() if "Soak" not in path}


def check_together(keys, states, expected_foreign):
    foreign = foreign_part(keys)
    foreign_without_counter = {p: v for p, v in foreign.items() if p != COUNTER_KEY}
    expected = {p: v for p, v in expected_foreign.items() if p != COUNTER_KEY}
    if foreign_without_counter != expected or COUNTER_KEY not in foreign:
        raise Broken("the other program's keys changed")
    if player_part(keys) not in states:
        raise Broken("the player's keys are in none of the states a whole change leaves")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--glimplay", required=True, help="the glimplay program")
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--concurrent-seconds", type=float, default=60)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--foreign-keys", type=int, default=5000,
                        help="keys of another program in the file (they make a write take longer)")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print("registry soak: seed %d" % seed)
    with tempfile.TemporaryDirectory(prefix="registry-soak.") as folder:
        try:
            if args.kills > 0:
                kill_phase(args.glimplay, folder, args.kills, args.foreign_keys, rng)
            if args.concurrent_seconds > 0:
                concurrent_phase(args.glimplay, folder, args.concurrent_seconds, args.workers,
                                 args.foreign_keys, rng)
        except Broken as e:
            print("registry soak: FAILED: %s (seed %d)" % (e, seed), file=sys.stderr)
            return 1
    print("registry soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
