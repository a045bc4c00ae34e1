"""Glimmora movies (.glm) from Python: frames as NumPy arrays, and video files.

    import glimplay
    movie = glimplay.Movie("demo.glm")
    picture = movie.render(12, width=1100)          # (height, width, 4) uint8 RGBA
    for picture in movie.frames(0, 24): ...          # as `glimplay export` renders them
    movie.export("demo.mp4")                         # H.264; .webm VP9; .gif

Errors raise glimplay.MovieError with the command line's messages; what a damaged movie lacks is
reported through the warnings module.
"""

from ._glimplay import (FrameIterator, Movie, MovieError, PlayedIterator,  # noqa: F401
                        StreamingMovie, __version__)

for _name in ("FrameIterator", "Movie", "MovieError", "PlayedIterator", "StreamingMovie"):
    globals()[_name].__module__ = __name__

__all__ = ["Movie", "MovieError", "StreamingMovie", "FrameIterator", "PlayedIterator"]
