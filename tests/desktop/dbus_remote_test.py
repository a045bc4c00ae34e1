#!/usr/bin/env python3
"""The desktop player driven over a private session bus by real clients: playerctl (the
media-player remote), busctl (the player's own interface), dbus-send (an error's name) and
dbus-monitor (signals). Run it inside its own bus:

    dbus-run-session -- dbus_remote_test.py GLIMPLAY_DESKTOP GLMC MOVIE_SOURCE

The movie (tests/fixtures/desktop/remote.json) has 40 frames at 10 per second, is red in frame 0
and green afterwards, and sends the command "hello" "world" in frame 5.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

MPRIS = "org.mpris.MediaPlayer2.glimplay"
PLAYER = "org.glimplay.Player"
PATH = "/org/glimplay/Player"
INTERFACE = "org.glimplay.Player1"


class Failure(Exception):
    pass


def run(*args, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=10)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result


def expect(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=10.0):
    """Calls probe() until it returns something true; that value."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = probe()
        except (Failure, subprocess.TimeoutExpired) as error:
            last = error
        else:
            if last:
                return last
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what} (last: {last!r})")


def playerctl(*args, check=True):
    return run("playerctl", "-p", "glimplay", *args, check=check).stdout.strip()


def busctl(*args, service=PLAYER):
    return run("busctl", "--user", args[0], service, PATH, INTERFACE, *args[1:]).stdout.strip()


def frame_num(service=PLAYER):
    return busctl("get-property", "FrameNum", service=service)


def png_pixel(path, x_fraction, y_fraction):
    """The RGB of one pixel of an 8-bit RGB or RGBA PNG, its five row filters undone."""
    data = open(path, "rb").read()
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    offset, idat = 8, b""
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    expect(depth == 8 and colour in (2, 6), f"{path}: an unexpected pixel format ({depth}, {colour})")
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    previous, row_index = bytearray(stride), int(height * y_fraction)
    for y in range(row_index + 1):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
    x = int(width * x_fraction)
    return tuple(previous[x * bpp:x * bpp + 3])


def start_player(work, *args, env_extra=None):
    """A player with its own cache and configuration folders under `work`; its output in `work`/players."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CACHE_HOME=os.path.join(work, "cache"),
               XDG_CONFIG_HOME=os.path.join(work, "config"))
    env.update(env_extra or {})
    players = os.path.join(work, "players")
    os.makedirs(players, exist_ok=True)
    out = open(os.path.join(players, f"player{len(os.listdir(players))}.out"), "w+")
    return subprocess.Popen([DESKTOP, *args], env=env, stdout=out, stderr=subprocess.PIPE, text=True)


def test_mpris(work, movie, monitor_log):
    # A movie shown and not playing (Play=false) is Paused; before its first frame it is Stopped.
    wait_for("the player on the bus, Paused", lambda: playerctl("status", check=False) == "Paused")

    # Metadata: the length from 40 frames at 10 per second, the name, the location and a poster.
    art = wait_for("the poster", lambda: playerctl("metadata", "mpris:artUrl", check=False))
    expect(playerctl("metadata", "mpris:length") == "4000000", "mpris:length is 40 frames at 10 fps")
    expect(playerctl("metadata", "xesam:title") == "remote.glm", "xesam:title is the file name")
    url = playerctl("metadata", "xesam:url")
    expect(urllib.parse.unquote(urllib.parse.urlparse(url).path) == movie, f"xesam:url names the movie: {url}")
    poster = urllib.parse.unquote(urllib.parse.urlparse(art).path)
    expect(poster.startswith(os.path.join(work, "cache", "glimplay")), f"the poster is in the cache: {poster}")
    expect(png_pixel(poster, 0.5, 0.5) == (255, 0, 0), "the poster shows frame 0 (red)")

    # Position in microseconds: 2.5 s at 10 frames per second is frame 25, and reads back.
    playerctl("position", "2.5")
    expect(wait_for("frame 25", lambda: frame_num() == "i 25"), "a position goes to its frame")
    expect(float(playerctl("position")) == 2.5, "the position of frame 25 is 2.5 s")
    wait_for("Seeked", lambda: "member=Seeked" in open(monitor_log).read())
    text = open(monitor_log).read()
    expect("int64 2500000" in text[text.index("member=Seeked"):], "Seeked tells the new position")

    playerctl("play-pause")
    expect(wait_for("Playing", lambda: playerctl("status") == "Playing"), "play-pause plays")
    playerctl("play-pause")
    expect(wait_for("Paused", lambda: playerctl("status") == "Paused"), "play-pause pauses")
    playerctl("stop")
    expect(playerctl("status") == "Stopped" and frame_num() == "i 0", "stop halts at frame 0")

    # LoopStatus is the control's Loop.
    expect(playerctl("loop") == "Track", "a movie loops by default")
    playerctl("loop", "None")
    expect(busctl("get-property", "Loop") == "b false", "LoopStatus None clears Loop")


def test_own_interface(work, monitor_log):
    busctl("set-property", "Loop", "b", "true")
    expect(busctl("get-property", "Loop") == "b true", "Loop is written and read back")
    expect(playerctl("loop") == "Track", "a Loop set through the player's interface is LoopStatus Track")
    busctl("set-property", "FrameNum", "i", "7")
    expect(frame_num() == "i 7", "FrameNum is written and read back")
    busctl("call", "Rewind")
    expect(frame_num() == "i 0", "Rewind goes to frame 0")
    expect(busctl("get-property", "TotalFrames") == "i 40", "TotalFrames of a loaded movie")
    readonly = run("busctl", "--user", "set-property", PLAYER, PATH, INTERFACE, "TotalFrames", "i", "3", check=False)
    expect(readonly.returncode != 0, "TotalFrames is read-only")
    introspection = busctl("introspect")
    for line in (".Zoom", ".SetZoomRect", ".OpenLocation", ".Command", ".FrameNum"):
        expect(line in introspection, f"the introspection data lists {line}")

    # Playing from frame 0 reaches frame 5, whose action sends a command: a signal.
    busctl("call", "Play")
    wait_for("the Command signal", lambda: 'member=Command' in open(monitor_log).read())
    text = open(monitor_log).read()
    after = text[text.index("member=Command"):]
    expect('string "hello"' in after and 'string "world"' in after, "Command carries the command and its args")
    busctl("call", "Stop")


def test_second_player(work):
    second = start_player(work)
    try:
        instance = f"{MPRIS}.instance{second.pid}"
        wait_for("the second player's name", lambda: instance in run("busctl", "--user", "list").stdout)
        names = run("busctl", "--user", "list").stdout
        expect(f"{PLAYER}.instance{second.pid}" in names, "the second player's own name is an instance")
        # Without a movie the frame count is not known yet: the error says so by its name.
        reply = run("dbus-send", "--session", "--print-reply", f"--dest={PLAYER}.instance{second.pid}", PATH,
                    "org.freedesktop.DBus.Properties.Get", f"string:{INTERFACE}", "string:TotalFrames", check=False)
        expect(reply.returncode != 0 and "org.glimplay.Error.Pending" in reply.stderr,
               f"TotalFrames before the header is org.glimplay.Error.Pending: {reply.stderr.strip()}")
        bad = run("busctl", "--user", "call", f"{PLAYER}.instance{second.pid}", PATH, INTERFACE, "OpenLocation", "s",
                  "javascript:alert(1)", check=False)
        expect(bad.returncode != 0, "a location of another scheme is refused")
    finally:
        second.terminate()
        second.wait(timeout=10)


def test_unplayable_movie_fails_the_job(work):
    """A file that is not a movie opens a window saying so; closing it ends the player with 1."""
    notes = os.path.join(work, "notes.glm")
    with open(notes, "w") as f:
        f.write("not a movie")
    player = start_player(work, notes)
    try:
        instance = f"{MPRIS}.instance{player.pid}"
        wait_for("the unplayable movie's player", lambda: instance in run("busctl", "--user", "list").stdout)
        run("busctl", "--user", "call", instance, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", "Quit")
        status = player.wait(timeout=10)
        _, err = player.communicate(timeout=10)
        expect(status == 1, f"a movie that could not be shown fails the job (status {status})")
        expect("not a Glimmora movie" in err, f"the reason is on standard error: {err!r}")
    finally:
        if player.poll() is None:
            player.terminate()
            player.wait(timeout=10)


def test_without_bus(work, movie):
    quiet = start_player(work, "--no-dbus", movie)
    lonely = start_player(work, movie, env_extra={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
    time.sleep(1.0)
    names = run("busctl", "--user", "list").stdout
    for process in (quiet, lonely):
        expect(process.poll() is None, "a player without the bus plays on")
        expect(f"instance{process.pid}" not in names, "a player without the bus takes no name")
        process.terminate()
    _, lonely_err = lonely.communicate(timeout=10)
    quiet.communicate(timeout=10)
    expect("warning" in lonely_err and "session bus" in lonely_err, f"a missing bus is a warning: {lonely_err!r}")


def main():
    global DESKTOP
    DESKTOP, glmc, source = sys.argv[1:4]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("run me inside dbus-run-session", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as work:
        movie = os.path.join(work, "remote.glm")
        run(glmc, source, "-o", movie)
        monitor_log = os.path.join(work, "monitor.log")
        monitor = subprocess.Popen(["dbus-monitor", "--session", f"type='signal',interface='{INTERFACE}'",
                                    "type='signal',member='Seeked'"],
                                   stdout=open(monitor_log, "w"), stderr=subprocess.DEVNULL)
        first = start_player(work, "--param", "Play=false", movie)
        try:
            test_mpris(work, movie, monitor_log)
            test_own_interface(work, monitor_log)
            test_second_player(work)
            test_unplayable_movie_fails_the_job(work)
            test_without_bus(work, movie)
            run("busctl", "--user", "call", MPRIS, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", "Quit")
            expect(first.wait(timeout=10) == 0, "Quit ends the player")
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
        finally:
            for process in (first, monitor):
                if process.poll() is None:
                    process.terminate()
            _, err = first.communicate(timeout=10)
            if err:
                print(err, file=sys.stderr, end="")
    print("the player answers playerctl, busctl and dbus-monitor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
