#!/usr/bin/env python3
"""Writes the length and quarter-wave sine tables into src/base/trig.cpp.

Run by hand after changing a table formula; it rewrites only the text between the
"BEGIN GENERATED TABLES" and "END GENERATED TABLES" markers. Every entry is computed with
50-digit decimal arithmetic (standard library only) and rounded half away from zero, and is
cross-checked against the same formula in double precision so that the unit test, which
recomputes the tables in double precision, agrees entry for entry.

  T[i] = round(sqrt(1 + (i/64)^2) * 2^20), i = 0..64;   T[65] = T[64]
  Q[k] = round(sin(k/4 degrees) * 2^31),   k = 0..360;  Q[361] = Q[359]
"""
import decimal
import math
import pathlib
import re
import sys
from decimal import Decimal as D

decimal.getcontext().prec = 50
TARGET = pathlib.Path(__file__).resolve().parent.parent / "src" / "base" / "trig.cpp"


def arctan_inverse(n):
    """atan(1/n) by its Taylor series."""
    x = D(1) / n
    x2 = x * x
    term, total, k = x, x, 1
    while True:
        term *= -x2
        step = term / (2 * k + 1)
        if abs(step) < D(10) ** -55:
            return total
        total += step
        k += 1


PI = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)  # Machin


def sin_decimal(x):
    term, total, k = x, x, 1
    while abs(term) > D(10) ** -55:
        term *= -x * x / ((2 * k) * (2 * k + 1))
        total += term
        k += 1
    return total


def round_half_away(value):
    return int(value.to_integral_value(rounding=decimal.ROUND_HALF_UP))


def length_table():
    table = []
    for i in range(65):
        exact = (1 + (D(i) / 64) ** 2).sqrt() * 2**20
        check = math.floor(math.sqrt(1.0 + (i / 64.0) ** 2) * 2.0**20 + 0.5)
        table.append(round_half_away(exact))
        assert table[-1] == check, f"T[{i}] differs in double precision"
    table.append(table[64])
    return table


def quarter_sine_table():
    table = []
    for k in range(361):
        exact = sin_decimal(D(k) / 4 * PI / 180) * 2**31
        check = math.floor(math.sin(k / 4.0 * math.pi / 180.0) * 2.0**31 + 0.5)
        table.append(round_half_away(exact))
        assert table[-1] == check, f"Q[{k}] differs in double precision"
    table.append(table[359])
    return table


def format_array(declaration, values, per_line, width):
    lines = [declaration + " = {"]
    for start in range(0, len(values), per_line):
        chunk = values[start:start + per_line]
        lines.append("    " + " ".join(f"{v:#0{width}x}," for v in chunk))
    lines.append("};")
    return "\n".join(lines)


def main():
    generated = "\n".join([
        "// BEGIN GENERATED TABLES (scripts/gen_trig_tables.py)",
        "// T[i] = round(sqrt(1 + (i/64)^2) * 2^20), i = 0..64; T[65] = T[64] so that i = 64 may",
        "// read T[i + 1].",
        format_array("const int32_t kLengthTable[kLengthTableSize]", length_table(), 6, 10),
        "",
        "// Q[k] = round(sin(k/4 degrees) * 2^31), k = 0..360; Q[361] = Q[359] (the mirror image",
        "// past 90 degrees) so that k = 360 may read Q[k + 1].",
        format_array("const uint32_t kQuarterSineTable[kQuarterSineTableSize]",
                     quarter_sine_table(), 6, 10),
        "// END GENERATED TABLES",
    ])
    text = TARGET.read_text()
    pattern = re.compile(r"// BEGIN GENERATED TABLES.*?// END GENERATED TABLES", re.S)
    if not pattern.search(text):
        sys.exit(f"{TARGET}: generated-table markers not found")
    TARGET.write_text(pattern.sub(lambda _: generated, text))


if __name__ == "__main__":
    main()
