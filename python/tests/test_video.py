"""Video export (`glimplay export -o x.mp4` and Movie.export): containers, rates, colours, sizes."""
import os
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import glimplay
from support import DEMO, GLIMPLAY, decode_rgb, probe, run

# (extension, codec, full-range tags expected); GIF has palettes, no colour tags.
CONTAINERS = [(".mp4", "h264", True), (".webm", "vp9", True), (".gif", "gif", False)]


class VideoExport(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.movie = glimplay.Movie(DEMO)

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_each_container_from_the_command_line(self):
        rate = self.movie.frame_rate
        for extension, codec, tagged in CONTAINERS:
            with self.subTest(extension=extension):
                video = self.path("demo" + extension)
                run("export", DEMO, "--from", 10, "--to", 15, "--width", 220, "-q", "-o", video)
                stream = probe(video)
                self.assertEqual(stream["codec_name"], codec)
                self.assertEqual(int(stream["nb_read_frames"]), 6)
                self.assertEqual((stream["width"], stream["height"]), (220, 160))
                if tagged:
                    self.assertEqual(stream["r_frame_rate"], f"{rate.numerator}/{rate.denominator}")
                    self.assertEqual(stream["color_range"], "pc")
                    self.assertEqual(stream["color_space"], "smpte170m")
                    self.assertEqual(stream["pix_fmt"], "yuvj420p" if codec == "h264" else "yuv420p")

    def test_colours_come_back(self):
        """A decoded frame shows the rendered colours: range and matrix are tagged right."""
        expected = self.movie.render(12, width=330)[:, :, :3].astype(int)
        height, width = expected.shape[:2]
        for extension, _, _ in CONTAINERS:
            with self.subTest(extension=extension):
                video = self.path("colours" + extension)
                self.movie.export(video, 12, 13, width=330, **({"crf": 10} if extension != ".gif" else {}))
                decoded = decode_rgb(video, width, height, frames=1)[0].astype(int)
                difference = np.abs(decoded - expected)
                self.assertLess(difference.mean(), 4.0)  # compression and chroma subsampling
                # a range or matrix mistake moves every colour, dark and light alike
                self.assertLess(abs(decoded.mean() - expected.mean()), 1.5)

    def test_odd_size_becomes_even_once(self):
        video = self.path("odd.mp4")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.movie.export(video, 0, 3, width=151, height=101)
        self.assertEqual([str(w.message).count("even size") for w in caught], [1])
        stream = probe(video)
        self.assertEqual((stream["width"], stream["height"]), (152, 102))
        # VP9 takes odd sides as they are
        self.movie.export(self.path("odd.webm"), 0, 2, width=151, height=101)
        self.assertEqual(probe(self.path("odd.webm"))["width"], 151)

    def test_as_played_and_settings(self):
        video = self.path("played.mp4")
        run("export", DEMO, "--as-played", "--seconds", "0.5", "--width", 100, "--bitrate", "300k", "-q", "-o", video)
        rate = self.movie.frame_rate
        self.assertEqual(int(probe(video)["nb_read_frames"]), int(np.ceil(0.5 * rate)))

    def test_refusals(self):
        cases = [  # (arguments, exit status, message part)
            (["--crf", "60", "-o", self.path("a.mp4")], 2, "crf 60"),
            (["--crf", "20", "-o", self.path("a.gif")], 2, "GIF has no quality"),
            (["--crf", "20", "--bitrate", "1M", "-o", self.path("a.webm")], 2, "excludes"),
            (["--bitrate", "fast", "-o", self.path("a.webm")], 2, "bit rate fast"),
            (["--from", "5", "--to", "2", "-o", self.path("a.mp4")], 2, "before --from"),
            (["--from", "99999", "-o", self.path("a.mp4")], 1, "past the movie's last frame"),
            (["--format", "y4m", "-o", self.path("a.mp4")], 2, ".y4m file"),
            (["-o", DEMO.replace(".glm", ".mp4") + "/x.mp4"], 1, "cannot"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([GLIMPLAY, "export", DEMO, *arguments], capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(message, done.stderr)
        self.assertEqual(sorted(os.listdir(self.folder.name)), [])  # nothing half-written
        with self.assertRaises(ValueError):
            self.movie.export(self.path("a.mkv"))
        with self.assertRaises(glimplay.MovieError):
            self.movie.export(self.path("a.mp4"), 99999)


if __name__ == "__main__":
    unittest.main()
