"""Writes float_repr.txt: doubles as 16 hex digits of their bit pattern and Python's repr of them.

The C++ report test reads the table and checks that write_float picks the same shortest digits and decimal
exponent as repr. Run from this folder: python3 make_float_repr.py > float_repr.txt
"""

import math
import random
import struct
from fractions import Fraction


def bits(x: float) -> int:
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b: int) -> float:
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def main() -> None:
    rng = random.Random(20240611)
    values: list[float] = []

    def add(x: float, signed: bool = True) -> None:
        if math.isfinite(x) and x != 0.0:
            values.append(-x if signed and rng.random() < 0.3 else x)

    # Any finite double.
    while len(values) < 1100:
        add(from_bits(rng.getrandbits(64)), signed=False)

    # Subnormals and the edges around them.
    for b in (1, 2, 3, 0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x0010000000000001, 0x7FEFFFFFFFFFFFFF):
        add(from_bits(b))
    for _ in range(300):
        add(from_bits(rng.getrandbits(rng.randint(1, 52))))

    # Powers of ten, and the doubles on either side of a sample of them.
    for k in range(-323, 309):
        add(float(f"1e{k}"))
    for k in rng.sample(range(-323, 309), 180):
        p = float(f"1e{k}")
        add(math.nextafter(p, 0.0))
        add(math.nextafter(p, math.inf))

    # Powers of two and their neighbours.
    for k in rng.sample(range(-1074, 1024), 160):
        p = math.ldexp(1.0, k)
        add(p)
        add(math.nextafter(p, math.inf))

    # Decimal midpoints between neighbouring doubles (the reader rounds them to even).
    for _ in range(200):
        x = abs(from_bits(rng.getrandbits(63)))
        y = math.nextafter(x, math.inf)
        if not math.isfinite(y):
            continue
        mid = (Fraction(x) + Fraction(y)) / 2
        add(float(mid))
        add(y)

    # Short decimals as people type them, with their neighbours, and 17-digit decimals ending in 5.
    for _ in range(180):
        digits = rng.randint(1, 15)
        mant = rng.randint(1, 10**digits - 1)
        x = float(f"{mant}e{rng.randint(-30, 30)}")
        add(x)
        add(math.nextafter(x, math.inf))
    for _ in range(100):
        add(float(f"{rng.randint(10**15, 10**16 - 1)}5e{rng.randint(-320, 290)}"))

    # Around the limits of the fixed layouts and exact integers.
    for x in (1e-5, 9.999999999999999e-6, 1e-6, 1.5e-7, 1e-7, 1e15, 9999999999999998.0, 1e16,
              123.456, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, 2.0**53, 2.0**53 + 2, 2.0**63, 100000.0):
        add(x, signed=False)
        add(math.nextafter(x, 0.0), signed=False)
        add(math.nextafter(x, math.inf), signed=False)

    print("# bits repr")
    for x in values:
        print(f"{bits(x):016x} {x!r}")


if __name__ == "__main__":
    main()
