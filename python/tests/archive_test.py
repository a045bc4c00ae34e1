"""glimplay-archive on Dask clusters of two workers: 200 generated movies, damaged files and
duplicates; a worker killed in the middle of the run; every movie once in the index, posters as
`glimplay render` writes them, and a second run that does nothing; movies over the memory and
time limits recorded as failed while the run goes on."""
import hashlib
import http.server
import logging
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import dask
from distributed import Client, LocalCluster

import glimplay
from glimplay.archive import runner
from glimplay.archive.sources import Source, collect_sources, read_source

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from archive_fixtures import make_damaged, make_duplicates, make_limit_breakers, make_movies  # noqa: E402
from support import run  # noqa: E402

ARCHIVE = os.environ.get("GLIMPLAY_ARCHIVE", "glimplay-archive")

# The index as facts, without times: what two runs over the same sources must agree on.
FACTS = {
    "movies": "SELECT sha256, bytes, status, error, version, frame_rate, frame_count, width, height, truncated, "
              "poster_frame FROM movies ORDER BY sha256",
    "sources": "SELECT location, sha256, size, error FROM sources ORDER BY location",
    "frames": "SELECT * FROM frames ORDER BY sha256, role, frame",
    "definitions": "SELECT * FROM definitions ORDER BY sha256, kind",
    "warnings": "SELECT * FROM warnings ORDER BY sha256, message",
    "errors": "SELECT * FROM errors ORDER BY sha256, stage, message",
    "outputs": "SELECT * FROM outputs ORDER BY sha256, kind",
}


def archive(*arguments, check=True):
    done = subprocess.run([ARCHIVE, *map(str, arguments)], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"glimplay-archive {' '.join(map(str, arguments))}: {done.stderr}")
    return done


def facts(out):
    with sqlite3.connect(os.path.join(out, "index.sqlite")) as database:
        return {table: database.execute(statement).fetchall() for table, statement in FACTS.items()}


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class ArchiveRun(unittest.TestCase):
    """The first run joins the test's own cluster (--scheduler), and one of its workers is killed
    while it runs; the second starts a local cluster of its own, as a user's run does."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        cls.collection = os.path.join(root, "collection")
        cls.movies = make_movies(os.path.join(cls.collection, "movies"), 200)
        cls.damaged = make_damaged(os.path.join(cls.collection, "damaged"), cls.movies[0])
        cls.copies = make_duplicates(os.path.join(cls.collection, "copies"), cls.movies[:3])
        cls.out = os.path.join(root, "archive")
        dask.config.set(runner._dask_settings())
        with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None,
                          silence_logs=logging.CRITICAL) as cluster, Client(cluster) as client:
            cls.killed = cls._run_killing_a_worker(client, cluster.scheduler_address)
            cls.limits = cls._run_breaking_limits(root, cluster.scheduler_address)
            cls.forced = archive(os.path.join(cls.collection, "copies"), "--out", cls.out, "--force",
                                 "--scheduler", cluster.scheduler_address).stderr
        cls.index = facts(cls.out)

    @classmethod
    def _run_killing_a_worker(cls, client, address):
        """Runs the archive on the cluster and kills a worker once 20 movies are in the index."""
        workers = set(client.run(os.getpid).values())
        process = subprocess.Popen([ARCHIVE, cls.collection, "--out", cls.out, "--scheduler", address, "--quiet"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        killed = None
        deadline = time.monotonic() + 120
        while killed is None and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
            if _movies_in(cls.out) >= 20:
                killed = workers.pop()
                os.kill(killed, signal.SIGKILL)
        _, errors = process.communicate(timeout=240)
        if process.returncode != 0:
            raise AssertionError(f"glimplay-archive: {errors}")
        if killed is None:
            return False
        for _ in range(600):  # the nanny starts a new worker in its place
            if len(set(client.run(os.getpid).values()) - workers) == 1:
                return True
            time.sleep(0.1)
        return False

    @classmethod
    def _run_breaking_limits(cls, root, address):
        """A movie over the memory limit, one over the time limit, each beside one within them:
        {movie name: (status, error)}."""
        breakers = make_limit_breakers(os.path.join(root, "limits"))
        found = {}
        for name, limit in (("huge", ["--memory-limit", "300M"]), ("long", ["--time-limit", "3", "--video", "mp4"])):
            out = os.path.join(root, "limits-" + name)
            archive(breakers[name], breakers["small"], "--out", out, "--scheduler", address, "--quiet", *limit)
            with sqlite3.connect(os.path.join(out, "index.sqlite")) as database:
                for location, status, error in database.execute(
                        "SELECT location, status, movies.error FROM sources JOIN movies USING (sha256)"):
                    found[(name, os.path.basename(location))] = (status, error or "")
        return found

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def query(self, statement, *parameters):
        with sqlite3.connect(os.path.join(self.out, "index.sqlite")) as database:
            return database.execute(statement, parameters).fetchall()

    def test_a_worker_was_killed_in_the_middle_and_replaced(self):
        self.assertTrue(self.killed)
        self.assertEqual(self.query("SELECT COUNT(*) FROM movies WHERE status = 'failed'"), [(0,)])

    def test_movies_over_the_limits_are_recorded_and_the_run_goes_on(self):
        cases = {("huge", "huge.glm"): "memory limit", ("long", "long.glm"): "time limit"}
        for key, reason in cases.items():
            with self.subTest(key[0]):
                status, error = self.limits[key]
                self.assertEqual(status, "failed")
                self.assertTrue(error.startswith(reason + ": "), error)
                self.assertEqual(self.limits[(key[0], "small.glm")], ("ok", ""))

    def test_every_content_has_one_row_and_every_file_its_source(self):
        files = self.movies + list(self.damaged.values()) + list(self.copies)
        contents = {sha256(path) for path in files}
        self.assertEqual(len(contents), 200 + len(self.damaged))
        self.assertEqual({row[0] for row in self.index["movies"]}, contents)
        self.assertEqual(len(self.index["movies"]), len(contents))
        self.assertEqual({(row[0], row[1]) for row in self.index["sources"]},
                         {(path, sha256(path)) for path in files})
        for copy, original in self.copies.items():
            self.assertEqual(self.query("SELECT sha256 FROM sources WHERE location = ?", copy),
                             self.query("SELECT sha256 FROM sources WHERE location = ?", original))

    def test_damaged_files_carry_their_error(self):
        cases = {"cut": "damaged", "not_a_movie": "unreadable", "empty": "unreadable", "zip": "unreadable"}
        for name, status in cases.items():
            with self.subTest(name):
                sha = sha256(self.damaged[name])
                (found, error), = self.query("SELECT status, error FROM movies WHERE sha256 = ?", sha)
                self.assertEqual(found, status)
                if status == "unreadable":
                    self.assertIn("not a Glimmora movie", error)
                    self.assertTrue(self.query("SELECT 1 FROM errors WHERE sha256 = ?", sha))
                else:
                    self.assertTrue(self.query("SELECT 1 FROM warnings WHERE sha256 = ? AND message LIKE '%truncated%'",
                                               sha))
        self.assertEqual(self.query("SELECT COUNT(*) FROM movies WHERE status = 'ok'"), [(200,)])

    def test_posters_are_the_command_lines_pictures_and_skip_empty_frames(self):
        rows = self.query("SELECT s.location, m.poster_frame, o.path FROM movies m JOIN sources s USING (sha256) "
                          "JOIN outputs o USING (sha256) WHERE o.kind = 'poster' AND m.status = 'ok' "
                          "AND s.location LIKE '%/movies/%' ORDER BY s.location")
        self.assertEqual(len(rows), 200)
        later = [row for row in rows if row[1] > 0]
        self.assertTrue(later, "some movies begin with an empty frame")
        with tempfile.TemporaryDirectory() as folder:
            for location, frame, path in rows[:6] + later[:4]:
                with self.subTest(location):
                    expected = os.path.join(folder, "poster.png")
                    run("render", location, "--frame", frame, "-o", expected)
                    with open(expected, "rb") as a, open(os.path.join(self.out, path), "rb") as b:
                        self.assertEqual(a.read(), b.read())
                    if frame > 0:  # the frame before holds only the background
                        before = glimplay.Movie(location).render(frame - 1)
                        self.assertTrue((before == before[0, 0]).all())

    def test_outputs_are_on_disk_at_their_recorded_size(self):
        for sha, kind, path, size in self.index["outputs"]:
            self.assertEqual(os.path.getsize(os.path.join(self.out, path)), size, path)
        kinds = self.query("SELECT kind, COUNT(*) FROM outputs JOIN movies USING (sha256) WHERE status = 'ok' "
                           "GROUP BY kind ORDER BY kind")
        self.assertEqual(kinds, [("info", 200), ("poster", 200), ("sheet", 200)])

    def test_a_second_run_on_a_local_cluster_does_nothing(self):
        again = archive(self.collection, "--out", self.out, "--workers", "2")
        self.assertIn("0 movies worked on", again.stderr)
        self.assertEqual(facts(self.out), self.index)
        self.assertEqual(self.query("SELECT COUNT(*) FROM movies WHERE processed_at > "
                                    "(SELECT started_at FROM runs ORDER BY id DESC LIMIT 1)"), [(0,)])

    def test_force_redoes_what_is_done(self):
        self.assertIn("3 movies worked on (3 ok), 0 duplicates, 0 already done", self.forced)

    def test_queries_are_read_only_and_summaries_count(self):
        summary = archive("query", self.out, "--summary").stdout
        self.assertIn("ok\t200", summary)
        self.assertIn("unreadable\t3", summary)
        refused = archive("query", self.out, "DELETE FROM movies", check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("readonly", refused.stderr.replace("read-only", "readonly").replace(" ", ""))
        self.assertEqual(len(facts(self.out)["movies"]), len(self.index["movies"]))


class Sources(unittest.TestCase):
    """Lists and locations: paths are data, only http(s) is fetched, within a size cap."""

    def test_lists_and_folders(self):
        with tempfile.TemporaryDirectory() as root:
            movie = os.path.join(root, "a b;rm -rf x.glm")
            with open(movie, "wb") as f:
                f.write(b"GMV\x01")
            listing = os.path.join(root, "list.txt")
            with open(listing, "w") as f:
                f.write("# a comment\n\na b;rm -rf x.glm\nmissing.glm\nftp://example.com/m.glm\n"
                        "https://example.com/m.glm\n")
            found, problems = collect_sources([listing, root])
            self.assertEqual([source.location for source in found], [movie, "https://example.com/m.glm"])
            self.assertEqual(len(problems), 2)
            self.assertIn("only http and https", problems[1])

    def test_locations_are_fetched_over_http_only_and_capped(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path == "/elsewhere":
                    self.send_response(302)
                    self.send_header("Location", "file:///etc/passwd")
                    self.end_headers()
                    return
                body = b"GMV" + b"x" * 100 if self.path == "/movie.glm" else b""
                self.send_response(200 if body else 404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *arguments):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_port}"
        try:
            self.assertEqual(read_source(Source(base + "/movie.glm")).data, b"GMV" + b"x" * 100)
            cases = [("/movie.glm", 50, "larger than any movie"), ("/gone.glm", 1000, "HTTP 404"),
                     ("/elsewhere", 1000, "not allowed|refused")]
            for path, cap, message in cases:
                with self.subTest(path):
                    fetched = read_source(Source(base + path), timeout=10, cap=cap)
                    self.assertIsNone(fetched.data)
                    self.assertRegex(fetched.error, message)
        finally:
            server.shutdown()


def _movies_in(out):
    try:
        with sqlite3.connect(f"file:{os.path.join(out, 'index.sqlite')}?mode=ro", uri=True) as database:
            return database.execute("SELECT COUNT(*) FROM movies").fetchone()[0]
    except sqlite3.Error:
        return 0


if __name__ == "__main__":
    unittest.main()
