#!/usr/bin/env python3
"""kolvex5i-uncertainty's files read back by the analysts' own tools.

Runs a study of the example job with a threshold and --values, then:
- every percentile and exceedance fraction of JOBID-mc-points.csv equals
  what numpy.percentile (default method) and numpy give on the values of
  JOBID-mc-values.csv, bit for bit (pandas reads with round_trip);
- the summary's peak percentiles likewise, its rank correlations as
  scipy.stats.spearmanr gives them (within 1e-12), its Wilson intervals by
  the formula;
- JOBID-mc.nc read by xarray: the exceedance fraction is its count over the
  evaluated realisations, the percentiles are on the grid;
- three shards and the merge give the same bytes as one run, and so does a
  run with one thread.

Usage: uncertainty-clients-test.py PROGRAM MAIN_PROGRAM TEST_DATA
"""
import filecmp
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd
import scipy.stats
import xarray as xr

PROGRAM, MAIN, DATA = sys.argv[1:4]
EXAMPLES = os.path.join(DATA, "..", "examples")
THRESHOLD = 1.0
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def run(directory, *arguments):
    result = subprocess.run([PROGRAM, *arguments], cwd=directory, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        print(result.stdout, result.stderr)
        raise SystemExit(f"{arguments} exited with {result.returncode}")
    return result.stdout


def job_directory(root, name):
    directory = os.path.join(root, name)
    os.makedirs(directory)
    shutil.copy(os.path.join(EXAMPLES, "plume.INP"), directory)
    shutil.copy(os.path.join(EXAMPLES, "uncertainty", "plume-parameters.txt"), directory)
    return directory


STUDY = ["--parameters", "plume-parameters.txt", "--realizations", "300", "--seed", "7",
         "--threshold", str(THRESHOLD), "--values"]
OUTPUTS = ["plume-mc-samples.csv", "plume-mc-points.csv", "plume-mc-summary.csv", "plume-mc-values.csv",
           "plume-mc.nc", "plume-mc.svg"]


def wilson(k, n):
    z = 1.959963984540054
    p = k / n
    denominator = 1 + z * z / n
    centre = (p + z * z / (2 * n)) / denominator
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denominator
    return max(0.0, centre - half), min(1.0, centre + half)


def main():
    root = tempfile.mkdtemp()
    try:
        one = job_directory(root, "one")
        text = run(one, *STUDY, "plume")
        check("wrote plume-mc-samples.csv" in text, "the summary names the files written")
        read = dict(float_precision="round_trip")
        values = pd.read_csv(os.path.join(one, "plume-mc-values.csv"), **read)
        points = pd.read_csv(os.path.join(one, "plume-mc-points.csv"), **read)
        summary = pd.read_csv(os.path.join(one, "plume-mc-summary.csv"), **read)
        samples = pd.read_csv(os.path.join(one, "plume-mc-samples.csv"), keep_default_na=False, **read)
        evaluated = samples[samples["refused"] == ""]["realization"]
        check(values["realization"].nunique() == len(evaluated), "values.csv holds every evaluated realisation")
        check(len(samples) == 300, "samples.csv has a row per realisation")

        # The points' statistics against numpy on the values.
        percentiles = [5, 25, 50, 75, 95]
        names = ["p05", "p25", "p50", "p75", "p95"]
        grouped = {key: group for key, group in values.groupby(["point", "time"])}
        mismatches = 0
        for row in points.itertuples(index=False):
            v = grouped[(row.point, row.time)].sort_values("realization")["concentration"].to_numpy()
            expected = np.percentile(v, percentiles)
            got = [getattr(row, name) for name in names]
            if any(e != g for e, g in zip(expected, got)):
                mismatches += 1
            if np.mean(v >= THRESHOLD) != row.p_exceed:
                mismatches += 1
            low, high = wilson(int(np.sum(v >= THRESHOLD)), len(v))
            if abs(low - row.p_exceed_low) > 1e-15 or abs(high - row.p_exceed_high) > 1e-15:
                mismatches += 1
            if row.realizations != len(v) or abs(row.mean - np.mean(v)) > 1e-12 * max(1.0, abs(np.mean(v))):
                mismatches += 1
        check(mismatches == 0, f"points.csv equals numpy on values.csv ({mismatches} mismatches of {len(points)} rows)")

        # The summary: peaks, exceedance at any time, rank correlations.
        mismatches = 0
        for row in summary.itertuples(index=False):
            curves = values[values["point"] == row.point].pivot(index="realization", columns="time",
                                                                  values="concentration").sort_index()
            peaks = curves.max(axis=1).to_numpy()
            if any(e != getattr(row, "peak_" + n) for e, n in zip(np.percentile(peaks, percentiles), names)):
                mismatches += 1
            reached = int(np.sum(curves.to_numpy().max(axis=1) >= THRESHOLD))
            if row.reached != reached or row.p_exceed_any != reached / len(peaks):
                mismatches += 1
            drawn = samples.set_index("realization").loc[curves.index]
            for name in ["V", "ALPHAL", "ALPHATH", "LAMBDA", "R", "CO"]:
                rho = scipy.stats.spearmanr(drawn[name].to_numpy(), peaks).correlation
                if abs(rho - getattr(row, "rho_" + name)) > 1e-12:
                    mismatches += 1
        check(mismatches == 0, f"summary.csv equals numpy and scipy ({mismatches} mismatches)")

        # The NetCDF file through xarray.
        with xr.open_dataset(os.path.join(one, "plume-mc.nc")) as nc:
            n = int(nc.attrs["evaluated_realizations"])
            check(n == len(evaluated), "the NetCDF file says over how many realisations")
            probability = nc["exceedance_probability"].values
            count = nc["exceedance_count"].values
            check(np.array_equal(probability, count / n), "exceedance probability is the count over n")
            check(probability.max() > 0 and probability.min() == 0, "the plume exceeds somewhere, not everywhere")
            median = nc["median_concentration"].values
            p95 = nc["p95_concentration"].values
            check(np.all(p95 >= median), "the 95th percentile is never below the median")

        # Shards and merge, and one thread: the same bytes.
        sharded = job_directory(root, "sharded")
        for i in (1, 2, 3):
            run(sharded, *STUDY, "--shard", f"{i}/3", "plume")
        merged_text = run(sharded, "--merge", "plume")
        check(merged_text == text, "the merge prints the same summary")
        for name in OUTPUTS:
            check(filecmp.cmp(os.path.join(one, name), os.path.join(sharded, name), shallow=False),
                  f"{name}: three shards merged equal one run")
        single = job_directory(root, "single")
        run(single, *STUDY, "--threads", "1", "plume")
        for name in OUTPUTS:
            check(filecmp.cmp(os.path.join(one, name), os.path.join(single, name), shallow=False),
                  f"{name}: one thread equals all cores")
    finally:
        shutil.rmtree(root)
    if FAILURES:
        raise SystemExit(f"{len(FAILURES)} checks failed")
    print("all checks passed")


main()
