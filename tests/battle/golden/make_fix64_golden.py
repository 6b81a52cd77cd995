#!/usr/bin/env python3
"""Writes fix64_golden.txt: expected raw results of the fixed-point operators on many pairs, and
checksums of the sine and cosine tables. Python integers are exact, so every wrap, shift and
truncation below is computed from its definition, not by the code it checks.

Run from this folder: python3 make_fix64_golden.py > fix64_golden.txt
"""
import random
from decimal import Decimal, getcontext

BITS = 64
MOD = 1 << BITS
HALF = 1 << (BITS - 1)


def wrap(x):
    return ((x + HALF) % MOD) - HALF


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def add(a, b): return wrap(a + b)
def sub(a, b): return wrap(a - b)
def mul(a, b): return wrap(a * b) >> 16          # Python's >> floors: arithmetic shift
def div(a, b): return 0 if b == 0 else wrap(trunc_div(wrap(a << 16), b))
def rem(a, b):
    if b == 0:
        return a
    r = abs(a) % abs(b)
    return wrap(-r if a < 0 else r)


def table(kind):
    getcontext().prec = 50
    pi = Decimal("3.14159265358979323846264338327950288419716939937510582097494459")
    out = []
    for i in range(4096):
        x = 2 * pi * i / 4096
        # Taylor series about 0 after reducing to [-pi, pi].
        while x > pi:
            x -= 2 * pi
        term = Decimal(1) if kind == "cos" else x
        total = term
        n = 0 if kind == "cos" else 1
        while abs(term) > Decimal("1e-45"):
            term = -term * x * x / ((n + 1) * (n + 2))
            n += 2
            total += term
        out.append(int((total * 10000).to_integral_value()))
    return out


def main():
    one = 1 << 16
    edges = [0, 1, -1, 2, -2, one, -one, one + 1, one // 2, 3 * one // 2, -(3 * one // 2),
             (1 << 31) - 1, 1 << 31, -(1 << 31), (1 << 32) + 7, (1 << 47) - 1, -(1 << 47),
             (1 << 48), 3037000499, -3037000499, 3037000500,
             HALF - 1, -HALF, -HALF + 1, 205887, 23592960, 12345678901, -98765432109]
    pairs = [(a, b) for a in edges for b in edges]
    rng = random.Random(20261227)
    for _ in range(4000):
        kind = rng.randrange(4)
        if kind == 0:
            a, b = rng.randrange(-HALF, HALF), rng.randrange(-HALF, HALF)
        elif kind == 1:
            a, b = rng.randrange(-(1 << 40), 1 << 40), rng.randrange(-(1 << 40), 1 << 40)
        elif kind == 2:
            a, b = rng.randrange(-(1 << 24), 1 << 24), rng.randrange(-(1 << 20), 1 << 20)
        else:
            a, b = rng.randrange(-(1 << 50), 1 << 50), rng.randrange(-64, 65)
        pairs.append((a, b))
    print("# a b a+b a-b a*b a/b a%b (raw values)")
    for a, b in pairs:
        print("op", a, b, add(a, b), sub(a, b), mul(a, b), div(a, b), rem(a, b))
    for name in ("sin", "cos"):
        t = table(name)
        weighted = sum((i + 1) * v for i, v in enumerate(t))
        squares = sum(v * v for v in t)
        print("table", name, weighted, squares, t[0], t[1], t[512], t[1024], t[2048], t[3072], t[4095])


if __name__ == "__main__":
    main()
