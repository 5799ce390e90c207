#!/usr/bin/python3
"""Reference values of the patch-source integral, to about 25 digits.

Writes tests/solution/accurate-references.txt, the table the accurate
evaluation's tests compare with. Run by hand with Debian's python3-mpmath
(/usr/bin/python3 tools/accurate-references.py [OUTPUT]) whenever the cases
change; the output is committed, so no build recomputes it.

The value of a case is

  CN = x / (8 sqrt(pi DXR)) * integral over u from -inf to ln t of
       exp(-(GAMMA (t - s) + LAMBDA s + (x - VR s)^2 / (4 DXR s))) s^(-1/2) Ly(s) Lz(s) du,

with s = e^u (s^(-3/2) ds = s^(-1/2) du), and Ly, Lz the differences of
erfc. The integral is split into pieces on which the integrand changes by a
factor of at most e^4 per unit of the local rate, and
are at most one unit of u long,, and each piece is summed by
a 20-point Gauss-Legendre rule in 30-digit arithmetic. Every value is
computed a second time with pieces half as wide and a 24-point rule; the two
must agree to 1e-18 relative (or 1e-45 absolute), or the generator fails.
"""

import math
import multiprocessing
import os
import sys

import mpmath as mp

mp.mp.dps = 30

# A piece is dropped when the integrand bound on it and beyond it is below
# this (absolute, in CN): far below the 1e-21 tolerance of the tests.
TAIL = 1e-50


class Case:
    def __init__(self, group, V, AL, ATH, ATV, DE, R, LAM, GAM, W, Z1, Z2, x, y, z, t):
        self.group = group
        self.deck = dict(V=V, AL=AL, ATH=ATH, ATV=ATV, DE=DE, R=R, LAM=LAM, GAM=GAM, W=W,
                         Z1=Z1, Z2=Z2)
        self.point = (x, y, z, t)

    def row(self, value):
        d = self.deck
        numbers = [d['V'], d['AL'], d['ATH'], d['ATV'], d['DE'], d['R'], d['LAM'], d['GAM'],
                   d['W'], d['Z1'], d['Z2']] + list(self.point)
        # Below 1e-300 a value is 0 to the test (a double holds no more).
        text = '0' if abs(value) < mp.mpf('1e-300') else mp.nstr(value, 22, min_fixed=1, max_fixed=0)
        return self.group + ' ' + ' '.join(repr(float(v)) for v in numbers) + ' ' + text


def band(lo, hi):
    """The integral of 2/sqrt(pi) exp(-w^2) from lo to hi (lo <= hi), without cancellation."""
    if lo >= 0:
        return mp.erf(hi) - mp.erf(lo) if hi < 1 else mp.erfc(lo) - mp.erfc(hi)
    if hi <= 0:
        return band(-hi, -lo)
    return mp.erf(hi) + mp.erf(-lo)


class Integrand:
    def __init__(self, case):
        d = case.deck
        f = lambda v: mp.mpf(repr(float(v)))  # the decimal the deck holds, as the program reads it
        V, AL, ATH, ATV, DE, R = (f(d[k]) for k in ('V', 'AL', 'ATH', 'ATV', 'DE', 'R'))
        self.VR = V / R
        self.D = (AL * V + DE) / R
        self.DY = (ATH * V + DE) / R
        self.DZ = (ATV * V + DE) / R
        self.LAM, self.GAM = f(d['LAM']), f(d['GAM'])
        self.H = f(d['W']) / 2
        self.Z1, self.Z2 = f(d['Z1']), f(d['Z2'])
        self.x, self.y, self.z, self.t = (f(v) for v in case.point)
        self.pref = self.x / (8 * mp.sqrt(mp.pi * self.D))
        # The same in doubles, for the placing of the pieces only.
        self.fx, self.fD = float(self.x), float(self.D)
        self.a = self.fx ** 2 / (4 * self.fD)
        self.b = float(self.VR) ** 2 / (4 * self.fD) + float(self.LAM) - float(self.GAM)
        self.offsets = []  # squared distance outside the patch over 4 D, per direction
        fy, fz, fh = float(self.y), float(self.z), float(self.H)
        if abs(fy) > fh:
            self.offsets.append((abs(fy) - fh) ** 2 / (4 * float(self.DY)))
        if fz > float(self.Z2):
            self.offsets.append((fz - float(self.Z2)) ** 2 / (4 * float(self.DZ)))
        if fz < float(self.Z1):
            self.offsets.append((float(self.Z1) - fz) ** 2 / (4 * float(self.DZ)))

    def exponent(self, u):
        """psi(u): minus the log of the integrand without Ly Lz and the prefactor."""
        s = mp.exp(u)
        return (self.GAM * (self.t - s) + self.LAM * s +
                (self.x - self.VR * s) ** 2 / (4 * self.D * s) + u / 2)

    def value(self, u):
        s = mp.exp(u)
        sy = 2 * mp.sqrt(self.DY * s)
        sz = 2 * mp.sqrt(self.DZ * s)
        Ly = band((self.y - self.H) / sy, (self.y + self.H) / sy)
        Lz = band((self.z - self.Z2) / sz, (self.z - self.Z1) / sz)
        return mp.exp(-self.exponent(u)) * Ly * Lz

    # Rates in doubles: the exponent's slope and curvature in u, and the
    # lateral factors' slopes (c e^-u for a point outside the patch).
    def rate(self, u):
        s = math.exp(u)
        slope = -self.a / s + self.b * s + 0.5
        curvature = self.a / s + self.b * s
        # A lateral factor below e^-200 leaves nothing that counts, however
        # coarse its piece.
        lateral = sum(min(c / s, 200.0) for c in self.offsets)
        return abs(slope) + math.sqrt(abs(curvature)) + lateral

    def logPeak(self, u):
        """log of 4 * prefactor * exp(-psi(u)): the integrand's bound at u."""
        return math.log(4 * float(self.pref)) - float(self.exponent(mp.mpf(u)))

    def slope(self, u):
        s = math.exp(u)
        return -self.a / s + self.b * s + 0.5

    def pieces(self):
        """The stretches of u where the integrand can hold more than TAIL.

        psi = a e^-u + b e^u + u/2 + const has at most two critical points,
        the roots of b s^2 + s/2 - a = 0: a minimum u1 (the integrand's
        peak) and, when b < 0, a maximum u2 (the integrand's dip). Between
        them the integrand is monotone, so on each stretch the part that
        counts is one interval next to its larger end, found by halving.
        """
        U = math.log(float(self.t))
        a, b = self.a, self.b
        disc = 0.25 + 4 * a * b
        u1 = math.log(2 * a / (0.5 + math.sqrt(disc))) if disc >= 0 else None
        u2 = math.log((0.5 + math.sqrt(disc)) / (2 * -b)) if disc >= 0 and b < 0 else None
        cut = math.log(TAIL)
        # |psi'| never falls below m when psi has no critical point.
        m = 2 * math.sqrt(a * -b) - 0.5 if disc < 0 else None

        def leftNegligible(u):
            slope = self.slope(u)
            if slope >= 0:
                return False
            least = abs(slope) if m is None else min(abs(slope), m)
            return self.logPeak(u) - math.log(least) < cut

        def halve(ok, lo, hi):
            """The boundary between not ok (at lo) and ok (at hi)."""
            for _ in range(80):
                mid = 0.5 * (lo + hi)
                if ok(mid):
                    hi = mid
                else:
                    lo = mid
            return lo if not ok(lo) else hi

        out = []
        # The stretch rising to u1 (or to U when there is no peak before it).
        top = U if u1 is None or u1 >= U else u1
        lo = top - 1.0
        while not leftNegligible(lo):
            lo -= 1.0
        lo = halve(lambda u: not leftNegligible(u), lo, top)
        if u1 is not None and u1 < U:
            # Falling from u1 to u2 (or to U), then rising again to U.
            end = U if u2 is None or u2 >= U else u2
            length = end - u1 + 1.0
            fall = lambda u: self.logPeak(u) + math.log(length) < cut
            right = halve(lambda u: not fall(u), end, u1) if fall(end) else end
            out.append((lo, right))
            if u2 is not None and u2 < U:
                length = U - u2 + 1.0
                rise = lambda u: self.logPeak(u) + math.log(length) < cut
                if not rise(U):
                    left = halve(lambda u: not rise(u), u2, U) if rise(u2) else u2
                    if left <= right:
                        out[-1] = (lo, U)
                    else:
                        out.append((left, U))
        else:
            out.append((lo, top))
        return out


def gaussLegendre(n):
    nodes = []
    for k in range(1, n + 1):
        x = mp.cos(mp.pi * (k - mp.mpf(1) / 4) / (n + mp.mpf(1) / 2))
        for _ in range(100):
            p0, p1 = mp.mpf(1), x
            for j in range(2, n + 1):
                p0, p1 = p1, ((2 * j - 1) * x * p1 - (j - 1) * p0) / j
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < mp.mpf(10) ** (-mp.mp.dps - 2):
                break
        p0, p1 = mp.mpf(1), x
        for j in range(2, n + 1):
            p0, p1 = p1, ((2 * j - 1) * x * p1 - (j - 1) * p0) / j
        dp = n * (x * p1 - p0) / (x * x - 1)
        nodes.append((x, 2 / ((1 - x * x) * dp * dp)))
    return nodes


RULES = {}


def integrate(f, lo, hi, width, n):
    rule = RULES.setdefault(n, gaussLegendre(n))
    total = mp.mpf(0)
    u = hi
    while u > lo:
        h = min(width * 4.0 / f.rate(u), width * 4.0 / f.rate(max(u - 0.25, lo)), width, u - lo)
        h = max(h, (u - lo) * 1e-12, 1e-12)
        a, b = mp.mpf(u - h), mp.mpf(u)
        if u - h <= lo:
            a = mp.mpf(lo)
        mid, half = (a + b) / 2, (b - a) / 2
        total += half * sum(w * f.value(mid + half * xi) for xi, w in rule)
        u -= h
    return total


def reference(case):
    x, y, z, t = case.point
    if t <= 0:
        return mp.mpf(0), mp.mpf(0)
    f = Integrand(case)
    first = second = mp.mpf(0)
    for lo, hi in f.pieces():
        first += f.pref * integrate(f, lo, hi, 1.0, 20)
        second += f.pref * integrate(f, lo, hi, 0.5, 24)
    return first, second


def cases():
    out = []
    W, Z1, Z2 = 20.0, 0.0, 5.0
    points = [(0.0, 2.5), (15.0, 2.5), (0.0, 8.0)]  # centre line, off axis, above the source
    decays = [(0.0, 0.0), (1e-3, 5e-4)]
    k = 0
    # Regimes: x / ALPHAL from 1 to 1e4, t from 0.3 to 1e4 arrival times.
    for V in (0.01, 0.1, 1.0):
        for AL in (0.1, 1.0, 10.0, 50.0):
            for ratio in (1, 10, 100, 1000, 10000):
                x = ratio * AL
                if x > 1000:
                    continue
                for tau in (0.3, 1.0, 3.0, 100.0, 1e4):
                    R = (1.0, 2.0, 1.5)[k % 3]
                    y, z = points[k % 3]
                    LAM, GAM = decays[(k // 3) % 2]
                    DE = 1e-5 if k % 4 == 0 else 0.0
                    t = float('%.6g' % (tau * x * R / V))
                    out.append(Case('regime', V, AL, AL / 10, AL / 100, DE, R, LAM, GAM, W, Z1, Z2,
                                    x, y, z, t))
                    k += 1
    # Close to the source plane: x from 1e-5 to 1, inside, at and beyond the
    # patch's edges.
    near = [(0.0, 2.5), (10.0 - 1e-3, 2.5), (10.0 + 1e-3, 2.5), (0.0, 5.0 + 1e-2), (0.0, 0.0)]
    k = 0
    for x in (1e-5, 1e-4, 1e-3, 1e-2, 0.1, 1.0):
        for t in (0.01, 1.0, 100.0, 1e4):
            for AL in (0.1, 10.0):
                y, z = near[k % len(near)]
                LAM, GAM = decays[k % 2]
                out.append(Case('source', 0.1, AL, AL / 10, AL / 100, 0.0, 1.0, LAM, GAM, W, Z1, Z2,
                                x, y, z, t))
                k += 1
    # Long times with source decay: small and large GAMMA. With GAMMA = 0.01
    # the exponent alone overflows while exp(-GAMMA t) flushes to 0.
    for GAM in (1e-6, 1e-3, 0.01):
        for t in (1e4, 7.5e4, 1e5, 1e6, 1e8):
            for x, (y, z) in ((10.0, (0.0, 2.5)), (100.0, (0.0, 8.0))):
                out.append(Case('decay', 0.01, 10.0, 1.0, 0.1, 0.0, 1.0, 0.0, GAM, W, Z1, Z2,
                                x, y, z, t))
    # Sharp fronts: x / ALPHAL = 1e4 around the arrival time; far from the
    # plume, where the value is below 1e-12.
    for tau in (0.9, 0.97, 0.99, 1.0, 1.01, 1.03, 1.1, 2.0):
        out.append(Case('front', 0.1, 0.1, 0.01, 0.001, 0.0, 1.0, 0.0, 0.0, W, Z1, Z2,
                        1000.0, 0.0, 2.5, 1e4 * tau))
        out.append(Case('front', 1.0, 0.1, 0.01, 0.001, 0.0, 1.0, 1e-3, 0.0, W, Z1, Z2,
                        1000.0, 12.0, 5.5, 1e3 * tau))
    for y, z, t in ((60.0, 2.5, 500.0), (0.0, 30.0, 500.0), (40.0, 20.0, 2000.0), (100.0, 50.0, 3650.0),
                    (30.0, -10.0, 1000.0), (12.0, 6.0, 50.0)):
        out.append(Case('far', 0.1, 10.0, 1.0, 0.1, 0.0, 1.0, 0.0, 0.0, W, Z1, Z2, 50.0, y, z, t))
    # The cases of the description of the fixed rules' failures.
    out.append(Case('reported', 0.1, 0.1, 0.01, 0.001, 0.0, 1.0, 0.0, 0.0, W, Z1, Z2, 1000.0, 0.0, 2.5, 2e4))
    out.append(Case('reported', 0.1, 10.0, 1.0, 0.1, 0.0, 1.0, 0.0, 0.0, W, Z1, Z2, 1.0, 0.0, 2.5, 1e5))
    out.append(Case('reported', 0.1, 10.0, 1.0, 0.1, 0.0, 1.0, 0.0, 0.0, W, Z1, Z2, 0.01, 0.0, 2.5, 1e3))
    # A grid at one time: the heavy benchmark deck's parameters.
    for x in (10.0, 200.0, 600.0):
        for y in (-30.0, 0.0, 9.5, 25.0):
            for z in (0.0, 2.5, 5.2, 20.0):
                out.append(Case('grid', 0.1, 10.0, 1.0, 0.1, 1e-5, 1.5, 1e-4, 5e-4, W, Z1, Z2,
                                x, y, z, 730.0))
    # Curve times at observation points, as the curve phase carries the
    # integral from one time to the next (tMIN 0, DELt 36.5).
    for n in (1, 2, 3, 10, 11, 50, 64, 65, 100):
        for x, y, z in ((50.0, 0.0, 2.5), (200.0, 15.0, 5.0), (5.0, 0.0, 7.0)):
            out.append(Case('curve', 0.1, 10.0, 1.0, 0.1, 1e-5, 1.5, 1e-4, 5e-4, W, Z1, Z2,
                            x, y, z, n * 36.5))
    # Growth: a contaminant or a source that grows (LAMBDA < 0, GAMMA < 0),
    # up to and beyond the largest double (1.8e308). Around the overflow
    # bound (overflow-bound.h): just below the largest double, above it
    # where the bound does not prove it yet (the evaluation must give
    # infinity by itself), and where the bound proves it.
    growth = [
        # LAMBDA, GAMMA, x, y, z, times
        (-1.0, 0.0, 50.0, 0.0, 2.5, (100.0, 700.0, 718.0, 718.25, 718.5, 720.75, 721.0, 730.0)),
        (-1.0, 0.0, 50.0, 15.0, 8.0, (300.0, 722.0, 728.0, 735.0)),
        (0.0, -1.0, 50.0, 0.0, 2.5, (60.0, 400.0, 756.0, 757.0, 760.0, 762.0)),
        (-0.5, 0.5, 100.0, 0.0, 2.5, (500.0, 1430.0, 1440.0, 1460.0)),
        (-2.0, -1.0, 20.0, 12.0, 2.5, (100.0, 355.0, 358.0, 362.0)),
        (-1e3, 0.0, 0.5, 0.0, 2.5, (0.3, 0.7, 0.72, 0.73)),
        (-1e-3, 5e-4, 100.0, 0.0, 2.5, (3650.0, 2e4, 2e5)),
        (1e-4, -2e-3, 200.0, 15.0, 5.0, (3650.0, 3e5, 4e5)),
    ]
    for LAM, GAM, x, y, z, times in growth:
        for t in times:
            out.append(Case('growth', 0.1, 10.0, 1.0, 0.1, 0.0, 1.0, LAM, GAM, W, Z1, Z2, x, y, z, t))
    return out


def work(case):
    first, second = reference(case)
    scale = max(abs(first), abs(second))
    ok = abs(first - second) <= max(scale * mp.mpf('1e-18'), mp.mpf('1e-45'))
    return case.row(first), ok, mp.nstr(abs(first - second), 3)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, '..', 'tests', 'solution', 'accurate-references.txt')
    all_cases = cases()
    results = []
    with multiprocessing.Pool(2) as pool:
        for n, result in enumerate(pool.imap(work, all_cases, chunksize=1)):
            results.append(result)
            print('%d/%d %s' % (n + 1, len(all_cases), result[0]), file=sys.stderr, flush=True)
    bad = [(row, diff) for row, ok, diff in results if not ok]
    for row, diff in bad:
        print('not converged (difference %s): %s' % (diff, row), file=sys.stderr)
    if bad:
        return 1
    with open(target, 'w') as out:
        out.write('# Reference values of the patch-source integral, written by\n'
                  '# tools/accurate-references.py (python3-mpmath, 30 digits); do not edit.\n'
                  '# group V ALPHAL ALPHATH ALPHATV DE R LAMBDA GAMMA W Z1 Z2 x y z t CN\n')
        for row, ok, diff in results:
            out.write(row + '\n')
    print('%d references written to %s' % (len(results), target))
    return 0


if __name__ == '__main__':
    sys.exit(main())
