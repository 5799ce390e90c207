"""Parameter studies end to end, as README shows them.

The example's study: examples/sweep/make-decks (kolvex5i-sweep) writes 20
decks from the example deck (5 velocities by 4 dispersivities, the
transverse ones following), GNU parallel runs them two at a time, and
kolvex5i-report --csv=points turns all of them into one table. The Slurm
script beside make-decks runs its first task as an array task would
(SLURM_ARRAY_TASK_ID set, the programs on PATH). Checked: the decks differ
from the template in the values alone; the table's header, rows and columns;
every job's rows are those of a report of that job alone; the points are the
deck's; the peaks rise with the velocity at the far point; with a threshold
the same rows carry the times above it; with --with-deck, read by pandas,
every row carries its deck's values and the rest of the row is unchanged.

A study of another shape: a deck with a grid and no observation points, CR
LF line ends, values sharing a line and separated by commas, the times over
two lines; source decay and the grid's spacing varied, the transverse
spacing following; run bounded and with --accurate, and reported with
--csv=distributions --with-deck through pandas.

And what the script refuses, with its exit status and message.

usage: sweep-test.py MAKE_DECKS PROGRAM REPORT PARALLEL
"""
import csv
import io
import os
import subprocess
import sys
import tempfile

import pandas

VELOCITIES = ["0.05", "0.1", "0.2", "0.4", "0.8"]
DISPERSIVITIES = ["1", "2", "5", "10"]
COLUMNS = ["job", "point", "x", "y", "z", "peak", "peak_time", "first_time_above", "last_time_above",
           "last_value", "max_rule_error"]
DECK_COLUMNS = ["V", "ALPHAL", "ALPHATH", "ALPHATV", "DE", "THICK", "LAMBDA", "R", "NGAUSS", "W", "Z1", "Z2",
                "CO", "GAMMA", "evaluation", "z_domain", "y_domain_low", "y_domain_high"]
DISTRIBUTION_COLUMNS = ["job", "time", "max", "max_x", "max_y", "max_z", "nodes_above", "x_min", "x_max",
                        "y_min", "y_max", "z_min", "z_max", "reaches_edge", "max_rule_error"]
POINTS = [("25", "0", "4"), ("75", "0", "4"), ("75", "10", "4")]  # the example deck's
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A deck of another shape than the example: no observation points (so no
# curve window), three distribution times over two lines, the grid's values
# separated by commas; written with CR LF line ends.
GRID_DECK = """Grid only: a narrow source, three times
0.3        V        m/d
2.0        ALPHAL
0.2        ALPHATH
0.02       ALPHATV
0.0        DE
12.0       THICK    the aquifer's thickness
0.0        LAMBDA
1.0        R
104        NGAUSS
50         NTERMS
4.0        W
1.0        Z1
3.0        Z2
50.0       CO
0.0        GAMMA    source decay, varied
0          NOBS     no observation points: no curve window follows
3          NTIMES
100.0 200.0
300.0              the third time, on a line of its own
0.0,40.0,10        XMIN XMAX DX
-20.0,20.0,10      YMIN YMAX DY
0.0 4.0 2.0        ZMIN ZMAX DZ
"""


def run(command, cwd, env=None, status=0):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=env)
    if done.returncode != status:
        sys.exit(f"{' '.join(command)}: status {done.returncode}, not {status}\n{done.stdout}{done.stderr}")
    return done


def main():
    make_decks, program, report, parallel = sys.argv[1:5]
    sweep = [sys.executable, make_decks]
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="kolvex-sweep-") as work:
        template = os.path.join(SOURCE, "examples", "plume.INP")
        listed = run(sweep + [template, "sweep", "V=" + ",".join(VELOCITIES), "ALPHAL=" + " ".join(DISPERSIVITIES),
                              "ALPHATH=ALPHAL/10", "ALPHATV=ALPHAL/100"], work).stdout.split()
        decks = sorted(name for name in os.listdir(os.path.join(work, "sweep")) if name.endswith(".INP"))
        check(len(decks) == 20, f"{len(decks)} decks, not 20")
        want = [f"sweep/v{V}-alphal{A}" for V in VELOCITIES for A in DISPERSIVITIES]
        check(listed == want, f"the JOBIDs listed: {listed}")
        jobs = [f"sweep/{name[:-4]}" for name in decks]
        check(sorted(jobs) == sorted(want), f"the decks written: {jobs}")
        # The values alone change: every other line is the template's.
        with open(template, "rb") as f:
            original = f.read().splitlines(keepends=True)
        with open(os.path.join(work, "sweep", "v0.4-alphal5.INP"), "rb") as f:
            written = f.read().splitlines(keepends=True)
        check(len(written) == len(original), "a deck of another length than the template")
        check(written[0].startswith(b"V 0.4, ALPHAL 5, ALPHATH 0.5, ALPHATV 0.05: Example"), f"title {written[0]!r}")
        for n, (a, b) in enumerate(zip(original[1:], written[1:]), start=2):
            if n <= 5:
                value = {2: b"0.4", 3: b"5", 4: b"0.5", 5: b"0.05"}[n]
                # The value replaced, the remark in its column.
                check(b.split()[0] == value and b.split()[1:] == a.split()[1:] and
                      b.index(a.split()[1]) == a.index(a.split()[1]), f"deck line {n}: {b!r}")
            else:
                check(a == b, f"deck line {n} is not the template's: {b!r}")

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
            peaks = [float(by_job[(f"sweep/v{V}-alphal{ALPHAL}", "2")][5]) for V in VELOCITIES]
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

        # With the deck's columns, read by pandas as an analyst would.
        with_deck = run([report, "--csv=points", "--with-deck"] + jobs, work)
        frame = pandas.read_csv(io.StringIO(with_deck.stdout), float_precision="round_trip")
        plain = pandas.read_csv(io.StringIO(table.stdout), float_precision="round_trip")
        check(list(frame.columns) == COLUMNS + DECK_COLUMNS, f"columns {list(frame.columns)}")
        check(frame[COLUMNS].equals(plain), "the deck's columns changed the table's own")
        check(str(frame["NGAUSS"].dtype) == "int64", f"NGAUSS read as {frame['NGAUSS'].dtype}")
        for _, row in frame.iterrows():
            V, ALPHAL = row["job"].removeprefix("sweep/v").split("-alphal")
            check(row["V"] == float(V) and row["ALPHAL"] == float(ALPHAL), f"{row['job']}: V {row['V']}, "
                  f"ALPHAL {row['ALPHAL']}")
            check(row["ALPHATH"] == float(ALPHAL) / 10 and row["ALPHATV"] == float(ALPHAL) / 100,
                  f"{row['job']}: ALPHATH {row['ALPHATH']}, ALPHATV {row['ALPHATV']}")
            deck = (row["DE"], row["THICK"], row["LAMBDA"], row["R"], row["NGAUSS"], row["W"], row["Z1"],
                    row["Z2"], row["CO"], row["GAMMA"])
            check(deck == (1e-5, 20.0, 5e-4, 1.2, 104, 10.0, 2.0, 6.0, 100.0, 2e-4), f"{row['job']}: deck {deck}")
            check(row["evaluation"] == "gauss-rule" and row["z_domain"] == "infinite", f"{row['job']}: run")
            check(pandas.isna(row["y_domain_low"]) and pandas.isna(row["y_domain_high"]), f"{row['job']}: walls")
        # A study question in one line: the far point's peak by velocity.
        far = frame[frame["point"] == 2].groupby("V")["peak"].max()
        check(list(far.index) == [float(V) for V in VELOCITIES] and far.is_monotonic_increasing,
              f"peaks at point 2 by V: {far.to_dict()}")

        grid_study(sweep, program, report, work, check)
        settings_study(sweep, program, report, work, check)
        refusals(sweep, work, check)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"1 passed, 0 failed: {len(jobs)} jobs run with GNU parallel, {len(body)} rows checked; "
          "a grid-only study; the refusals")


def grid_study(sweep, program, report, work, check):
    template = os.path.join(work, "grid.INP")
    with open(template, "wb") as f:
        f.write(GRID_DECK.replace("\n", "\r\n").encode())
    jobs = run(sweep + [template, "grid", "GAMMA=0,1e-3", "dx=10,5.25", "DY=DX*2"], work).stdout.split()
    check(jobs == ["grid/gamma0-dx10", "grid/gamma0-dx5.25", "grid/gamma1e-3-dx10", "grid/gamma1e-3-dx5.25"],
          f"grid JOBIDs {jobs}")
    with open(template, "rb") as f:
        original = f.read().split(b"\r\n")
    with open(os.path.join(work, "grid", "gamma1e-3-dx5.25.INP"), "rb") as f:
        written = f.read().split(b"\r\n")
    check(len(written) == len(original) and written[-1] == b"", "CR LF line ends not kept")
    check(written[15] == b"1e-3       GAMMA    source decay, varied", f"GAMMA's line {written[15]!r}")
    with open(os.path.join(work, "grid", "gamma0-dx10.INP"), "rb") as f:
        shorter = f.read().split(b"\r\n")
    # A shorter value gives its blanks back: the remark keeps its column.
    check(shorter[15] == b"0          GAMMA    source decay, varied", f"GAMMA 0's line {shorter[15]!r}")
    check(shorter[20] == original[20], f"DX 10's line {shorter[20]!r}")
    # A value longer than the template's takes the blanks after it; DY follows DX.
    check(written[20] == b"0.0,40.0,5.25      XMIN XMAX DX", f"DX's line {written[20]!r}")
    check(written[21] == b"-20.0,20.0,10.5    YMIN YMAX DY", f"DY's line {written[21]!r}")
    check(written[1:15] == original[1:15] and written[16:20] == original[16:20] and written[22:] == original[22:],
          "lines without a varied value changed")
    # Each a different way: bounded, walls, accurate.
    modes = {"grid/gamma0-dx10": [], "grid/gamma0-dx5.25": ["--z-domain=semi-infinite"],
             "grid/gamma1e-3-dx10": ["--accurate", "--y-domain=-30,30"],
             "grid/gamma1e-3-dx5.25": ["--z-domain=finite"]}
    for job, options in modes.items():
        run([program, "--quiet"] + options + [job], work)
    table = run([report, "--csv=distributions", "--with-deck"] + jobs, work).stdout
    frame = pandas.read_csv(io.StringIO(table), float_precision="round_trip")
    check(list(frame.columns) == DISTRIBUTION_COLUMNS + DECK_COLUMNS, f"grid columns {list(frame.columns)}")
    check(len(frame) == 12 and list(frame["time"]) == [100.0, 200.0, 300.0] * 4, f"grid rows {len(frame)}")
    first = frame.drop_duplicates("job").set_index("job")
    check(list(first["GAMMA"]) == [0, 0, 1e-3, 1e-3], f"GAMMA {list(first['GAMMA'])}")
    check(list(first["evaluation"]) == ["gauss-rule", "gauss-rule", "accurate", "gauss-rule"],
          f"evaluation {list(first['evaluation'])}")
    check(list(first["z_domain"]) == ["infinite", "semi-infinite", "infinite", "finite"],
          f"z_domain {list(first['z_domain'])}")
    check(list(first["y_domain_low"].fillna(0)) == [0, 0, -30, 0] and
          list(first["y_domain_high"].fillna(0)) == [0, 0, 30, 0], "the walls")
    check(list(first["THICK"]) == [12.0] * 4 and list(first["W"]) == [4.0] * 4, "THICK or W")
    # A decaying source leaves less at every time than a steady one.
    steady = frame[frame["GAMMA"] == 0].set_index(["job", "time"])["max"]
    decaying = frame[frame["GAMMA"] == 1e-3].set_index(["job", "time"])["max"]
    for (job, time), value in decaying.items():
        check(value < steady[(job.replace("gamma1e-3", "gamma0"), time)], f"{job} at {time}: not below the steady")


def settings_study(sweep, program, report, work, check):
    """The template's settings file goes beside every deck; each job then
    runs in its aquifer and reports against its standard."""
    template = os.path.join(work, "thin.INP")
    with open(os.path.join(SOURCE, "examples", "boundaries", "thin-aquifer.INP"), "rb") as f:
        deck = f.read()
    with open(template, "wb") as f:
        f.write(deck)
    toml = b'[aquifer]\nz-domain = "finite"\n[[species]]\nname = "TCE"\nstandard = 1\n'
    with open(os.path.join(work, "thin.toml"), "wb") as f:
        f.write(toml)
    jobs = run(sweep + [template, "thin", "V=0.1,0.2"], work).stdout.split()
    check(jobs == ["thin/v0.1", "thin/v0.2"], f"settings study JOBIDs {jobs}")
    for job in jobs:
        with open(os.path.join(work, job + ".toml"), "rb") as f:
            check(f.read() == toml, f"{job}.toml is not the template's settings file")
        run([program, "--quiet", job], work)
        with open(os.path.join(work, job + ".LST"), "rb") as f:
            listing = f.read()
        check(b"NO-FLUX PLANES, AQUIFER BASE AND TOP" in listing and
              f"SETTINGS FILE {job}.toml, FINGERPRINT ".encode() in listing, f"{job}: not run in the aquifer")
    rows = list(csv.reader(io.StringIO(run([report, "--csv=points"] + jobs, work).stdout)))
    check(any(row[7] != "" for row in rows[1:]), "the standard of the settings file gave no time above it")
    # --settings names another file, copied in its place.
    other = os.path.join(work, "other.toml")
    with open(other, "wb") as f:
        f.write(b"[evaluation]\naccurate = true\n")
    run(sweep + ["--settings", other, template, "other", "V=0.3"], work)
    with open(os.path.join(work, "other", "v0.3.toml"), "rb") as f:
        check(f.read() == b"[evaluation]\naccurate = true\n", "--settings is not the file copied")
    done = subprocess.run(sweep + ["--settings", "gone.toml", template, "gone", "V=0.3"], cwd=work,
                          capture_output=True, text=True)
    check(done.returncode == 1 and "gone.toml: no such file" in done.stderr and
          not os.path.exists(os.path.join(work, "gone")), f"a missing --settings: {done.stderr!r}")


def refusals(sweep, work, check):
    template = os.path.join(SOURCE, "examples", "plume.INP")
    grid = os.path.join(work, "grid.INP")
    repeat = os.path.join(work, "repeat.INP")
    with open(repeat, "w") as f:
        f.write(GRID_DECK.replace("0.0        LAMBDA", "2*0.0      LAMBDA and R, R is 1 on its line"))
    cases = [
        ([grid, "out", "tMIN=0,10"], 1, "grid.INP: the deck has no observation points, so no tMIN\n"),
        ([repeat, "out", "LAMBDA=0,1e-3"], 1,
         "repeat.INP, line 8: LAMBDA is given by the repeat \"2*0.0\", which kolvex5i-sweep does not rewrite: "
         "write LAMBDA's value as a number\n"),
        ([template, "out", "NOBS=1,2"], 2, "\"NOBS\" is no deck value this program varies"),
        ([template, "out", "V=0.1,abc"], 2, "V: \"abc\" is not a number such as 0.1 or 1e-5"),
        ([template, "out", "NGAUSS=20,10.5"], 2, "NGAUSS: \"10.5\" is not an integer"),
        ([template, "out", "V=0.1,0.1"], 2, "V: a value is given twice"),
        ([template, "out", "ALPHATH=ALPHAL/10"], 2, "give at least one NAME=VALUES to vary"),
        ([template, "out", "V=1", "ALPHATH=ALPHAL/10"], 2,
         "ALPHATH follows ALPHAL, which is not varied: give ALPHAL=VALUES too"),
        ([template, "out", "V=1", "ALPHAL=ALPHAL/0"], 2, "ALPHAL=ALPHAL/0: a division by 0"),
        ([template, "V=1"], 2, "give the template deck and the directory"),
        ([template, "out", "V=1", "--fast"], 2, "unknown option \"--fast\""),
        ([template, "out", "V=1", "--settings"], 2, "--settings needs a file name"),
        (["--settings=a.toml", "--settings=b.toml", template, "out", "V=1"], 2, "--settings is given twice"),
        ([template, "o" * 80, "V=1"], 1, "is longer than the program's 79 characters"),
    ]
    for arguments, status, message in cases:
        done = subprocess.run(sweep + arguments, cwd=work, capture_output=True, text=True)
        said = done.stderr
        check(done.returncode == status and said.startswith("kolvex5i-sweep: ") and message in said,
              f"{arguments[1:]}: status {done.returncode}, {said!r}")
        check(done.stdout == "", f"{arguments[1:]}: JOBIDs listed for a refusal")
    check(not os.path.exists(os.path.join(work, "out")), "a refused sweep wrote decks")


if __name__ == "__main__":
    main()
