"""Contact sheets: frames side by side in one picture, and the small PNG writer they need.

Posters go through the module's own writer (Movie.save_png, the command line's bytes); a sheet is
put together here from NumPy pictures, so it is written with zlib: 8-bit RGB, filter 0 rows.
"""
from __future__ import annotations

import os
import struct
import zlib

import numpy as np

GAP = 4                      # pixels between cells and around the sheet
SHEET_BACKGROUND = (40, 40, 40)


def sheet_columns(count: int) -> int:
    return max(1, min(4, count))


def tile(pictures: list[np.ndarray]) -> np.ndarray:
    """Pictures ((h, w, 3 or 4) uint8) in rows of up to four, each centred in a cell of the largest size."""
    columns = sheet_columns(len(pictures))
    rows = (len(pictures) + columns - 1) // columns
    cell_h = max(p.shape[0] for p in pictures)
    cell_w = max(p.shape[1] for p in pictures)
    sheet = np.empty((GAP + rows * (cell_h + GAP), GAP + columns * (cell_w + GAP), 3), np.uint8)
    sheet[:, :] = SHEET_BACKGROUND
    for index, picture in enumerate(pictures):
        row, column = divmod(index, columns)
        top = GAP + row * (cell_h + GAP) + (cell_h - picture.shape[0]) // 2
        left = GAP + column * (cell_w + GAP) + (cell_w - picture.shape[1]) // 2
        sheet[top:top + picture.shape[0], left:left + picture.shape[1]] = picture[:, :, :3]
    return sheet


def png_bytes(rgb: np.ndarray) -> bytes:
    """An (h, w, 3) uint8 picture as a PNG file's bytes."""
    height, width, _ = rgb.shape

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = np.zeros((height, 1 + width * 3), np.uint8)  # each row: filter type 0, then RGB
    rows[:, 1:] = np.ascontiguousarray(rgb, np.uint8).reshape(height, width * 3)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows.tobytes(), 6))
            + chunk(b"IEND", b""))


def write_atomically(path: str, data: bytes) -> None:
    """Writes under a temporary name beside the file and renames: the file is whole or absent."""
    temporary = f"{path}.{os.getpid()}.part"
    try:
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    finally:
        if os.path.exists(temporary):
            os.unlink(temporary)
