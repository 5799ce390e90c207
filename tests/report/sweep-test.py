"""A parameter study end to end, as README shows it: examples/sweep/make-decks
writes 20 decks (5 velocities by 4 dispersivities), GNU parallel runs them two
at a time, and kolvex5i-report --csv=points turns all of them into one table.
The Slurm script beside make-decks runs its first task as an array task
would (SLURM_ARRAY_TASK_ID set, the programs on PATH).
Checked: the table's header, rows and columns; every job's rows are those of
a report of that job alone; the points are the deck's; the peaks fall as the
velocity falls at the far points; with a threshold the same rows carry the
times above it.

usage: sweep-test.py MAKE_DECKS PROGRAM REPORT PARALLEL
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

VELOCITIES = ["0.05", "0.1", "0.2", "0.4", "0.8"]
DISPERSIVITIES = ["1", "2", "5", "10"]
COLUMNS = ["job", "point", "x", "y", "z", "peak", "peak_time", "first_time_above", "last_time_above",
           "last_value", "max_rule_error"]
POINTS = [("25", "0", "4"), ("75", "0", "4"), ("75", "10", "4")]  # the example deck's


def run(command, cwd, env=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def main():
    make_decks, program, report, parallel = sys.argv[1:5]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="kolvex-sweep-") as work:
        run([make_decks, "sweep", " ".join(VELOCITIES), " ".join(DISPERSIVITIES)], work)
        decks = sorted(name for name in os.listdir(os.path.join(work, "sweep")) if name.endswith(".INP"))
        check(len(decks) == 20, f"{len(decks)} decks, not 20")
        jobs = [f"sweep/{name[:-4]}" for name in decks]
        task = dict(os.environ, SLURM_ARRAY_TASK_ID="0",
                    PATH=os.path.dirname(os.path.abspath(program)) + os.pathsep + os.environ["PATH"])
        run(["bash", os.path.join(os.path.dirname(make_decks), "sweep.sbatch")], work, task)
        check(os.path.isfile(os.path.join(work, jobs[0] + ".OBS")), "the Slurm task ran no job")
        check(not os.path.exists(os.path.join(work, jobs[1] + ".OBS")), "the Slurm task ran another job")
        run([parallel, "--will-cite", "--halt", "now,fail=1", "-j", "2", program, "--threads", "1", "{}",
             ":::"] + jobs, work)
        table = run([report, "--csv=points"] + jobs, work)
        check(table.stderr == "", f"warnings on standard error: {table.stderr!r}")
        check("\r" not in table.stdout and table.stdout.endswith("\n"), "not LF line ends")
        rows = list(csv.reader(io.StringIO(table.stdout)))
        check(rows[0] == COLUMNS, f"header {rows[0]}")
        body = rows[1:]
        check(len(body) == 3 * len(jobs), f"{len(body)} rows for {len(jobs)} jobs of 3 points")
        check(all(len(row) == len(COLUMNS) for row in body), "a row without 11 fields")
        check([row[0] for row in body] == [job for job in jobs for _ in POINTS], "rows not in job order")
        for row in body:
            point = int(row[1])
            check(tuple(row[2:5]) == POINTS[point - 1], f"{row[0]} point {point} at {row[2:5]}")
            check(float(row[5]) >= float(row[9]), f"{row[0]} point {point}: peak below the last value")
            check(row[7] == "" and row[8] == "", f"{row[0]}: times above without a threshold")
            check(0 <= float(row[10]) < 1e-3, f"{row[0]} point {point}: rule error {row[10]}")
        # Each job's rows are those of a report of the job alone.
        for job in jobs:
            alone = run([report, "--csv=points", job], work).stdout.splitlines()[1:]
            mine = [line for line in table.stdout.splitlines()[1:] if line.split(",")[0] == job]
            check(alone == mine, f"{job}: {mine} in the table, {alone} alone")
        # A faster flow brings more to the far point by the last time.
        by_job = {(row[0], row[1]): row for row in body}
        for ALPHAL in DISPERSIVITIES:
            peaks = [float(by_job[(f"sweep/v{V}-al{ALPHAL}", "2")][5]) for V in VELOCITIES]
            check(peaks == sorted(peaks), f"ALPHAL {ALPHAL}: peaks at point 2 {peaks} not rising with V")
        # With a threshold: the same peaks, and times above it.
        above = list(csv.reader(io.StringIO(run([report, "--csv=points", "--threshold=1"] + jobs, work).stdout)))
        check([row[:7] + row[9:] for row in above[1:]] == [row[:7] + row[9:] for row in body],
              "a threshold changed more than the times above it")
        check(any(row[7] != "" for row in above[1:]), "no point ever above 1")
        for row in above[1:]:
            if row[7]:
                check(float(row[7]) <= float(row[6]) <= float(row[8]),
                      f"{row[0]} point {row[1]}: peak time outside the times above")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"1 passed, 0 failed: {len(jobs)} jobs run with GNU parallel, {len(body)} rows checked")


if __name__ == "__main__":
    main()
