#!/usr/bin/python3
"""The library's Latin hypercube draws seen through scipy.stats' CDFs: each
of the N draws of each distribution falls in its own one of the N
equal-probability strata.  And the library's unscrambled Sobol points of
every dimension equal scipy.stats.qmc.Sobol's (the same published
direction numbers).  Run by CTest: lhs-scipy-test.py LHS_DRAWS."""
import math
import subprocess
import sys

from scipy import stats
from scipy.stats import qmc

N = 10000
CASES = {
    "uniform 5 20": stats.uniform(loc=5, scale=15),
    "loguniform 1e-5 1e-3": stats.loguniform(1e-5, 1e-3),
    "normal 2 0.3": stats.norm(loc=2, scale=0.3),
    "normal 2 0.3 1.8 3": stats.truncnorm((1.8 - 2) / 0.3, (3 - 2) / 0.3, loc=2, scale=0.3),
    "lognormal 0.1 2": stats.lognorm(s=math.log(2), scale=0.1),
    "triangular 4 5 8": stats.triang(c=(5 - 4) / (8 - 4), loc=4, scale=4),
    "triangular 4 4 8": stats.triang(c=0, loc=4, scale=4),
}


def main():
    out = subprocess.run([sys.argv[1], str(N), "2026", *CASES], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    failures = 0
    at = 0
    for name, dist in CASES.items():
        assert out[at] == name, (out[at], name)
        values = [float(v) for v in out[at + 1:at + 1 + N]]
        at += 1 + N
        strata = sorted(dist.cdf(values))
        # Stratum k is [k/N, (k+1)/N]; a draw on a boundary (to rounding)
        # counts for either side.
        outside = [k for k, c in enumerate(strata)
                   if not (k / N - 1e-12 <= c <= (k + 1) / N + 1e-12)]
        print(f"{name}: {len(outside)} of {N} draws outside their stratum")
        failures += len(outside) > 0
    rows = subprocess.run([sys.argv[1], "--sobol", "1024"], check=True,
                          capture_output=True, text=True).stdout.split("\n")[:-1]
    ours = [[float(v) for v in row.split()] for row in rows]
    theirs = qmc.Sobol(13, scramble=False).random(1024).tolist()
    differ = sum(a != b for r, s in zip(ours, theirs) for a, b in zip(r, s))
    print(f"Sobol, 13 dimensions x 1024 points: {differ} values differ from scipy's")
    failures += differ > 0 or len(ours) != 1024
    sys.exit(1 if failures else 0)


main()
