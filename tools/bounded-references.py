#!/usr/bin/python3
"""Reference values of the patch-source solution with no-flux boundaries.

Writes tests/solution/bounded-references.txt for bounded-domain-test. Run by
hand with Debian's python3-mpmath (/usr/bin/python3 tools/bounded-references.py
[OUTPUT]) when the cases change; the output is committed, no build recomputes
it. The integration is accurate-references.py's. All values are computed from
the doubles that the decimals are read as.

factor rows: F(u) for the source band [lo, hi] at the spread sigma, with a
no-flux plane at u = 0 (B written as 0; the band and its mirror) or planes at
u = 0 and u = B (the images 2nB + [lo, hi] and 2nB - [hi, lo]). In 60 digits
as the sum of the image bands and as the cosine expansion, which must agree to
1e-20 relative (1e-30 absolute below 1e-12) or the generator fails: the slab's
  F = 2 (hi - lo) / B + sum over n >= 1 of
      4 / (n pi) cos(n pi u / B) (sin(n pi hi / B) - sin(n pi lo / B)) exp(-(n pi sigma / 2B)^2),
the half-space's the integral over k = n pi / B from 0 to infinity instead.

case rows: CN, the integral (25 digits, checked by a second integration) with
the bounded Ly and Lz (images below a spread of B, the series above); GAUSS,
the default mode's NGAUSS-point Gauss-Legendre sum in tau = s^(1/4) on
[0, t^(1/4)] with the exact nodes and weights, the terms with E > 50 left out,
and on the source plane x <= 1e-6 exp(-GAMMA t) in the patch, 0 outside. A node
with E within 1e-9 of the cut fails the generator: a double could fall either side.
"""

import importlib.util
import multiprocessing
import os
import sys

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('accurate_references',
                                               os.path.join(HERE, 'accurate-references.py'))
ar = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ar)  # sets mp.mp.dps = 30 for the integrals


def exact(v):
    """The double a decimal names, exactly, as the program and the test read it (at any
    precision: mp.mpf of the decimal string would be the decimal itself, an ulp away)."""
    return mp.mpf(float(v))


def bandAt(u, lo, hi, sigma):
    """erfc((u - hi) / sigma) - erfc((u - lo) / sigma), without cancellation."""
    return ar.band((u - hi) / sigma, (u - lo) / sigma)


def distance(u, lo, hi):
    return lo - u if u < lo else u - hi if u > hi else mp.mpf(0)


def halfImages(u, lo, hi, sigma):
    return bandAt(u, lo, hi, sigma) + bandAt(u, -hi, -lo, sigma)


def slabImages(u, lo, hi, B, sigma, relative):
    """The images of [lo, hi] in the planes 0 and B, level n = 0, 1, ... at a time."""
    total = mp.mpf(0)
    n = 0
    while True:
        level = []
        for m in ((n,) if n == 0 else (n, -n)):
            level += [(2 * m * B + lo, 2 * m * B + hi), (2 * m * B - hi, 2 * m * B - lo)]
        near = min(distance(u, a, b) for a, b in level)
        # erfc(q) < exp(-q^2): the level, and every farther one, is negligible.
        if n >= 2 and total > 0 and mp.exp(-(near / sigma) ** 2) < relative * total:
            return total
        total += sum(bandAt(u, a, b, sigma) for a, b in level)
        n += 1


def slabSeries(u, lo, hi, B, sigma, absolute):
    total = 2 * (hi - lo) / B
    n = 1
    while True:
        k = n * mp.pi / B
        decay = mp.exp(-(k * sigma / 2) ** 2)
        if 8 / (n * mp.pi) * decay < absolute:
            return total
        total += 4 / (n * mp.pi) * mp.cos(k * u) * (mp.sin(k * hi) - mp.sin(k * lo)) * decay
        n += 1


def halfTransform(u, lo, hi, sigma):
    """(4/pi) times the integral over k of cos(k u) (sin(k hi) - sin(k lo)) / k exp(-(k sigma/2)^2)."""
    def f(k):
        if k == 0:
            return hi - lo
        return mp.cos(k * u) * (mp.sin(k * hi) - mp.sin(k * lo)) / k * mp.exp(-(k * sigma / 2) ** 2)
    top = 2 * mp.sqrt((mp.mp.dps + 10) * mp.log(10)) / sigma  # exp(-(k sigma/2)^2) < 10^-(dps+10)
    period = mp.pi / max(abs(u) + abs(hi), abs(u) + abs(lo), 1 / top)
    count = int(mp.ceil(top / period))
    return 4 / mp.pi * mp.quad(f, mp.linspace(0, top, count + 1))


# ------------------------------------------------------------------ factor rows

def factorCases():
    out = []
    # The half-space: a source on the plane, off it, below it; the point on
    # the plane, in the source, at its edge, near, and far (tiny factors).
    for lo, hi in ((0.0, 3.0), (2.0, 5.0), (-5.0, 0.0), (-8.0, -3.0), (0.0, 0.001)):
        side = 1.0 if hi > 0 else -1.0
        for u, sigma in ((0.0, 0.5), (0.0, 10.0), (0.5 * (lo + hi), 0.3), (0.5 * (lo + hi), 3.0),
                         (hi if side > 0 else lo, 1.0), (side * 9.0, 2.0), (side * 12.0, 0.7),
                         (side * 40.0, 1.5), (side * 1.0, 1e4)):
            out.append(('half', u, lo, hi, 0.0, sigma))
    # The slab: a source on the base, filling it, on the top, in the middle,
    # a sliver on a wall's edge; wall-sized widths too. Spreads from far
    # below the planes' distance to far above it, and either side of B / 2.
    slabs = ((0.0, 5.0, 10.0), (0.0, 10.0, 10.0), (7.0, 10.0, 10.0), (2.0, 2.5, 10.0),
             (4.999, 5.001, 10.0), (0.2, 0.3, 1.0), (5.0, 25.0, 50.0), (390.0, 410.0, 650.0))
    ratios = (0.001, 0.04, 0.3, 0.4999, 0.5, 0.5001, 1.0, 3.0, 30.0)
    k = 0
    for lo, hi, B in slabs:
        points = (0.0, B, 0.5 * (lo + hi), lo, 0.37 * B, 0.91 * B)
        for r in ratios:
            u = points[k % len(points)]
            out.append(('slab', u, lo, hi, B, r * B))
            k += 1
        # A point far from the source at small spreads: factors down to 1e-200.
        far = B if lo < 0.5 * B else 0.0
        for r in (0.03, 0.08):
            out.append(('slab', far, lo, hi, B, r * B))
    return out


def factorWork(row):
    kind, u, lo, hi, B, sigma = row
    with mp.workdps(60):
        u, lo, hi, B, sigma = (exact(v) for v in (u, lo, hi, B, sigma))
        if kind == 'half':
            images, cosines = halfImages(u, lo, hi, sigma), halfTransform(u, lo, hi, sigma)
        else:
            images = slabImages(u, lo, hi, B, sigma, mp.mpf('1e-70'))
            cosines = slabSeries(u, lo, hi, B, sigma, mp.mpf('1e-70'))
        difference = abs(images - cosines)
        ok = difference <= (mp.mpf('1e-20') * abs(images) if abs(images) >= mp.mpf('1e-12')
                            else mp.mpf('1e-30'))
        text = ' '.join(repr(float(v)) for v in row[1:])
        return 'factor %s %s %s' % (kind, text, number(images)), ok, mp.nstr(difference, 3)


def number(value):
    # Below 1e-300 a value is 0 to the test (a double holds no more).
    return '0' if abs(value) < mp.mpf('1e-300') else mp.nstr(value, 22, min_fixed=1, max_fixed=0)


# -------------------------------------------------------------------- case rows

DECK = ('V', 'AL', 'ATH', 'ATV', 'DE', 'R', 'LAM', 'GAM', 'W', 'Z1', 'Z2')


class Case:
    """A deck (as ar.Integrand reads it), its domain, NGAUSS and a point."""

    def __init__(self, group, deck, domain, NGAUSS, x, y, z, t):
        self.group, self.deck, self.NGAUSS = group, dict(zip(DECK, deck)), NGAUSS
        self.domain = domain  # (zdomain, THICK, walls, YLOW, YHIGH)
        self.point = (x, y, z, t)

    def row(self, accurate, gauss):
        zdomain, THICK, walls, YLOW, YHIGH = self.domain
        text = lambda values: [repr(float(v)) for v in values]
        return ' '.join([self.group] + text(self.deck[k] for k in DECK) +
                        [str(self.NGAUSS), zdomain, repr(float(THICK)), 'walls' if walls else 'open'] +
                        text((YLOW, YHIGH) + self.point) + [number(accurate), number(gauss)])


def axis(kind, u, lo, hi, B):
    """One factor along an axis at the coordinate u, as a function of the spread."""
    if kind == 'open':
        return lambda sigma: bandAt(u, lo, hi, sigma)
    if kind == 'half':
        return lambda sigma: halfImages(u, lo, hi, sigma)
    eps = mp.mpf('1e-40')
    return lambda sigma: (slabImages(u, lo, hi, B, sigma, eps) if sigma < B
                          else slabSeries(u, lo, hi, B, sigma, eps))


class BoundedIntegrand(ar.Integrand):
    def __init__(self, case):
        super().__init__(case)
        # The parameters from the doubles the program holds (the parent reads
        # the decimals), so that the Gauss sum is the program's sum exactly.
        d = {k: exact(v) for k, v in case.deck.items()}
        self.VR = d['V'] / d['R']
        self.D = (d['AL'] * d['V'] + d['DE']) / d['R']
        self.DY = (d['ATH'] * d['V'] + d['DE']) / d['R']
        self.DZ = (d['ATV'] * d['V'] + d['DE']) / d['R']
        self.LAM, self.GAM, self.H = d['LAM'], d['GAM'], d['W'] / 2
        self.Z1, self.Z2 = d['Z1'], d['Z2']
        self.x, self.y, self.z, self.t = (exact(v) for v in case.point)
        self.pref = self.x / (8 * mp.sqrt(mp.pi * self.D))
        zdomain, THICK, walls, YLOW, YHIGH = case.domain
        low = exact(YLOW) if walls else 0  # the walls' axis runs from YLOW
        self.Ly = axis('slab' if walls else 'open', self.y - low, -self.H - low, self.H - low,
                       exact(YHIGH) - low)
        kind = {'infinite': 'open', 'semi-infinite': 'half', 'finite': 'slab'}[zdomain]
        self.Lz = axis(kind, self.z, self.Z1, self.Z2, exact(THICK))

    def factors(self, s):
        return self.Ly(2 * mp.sqrt(self.DY * s)), self.Lz(2 * mp.sqrt(self.DZ * s))

    def value(self, u):
        Ly, Lz = self.factors(mp.exp(u))
        return mp.exp(-self.exponent(u)) * Ly * Lz


RULES = {}


def legendreRule(n):
    """The n-point Gauss-Legendre nodes and weights on [-1, 1], to 40 digits."""
    if n in RULES:
        return RULES[n]
    with mp.workdps(40):
        rule = ar.gaussLegendre(n)
        assert abs(sum(w for _, w in rule) - 2) < mp.mpf(10) ** -35
        assert abs(sum(w * x * x for x, w in rule) - mp.mpf(2) / 3) < mp.mpf(10) ** -35
    RULES[n] = rule
    return rule


def gaussSum(case):
    """The default mode's value: the Gauss sum with the cut and the source-plane rule."""
    f = BoundedIntegrand(case)
    x, y, z, t = f.x, f.y, f.z, f.t
    if t <= 0:
        return mp.mpf(0), True
    if x <= exact(1e-6):
        inside = abs(y) <= f.H and f.Z1 <= z <= f.Z2
        return (mp.exp(-f.GAM * t) if inside else mp.mpf(0)), True
    b = mp.root(t, 4)
    S = mp.mpf(0)
    clear = True
    for xi, w in legendreRule(case.NGAUSS):
        tau = b * (xi + 1) / 2
        s = tau ** 4
        E = (f.LAM - f.GAM) * s + (x - f.VR * s) ** 2 / (4 * f.D * s)
        clear = clear and abs(E - 50) > mp.mpf('1e-9') * 50
        if E > 50:
            continue
        Ly, Lz = f.factors(s)
        S += mp.exp(-E) / tau ** 3 * (w * b / 2) * Ly * Lz
    return mp.exp(-f.GAM * t) * (x / (8 * mp.sqrt(mp.pi * f.D))) * (4 * S), clear


def accurate(case):
    """The integral twice, as accurate-references.py computes it; 0 at t <= 0."""
    x, y, z, t = case.point
    if t <= 0:
        return mp.mpf(0), mp.mpf(0)
    f = BoundedIntegrand(case)
    if x <= 1e-6:  # the source-plane rule, as gaussSum gives it
        return (gaussSum(case)[0],) * 2
    first = second = mp.mpf(0)
    for lo, hi in f.pieces():
        first += f.pref * ar.integrate(f, lo, hi, 1.0, 20)
        second += f.pref * ar.integrate(f, lo, hi, 0.5, 24)
    return first, second


def caseWork(case):
    first, second = accurate(case)
    gauss, clear = gaussSum(case)
    scale = max(abs(first), abs(second))
    ok = abs(first - second) <= max(scale * mp.mpf('1e-18'), mp.mpf('1e-45')) and clear
    note = mp.nstr(abs(first - second), 3) + ('' if clear else ', a node at the cut')
    return case.row(first, gauss), ok, note


def deck(V=0.1, AL=10.0, ATH=1.0, ATV=0.1, DE=0.0, R=1.0, LAM=0.0, GAM=0.0, W=20.0, Z1=0.0, Z2=5.0):
    return (V, AL, ATH, ATV, DE, R, LAM, GAM, W, Z1, Z2)


def finite(THICK, walls=None, z='finite'):  # a domain: (zdomain, THICK, walls, YLOW, YHIGH)
    return (z, THICK) + ((True,) + walls if walls else (False, 0.0, 0.0))


def semi(walls=None):
    return finite(0.0, walls, 'semi-infinite')


def cases():
    out = []
    rules = (20, 60, 104, 256)
    decays = ((0.0, 0.0), (1e-3, 5e-4))

    def sweep(group, params, domain, xts, yzs, per=2, decay=True):
        """per points (cycling through yzs) at each (x, t); NGAUSS and decay alternate."""
        for x, t in xts:
            for _ in range(per):
                k = len(out)
                y, z = yzs[k % len(yzs)]
                LAM, GAM = decays[k % 2] if decay else (0.0, 0.0)
                d = deck(**dict(params, LAM=LAM, GAM=GAM)) if decay else deck(**params)
                out.append(Case(group, d, domain, rules[(k // 2) % 4], x, y, z, t))

    # Thin aquifers (THICK a few spreads) and thick ones; the source on the
    # base, filling the aquifer, in the middle, under the top; points on the
    # planes; from before the front to long after the aquifer is mixed.
    sweep('thin', dict(Z1=0.0, Z2=5.0), finite(10.0),
          ((20, 100), (20, 200), (20, 2000), (60, 300), (60, 600), (60, 6000), (60, 2e5)),
          ((0, 0), (0, 2.5), (12, 10), (0, 7.5), (-25, 5), (5, 10)))
    sweep('full', dict(Z1=0.0, Z2=6.0), finite(6.0),
          ((30, 150), (30, 300), (100, 1000), (100, 2e4)), ((0, 0), (10, 3), (-20, 6)))
    sweep('thick', dict(ATV=1.0, Z1=20.0, Z2=25.0), finite(100.0),
          ((50, 250), (50, 500), (50, 5000), (200, 2000), (200, 1e5)),
          ((0, 22.5), (0, 0), (5, 100), (0, 60), (0, 15)))
    sweep('top', dict(Z1=7.0, Z2=10.0, LAM=2e-3, GAM=1e-3), finite(10.0),
          ((40, 200), (40, 400), (40, 4000), (120, 1200)), ((0, 10), (0, 8.5), (8, 0), (0, 4)),
          decay=False)
    # Semi-infinite both ways: z >= 0 with the source on the plane and off
    # it, z <= 0 likewise.
    xts = ((20, 100), (50, 500), (50, 5000), (150, 1.5e4))
    for Z1, Z2, yzs in ((0.0, 5.0, ((0, 0), (0, 2.5), (15, 8), (0, 30))),
                        (2.0, 6.0, ((0, 0), (0, 4), (15, 8), (0, 30))),
                        (-5.0, 0.0, ((0, 0), (0, -2.5), (15, -8), (0, -30))),
                        (-8.0, -3.0, ((0, 0), (0, -5.5), (15, -1), (0, -30)))):
        sweep('semi', dict(Z1=Z1, Z2=Z2), semi(), xts, yzs)
    # Walls near the patch, touching it, far from it, asymmetric, and walls
    # that the patch fills (then, with a source filling the aquifer too, the
    # one-dimensional solution).
    sweep('walls', dict(), ('infinite', 0.0, True, -15.0, 15.0), xts,
          ((0, 2.5), (15, 2.5), (-15, 0), (12, 8)))
    sweep('walls', dict(), finite(10.0, (-10.0, 40.0)),
          ((30, 150), (30, 300), (80, 800), (80, 8000), (200, 1e5)),
          ((-10, 0), (40, 10), (0, 2.5), (25, 5), (-5, 7)))
    sweep('walls', dict(), semi((-400.0, 250.0)), ((50, 500), (200, 2000), (200, 1e6)),
          ((0, 2.5), (250, 0), (-30, 10)))
    sweep('filled', dict(Z1=0.0, Z2=5.0), finite(5.0, (-10.0, 10.0)),
          ((30, 150), (30, 300), (30, 3000)), ((0, 2.5), (10, 5), (-10, 0)))
    # Other regimes: fast flow with diffusion and retardation in a thin
    # aquifer; slow flow, strong dispersion, decay, a source below z = 0.
    sweep('regime', dict(V=1.0, AL=1.0, ATH=0.1, ATV=0.01, DE=1e-5, R=2.0, W=4.0, Z1=1.0, Z2=2.0),
          finite(3.0, (-3.0, 8.0)), ((50, 50), (50, 100), (50, 1000), (10, 20), (10, 1e4)),
          ((0, 1.5), (8, 3), (-3, 0)))
    sweep('regime', dict(V=0.01, AL=50.0, ATH=5.0, ATV=0.5, R=1.5, LAM=1e-4, GAM=2e-4, W=30.0,
                         Z1=-10.0, Z2=-2.0), semi((-50.0, 60.0)),
          ((100, 7500), (100, 1.5e4), (100, 1.5e5), (500, 7.5e4)), ((0, -6), (60, 0), (-50, -40)),
          decay=False)
    # Values about and below 1e-12: across a thick aquifer early, on its
    # planes and a wall.
    for x, y, z, t in ((50, 0, 100, 300), (20, 0, 60, 150), (60, 14, 100, 250), (20, 14, 0, 30)):
        out.append(Case('small', deck(ATV=1.0, Z1=20.0, Z2=25.0), finite(100.0, (-15.0, 14.0)),
                        rules[len(out) % 4], x, y, z, t))
    # The source plane: the patch itself, decayed.
    for x, y, z in ((0.0, 0.0, 2.5), (5e-7, 10.0, 0.0), (0.0, 12.0, 2.5), (1e-6, 0.0, 7.0)):
        out.append(Case('plane', deck(GAM=1e-3), finite(10.0, (-15.0, 15.0)), 60, x, y, z, 400.0))
    # A grid at one time, and curve times at observation points (tMIN 0,
    # DELt 36.5), with the heavy benchmark deck's parameters.
    heavy = deck(DE=1e-5, R=1.5, LAM=1e-4, GAM=5e-4)
    domain = finite(12.0, (-18.0, 30.0))
    for z in (0.0, 4.0, 12.0):
        for y in (-18.0, 0.0, 14.0):
            for x in (30.0, 120.0):
                out.append(Case('grid', heavy, domain, 104, x, y, z, 900.0))
    for n in (1, 10, 40, 100):
        for x, y, z in ((50.0, 0.0, 2.5), (120.0, 20.0, 8.0)):
            out.append(Case('curve', heavy, domain, 104, x, y, z, n * 36.5))
    return out


HEADER = """\
# Reference values of the bounded factors and of the patch-source solution with
# no-flux boundaries, written by tools/bounded-references.py (python3-mpmath);
# do not edit.
# factor KIND u lo hi B sigma F (KIND half: the plane u = 0, B unused;
#   slab: the planes u = 0 and u = B)
# GROUP V ALPHAL ALPHATH ALPHATV DE R LAMBDA GAMMA W Z1 Z2 NGAUSS ZDOMAIN THICK
#   YDOMAIN YLOW YHIGH x y z t CN GAUSS (CN the integral, GAUSS the NGAUSS-point sum)
"""


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, '..', 'tests', 'solution', 'bounded-references.txt')
    factors, all_cases = factorCases(), cases()
    work = [(factorWork, row) for row in factors] + [(caseWork, case) for case in all_cases]
    results = [None] * len(work)
    with multiprocessing.Pool(2) as pool:
        for n, (k, result) in enumerate(pool.imap_unordered(call, list(enumerate(work)))):
            results[k] = result
            print('%d/%d %s' % (n + 1, len(work), result[0]), file=sys.stderr, flush=True)
    for row, ok, note in results:
        if not ok:
            print('failed (difference %s): %s' % (note, row), file=sys.stderr)
    if not all(ok for _, ok, _ in results):
        return 1
    with open(target, 'w') as out:
        out.write(HEADER + ''.join(row + '\n' for row, _, _ in results))
    print('%d factors and %d cases written to %s' % (len(factors), len(all_cases), target))
    return 0


def call(item):
    k, (function, argument) = item
    return k, function(argument)


if __name__ == '__main__':
    sys.exit(main())
