#!/usr/bin/python3
"""Far walls through the companions that evaluate the model.

The example plume deck is run without walls, with walls at +-1e17 (too far
for any value of the run to feel: the run's values are the unbounded ones)
and with walls at -1e17 and 40 (the lower one too far, the upper one 10 m
past the grid's last row: the run is the half-space below y = 40), by the
deck's Gauss rule and by the accurate evaluation. Each companion evaluates
the model in process and must get the run's values there, never those of
the walls' frame, in which walls at 1e17 round the source away:
  - kolvex5i-report opens every job (its checks evaluate values of .OBS and
    .UCN as the run did) and reports, for the +-1e17 job, the unbounded
    job's rule errors;
  - kolvex5i-fit --evaluate gives the unbounded job's values within 1e-15
    relative for +-1e17, and for -1e17,40 the job's .OBS and .ASC (to their
    printed digits) at wells on the deck's points and on a grid node near
    the wall at 40;
  - kolvex5i-uncertainty --values writes the unbounded study's values for
    +-1e17, and for -1e17,40 a study of the deck's own values has the job's
    .OBS at its points.

usage: far-walls-test.py PROGRAM REPORT FIT UNCERTAINTY DECK
"""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM, REPORT, FIT, UNCERTAINTY, DECK = sys.argv[1:6]

# The deck's points (25, 0, 4), (75, 0, 4), (75, 10, 4) at curve times, and
# its grid node (80, 30, 4) at its distribution time 1825, 10 m from the
# wall at 40.
OBSERVATIONS = """well,x,y,z,time,concentration
P1,25,0,4,365,10
P1,25,0,4,1825,10
P2,75,0,4,730,5
P2,75,0,4,1825,5
P3,75,10,4,1825,1
N1,80,30,4,1825,1
"""
WELL_POINTS = {"P1": 0, "P2": 1, "P3": 2}
NODE = (1825.0, 80.0, 30.0, 4.0)

PARAMETERS = """V lognormal 0.2 1.3
ALPHAL loguniform 2 10
"""
# Two realisations of the deck's own values.
DECK_VALUES = "V,ALPHAL\n0.2,5\n0.2,5\n"

DOMAINS = {"open": [], "far": ["--y-domain=-1e17,1e17"], "lopsided": ["--y-domain=-1e17,40"]}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(command, cwd, expect=0):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=600)
    if result.returncode != expect:
        failures.append(f"{command}: exit {result.returncode}, wanted {expect}\n{result.stdout}{result.stderr}")
        print("FAILED:", command, result.returncode, result.stderr)
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def job(top, name, options):
    directory = os.path.join(top, name)
    os.makedirs(directory)
    shutil.copy(DECK, os.path.join(directory, "site.INP"))
    for file, text in (("obs.csv", OBSERVATIONS), ("parameters.txt", PARAMETERS), ("deck.csv", DECK_VALUES)):
        with open(os.path.join(directory, file), "w") as f:
            f.write(text)
    run([PROGRAM, "--quiet", *options, "site"], directory)
    return directory


def shown(time):
    """A time as .OBS shows it (E12.3, ties to the even digit, as Python's %E)."""
    return float("%.3E" % time)


def curves(directory):
    """site.OBS as {time as shown: [value per point]}."""
    table = {}
    for line in read(os.path.join(directory, "site.OBS")).decode().split("\r\n"):
        fields = line.split()
        if len(fields) == 4:
            table[float(fields[0])] = [float(v) for v in fields[1:]]
    return table


def nodes(directory):
    """site.ASC as {(time, x, y, z): value}."""
    table, time = {}, None
    for line in read(os.path.join(directory, "site.ASC")).decode().split("\r\n"):
        fields = [float(v) for v in line.split()]
        if len(fields) == 1:
            time = fields[0]
        elif len(fields) == 4:
            table[(time, *fields[:3])] = fields[3]
    return table


def simulated(directory):
    with open(os.path.join(directory, "site-fit.csv")) as f:
        rows = [line.split(",") for line in f.read().splitlines()[1:]]
    return [(row[0], float(row[4]), float(row[7])) for row in rows]


def relative(got, want):
    return abs(got - want) / abs(want) if want != 0 else abs(got)


def main():
    top = tempfile.mkdtemp(prefix="kolvex-far-walls-")
    try:
        jobs = {}
        for name, options in DOMAINS.items():
            jobs[name] = job(top, name, options)
            jobs[name + " accurate"] = job(top, name + "-accurate", options + ["--accurate"])
        check(curves(jobs["far"]) == curves(jobs["open"]), "the +-1e17 run writes the unbounded run's .OBS")
        check(nodes(jobs["lopsided"])[NODE] > 1.001 * nodes(jobs["open"])[NODE],
              "the wall at 40 raises the run's values 10 m from it")

        # The report: its checks evaluate values of every job's .OBS and
        # .UCN, and the rule error of a Gauss-rule job.
        reports = {}
        for name, directory in jobs.items():
            reports[name] = run([REPORT, "site"], directory)
            check(reports[name].stderr == "", f"the report of the {name} job says nothing on stderr: {reports[name].stderr}")
        check("rule" in reports["open"].stdout.lower(), f"the report has a rule error: {reports['open'].stdout}")
        check(reports["far"].stdout == reports["open"].stdout,
              "the report of the +-1e17 job is the unbounded job's:\n" + reports["far"].stdout + "\n" +
              reports["open"].stdout)

        # The fit's model at the wells.
        for evaluation in ("--accurate", "--gauss-rule"):
            values = {}
            for name, options in DOMAINS.items():
                run([FIT, "--observations", "obs.csv", "--evaluate", evaluation, *options, "site"], jobs[name])
                values[name] = simulated(jobs[name])
            for (well, time, far), (_, _, open_) in zip(values["far"], values["open"]):
                check(open_ > 0 and relative(far, open_) <= 1e-15,
                      f"fit {evaluation} at {well}, {time} with walls +-1e17: {far}, unbounded {open_}")
            lopsided = jobs["lopsided accurate" if evaluation == "--accurate" else "lopsided"]
            table, grid = curves(lopsided), nodes(lopsided)
            for well, time, value in values["lopsided"]:
                listed = table[shown(time)][WELL_POINTS[well]] if well in WELL_POINTS else grid[NODE]
                check(relative(value, listed) <= 5e-4,
                      f"fit {evaluation} at {well}, {time} with walls -1e17,40: {value}, the run's .OBS {listed}")

        # The study's values.
        study = ["--parameters", "parameters.txt", "--realizations", "16", "--values"]
        for name in ("open", "far"):
            run([UNCERTAINTY, *study, *DOMAINS[name], "site"], jobs[name + " accurate"])
        for file in ("site-mc-values.csv", "site-mc-points.csv", "site-mc-summary.csv"):
            check(read(os.path.join(jobs["far accurate"], file)) == read(os.path.join(jobs["open accurate"], file)),
                  f"the +-1e17 study writes the unbounded study's {file}")
        lopsided = jobs["lopsided accurate"]
        run([UNCERTAINTY, "--parameters", "deck.csv", "--values", *DOMAINS["lopsided"], "site"], lopsided)
        table = curves(lopsided)
        with open(os.path.join(lopsided, "site-mc-values.csv")) as f:
            lines = f.read().splitlines()
        header = lines[0].split(",")
        compared = 0
        for line in lines[1:]:
            cells = dict(zip(header, line.split(",")))
            time, value = float(cells["time"]), float(cells["concentration"])
            listed = table[shown(time)][int(cells["point"]) - 1]
            if listed > 0:
                compared += 1
                check(relative(value, listed) <= 5e-4,
                      f"the -1e17,40 study at point {cells['point']}, {time}: {value}, the run's .OBS {listed}")
        check(compared > 20, f"the -1e17,40 study's values compared: {compared}")
    finally:
        shutil.rmtree(top)
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("every companion evaluates the far walls' run")


main()
