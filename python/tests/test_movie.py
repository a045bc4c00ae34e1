"""The Python module against the command line: the same pixels, the same facts, safe failures."""
import json
import os
import tempfile
import threading
import unittest
import warnings
from fractions import Fraction

import numpy as np

import glimplay
from support import DEMO, decode_rgb, example, run


def rgb(picture):
    return picture[:, :, :3]


class RenderMatchesCommandLine(unittest.TestCase):
    """render() gives the pixels `glimplay render` writes, byte for byte."""

    def test_frames_and_view_options(self):
        movie = glimplay.Movie(DEMO)
        cases = [  # (frame, keywords, the command line's options)
            (0, {}, []),
            (17, {"width": 301}, ["--width", "301"]),
            (20, {"width": 200, "height": 300, "scale": "noborder", "align": "lt"},
             ["--width", "200", "--height", "300", "--scale", "noborder", "--align", "lt"]),
            (5, {"quality": "low", "background": "#102030"}, ["--quality", "low", "--bgcolor", "102030"]),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for frame, keywords, options in cases:
                with self.subTest(frame=frame, **keywords):
                    picture = movie.render(frame, **keywords)
                    height, width, channels = picture.shape
                    self.assertEqual((picture.dtype, channels), (np.uint8, 4))
                    self.assertTrue((picture[:, :, 3] == 255).all())
                    png = os.path.join(folder, f"{frame}.png")
                    run("render", DEMO, "--frame", frame, "-o", png, *options)
                    np.testing.assert_array_equal(rgb(picture), decode_rgb(png, width, height)[0])

    def test_frame_past_the_end_renders_the_last_with_a_warning(self):
        movie = glimplay.Movie(DEMO)
        with self.assertWarnsRegex(UserWarning, "has no frame 99999"):
            last = movie.render(99999)
        np.testing.assert_array_equal(last, movie.render(movie.frame_count - 1))

    def test_info_is_the_command_lines(self):
        movie = glimplay.Movie(DEMO)
        self.assertEqual(movie.info, json.loads(run("info", "--json", DEMO)))
        self.assertEqual(movie.frame_count, movie.info["frameCount"])
        self.assertEqual(movie.frame_rate, Fraction(movie.info["frameRate"]).limit_denominator(256))
        self.assertEqual(movie.size, movie.render(0).shape[1::-1])
        self.assertEqual(movie.warnings, [])

    def test_bytes_and_paths_are_the_same_movie(self):
        with open(DEMO, "rb") as f:
            data = f.read()
        from_path = glimplay.Movie(DEMO).render(9)
        for source in (data, bytearray(data), memoryview(data)):
            np.testing.assert_array_equal(glimplay.Movie(source).render(9), from_path)


class FramesMatchExport(unittest.TestCase):
    """frames() and played() give the pictures `glimplay export` writes."""

    def check_sequence(self, movie_path, pictures, options):
        with tempfile.TemporaryDirectory() as folder:
            run("export", movie_path, "-o", os.path.join(folder, "f%04d.png"), "-q", *options)
            names = sorted(os.listdir(folder))
            self.assertEqual(len(names), len(pictures))
            height, width = pictures[0].shape[:2]
            exported = [decode_rgb(os.path.join(folder, name), width, height)[0] for name in names]
        np.testing.assert_array_equal(np.stack([rgb(p) for p in pictures]), np.stack(exported))

    def test_frame_range(self):
        pictures = list(glimplay.Movie(DEMO).frames(10, 16, width=275))
        self.check_sequence(DEMO, pictures, ["--from", "10", "--to", "15", "--width", "275"])

    def test_as_played(self):
        pictures = list(glimplay.Movie(example("buttons")).played(seconds=0.5))
        self.check_sequence(example("buttons"), pictures, ["--as-played", "--seconds", "0.5"])

    def test_a_range_past_the_end_stops_with_a_warning(self):
        movie = glimplay.Movie(DEMO)
        last = movie.frame_count - 1
        with self.assertWarnsRegex(UserWarning, f"ends at frame {last}"):
            pictures = list(movie.frames(last - 1, last + 5, width=50))
        self.assertEqual(len(pictures), 2)


class BadInput(unittest.TestCase):
    """Whatever the input, a Python exception or a warning: never a crash."""

    def test_not_movies_raise(self):
        with open(DEMO, "rb") as f:
            header = f.read(20)
        sources = [b"", b"GMV", b"XYZ\x04\x00\x10\x00\x00" + bytes(100), bytes(range(256)) * 4,
                   header[:8], "/nonexistent/movie.glm", os.path.dirname(DEMO)]
        for source in sources:
            with self.subTest(source=source[:12]):
                with self.assertRaises(glimplay.MovieError) as raised:
                    glimplay.Movie(source)
                self.assertTrue(str(raised.exception))

    def test_damaged_movie_gives_what_it_has(self):
        with open(DEMO, "rb") as f:
            data = f.read()
        for keep in (len(data) // 2, len(data) - 3, 40):
            with self.subTest(keep=keep):
                with self.assertWarnsRegex(UserWarning, "truncated movie"):
                    movie = glimplay.Movie(data[:keep])
                self.assertTrue(any("truncated" in w for w in movie.warnings))
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    try:
                        picture = movie.render(10_000)
                        self.assertEqual(picture.shape[2], 4)
                    except glimplay.MovieError as error:
                        self.assertIn("no complete frame", str(error))

    def test_bad_arguments_raise_value_errors(self):
        movie = glimplay.Movie(DEMO)
        for keywords in ({"width": 0}, {"height": 20000}, {"quality": "ultra"}, {"scale": "fit"},
                         {"align": "X"}, {"background": "red"}, {"frame": -1}):
            with self.subTest(**keywords), self.assertRaises(ValueError):
                movie.render(**keywords)
        with self.assertRaises(ValueError):
            movie.frames(-2)
        with self.assertRaises(TypeError):
            glimplay.Movie(42)


class Threads(unittest.TestCase):
    def test_two_threads_render_what_one_renders(self):
        jobs = [(DEMO, frame) for frame in range(0, 24, 3)] + [(example("logo"), f) for f in range(0, 61, 5)]
        movies = {path: glimplay.Movie(path) for path, _ in jobs}
        alone = [movies[path].render(frame, width=400) for path, frame in jobs]
        together = [None] * len(jobs)

        def work(indices):
            for i in indices:
                path, frame = jobs[i]
                together[i] = movies[path].render(frame, width=400)

        threads = [threading.Thread(target=work, args=(range(k, len(jobs), 2),)) for k in (0, 1)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for i, picture in enumerate(alone):
            np.testing.assert_array_equal(together[i], picture)

    def test_arrays_outlive_their_movie(self):
        picture = glimplay.Movie(DEMO).render(3)
        again = glimplay.Movie(DEMO).render(3)
        self.assertTrue(picture.flags.owndata or picture.base is not None)
        np.testing.assert_array_equal(picture, again)


class Streaming(unittest.TestCase):
    def test_frames_render_as_they_arrive(self):
        with open(DEMO, "rb") as f:
            data = f.read()
        whole = glimplay.Movie(data)
        stream = glimplay.Movie.stream()
        with self.assertRaises(glimplay.MovieError):
            stream.movie()
        seen = []
        for at in range(0, len(data), 4096):
            stream.append(data[at:at + 4096])
            seen.append(stream.frames_available)
            if stream.frames_available:
                frame = stream.frames_available - 1
                np.testing.assert_array_equal(stream.render(frame), whole.render(frame))
                with self.assertRaises(glimplay.MovieError):
                    stream.render(stream.frames_available)
        self.assertEqual(seen, sorted(seen))
        self.assertTrue(stream.complete)
        self.assertEqual(stream.frames_available, whole.frame_count)
        self.assertEqual(stream.movie().info, whole.info)


class Documentation(unittest.TestCase):
    def test_help_shows_the_signatures(self):
        doc = glimplay.Movie.render.__doc__
        self.assertIn("render(self", doc)
        self.assertIn("width: Optional[int] = None", doc)
        self.assertIn("quality", doc)


if __name__ == "__main__":
    unittest.main()
