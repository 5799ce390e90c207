#!/usr/bin/python3
"""One job definition through every program.

The README's thin-aquifer job (a source at the water table of a 5 m
aquifer) is run twice: once with its settings file site.toml beside the
deck and no options, once with the same definition as command-line options.
Then every program must compute the same thing from both:
  - the main program's files bit for bit, the listings differing by the
    line that names the settings file alone;
  - kolvex5i-fit --evaluate, kolvex5i-uncertainty's values, the report and
    the export, without options for the job with its settings file;
and refuse, rather than compute another model:
  - fit and uncertainty on a job run with --z-domain=finite but asked
    without it (the listing's domain against the evaluation's);
  - every companion on a job whose settings file was edited after the run;
  - plot, export and report given a settings file that says another domain.

usage: job-definition-test.py PROGRAM PLOT REPORT EXPORT FIT UNCERTAINTY DECK NCDUMP
"""
import datetime
import math
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM, PLOT, REPORT, EXPORT, FIT, UNCERTAINTY, DECK, NCDUMP = sys.argv[1:9]

SETTINGS = """# the thin aquifer of README
[aquifer]
z-domain = "finite"
y-domain = [-40, 40]

[evaluation]
accurate = true

[site]
start-date = 2018-03-15
origin = [500120.5, 5400300]
azimuth = 60
crs = "EPSG:32632"
length-unit = "ft"
time-unit = "d"
concentration-unit = "ug/L"

[[species]]
name = "TCE"
standard = 5
"""
OPTIONS = ["--z-domain=finite", "--y-domain=-40,40"]
UNITS = ["--length-unit", "ft", "--time-unit", "d", "--concentration-unit", "ug/L"]
PLACE = ["--start-date", "2018-03-15", "--origin", "500120.5,5400300", "--azimuth", "60", "--crs", "EPSG:32632"]

OBSERVATIONS = """well,x,y,z,time,concentration
MW-1,75,0,4,365,10.5
MW-1,75,0,4,730,14.1
MW-2,75,5,0,730,3.2
"""

PARAMETERS = """V lognormal 0.2 1.3
ALPHAL loguniform 2 10
"""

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


def job(directory, settings, options):
    os.makedirs(directory)
    shutil.copy(DECK, os.path.join(directory, "site.INP"))
    if settings is not None:
        with open(os.path.join(directory, "site.toml"), "w") as f:
            f.write(settings)
    with open(os.path.join(directory, "obs.csv"), "w") as f:
        f.write(OBSERVATIONS)
    with open(os.path.join(directory, "parameters.txt"), "w") as f:
        f.write(PARAMETERS)
    run([PROGRAM, "--quiet", *options, "site"], directory)


def rows_of(path):
    with open(path) as f:
        lines = f.read().splitlines()
    header = lines[0].split(",")
    return header, [dict(zip(header, line.split(","))) for line in lines[1:]]


def dates_and_places(directory):
    start = datetime.date(2018, 3, 15)
    # (well, x, y, z, time in days, concentration)
    wells = [("MW-1", 75.0, 0.0, 4.0, 365.0, "10.5"), ("MW-1", 75.0, 0.0, 4.0, 730.5, "14.1"),
             ("MW-2", 75.0, 5.0, 0.0, 730.0, "<3.2"), ("MW-3", 120.0, -12.5, 2.0, 1000.25, "2.5")]
    def date_of(days):
        whole = int(days)
        moment = datetime.datetime.combine(start, datetime.time()) + datetime.timedelta(days=days)
        return moment.strftime("%Y-%m-%d") if days == whole else moment.strftime("%Y-%m-%dT%H:%M")
    with open(os.path.join(directory, "model.csv"), "w") as f:
        f.write("well,x,y,z,time,concentration,lab\n")
        for well, x, y, z, t, c in wells:
            f.write(f"{well},{x!r},{y!r},{z!r},{t!r},{c},A\n")
    aquifer = SETTINGS.split("[site]")[0]
    cases = [
        # Flow to the east, whole-number origin, metres: bit for bit.
        ("east.toml", 'origin = [500000, 5400000]\nazimuth = 90\ncrs = "EPSG:32632"\nlength-unit = "m"\n',
         lambda x, y: (500000 + x, 5400000 + y), 0.0),
        # Flow to the north: bit for bit too.
        ("north.toml", 'origin = [500000, 5400000]\nazimuth = 0\ncrs = "EPSG:32632"\nlength-unit = "m"\n',
         lambda x, y: (500000 - y, 5400000 + x), 0.0),
        # 60 degrees, a fractional origin, feet on a metre CRS: within 1e-12.
        ("sixty.toml", 'origin = [500120.5, 5400300.25]\nazimuth = 60\ncrs = "EPSG:32632"\nlength-unit = "ft"\n',
         lambda x, y: (500120.5 + 0.3048 * (x * math.sin(math.radians(60)) - y * math.cos(math.radians(60))),
                       5400300.25 + 0.3048 * (x * math.cos(math.radians(60)) + y * math.sin(math.radians(60)))),
         1e-12),
    ]
    run([FIT, "--observations", "model.csv", "--evaluate", "site"], directory)
    _, model = rows_of(os.path.join(directory, "site-fit.csv"))
    run([FIT, "--observations", "model.csv", "--fit", "V", "--fit", "ALPHAL", "site"], directory)
    _, model_estimates = rows_of(os.path.join(directory, "site-fit-parameters.csv"))
    for name, site, place, tolerance in cases:
        with open(os.path.join(directory, name), "w") as f:
            f.write(aquifer + "[site]\nstart-date = 2018-03-15\n" + site)
        with open(os.path.join(directory, "map.csv"), "w") as f:
            f.write("\ufeff\"well\",\"easting\",\"northing\",\"z\",\"date\",\"concentration\",\"lab\"\r\n")
            for well, x, y, z, t, c in wells:
                e, n = place(x, y)
                f.write(f"{well},{e!r},{n!r},{z!r},{date_of(t)},{c},A\r\n")
        run([FIT, "--observations", "map.csv", "--evaluate", "--settings", name, "site"], directory)
        header, mapped = rows_of(os.path.join(directory, "site-fit.csv"))
        check(header[-4:] == ["date", "easting", "northing", "lab"], f"{name}: -fit.csv columns {header}")
        # The map's doubles hold a position to 1e-16 of its size (5.4e6 m:
        # 1e-9 m), which bounds how well x and y can come back.
        for a, b in zip(model, mapped):
            for column in ["x", "y", "time", "simulated"]:
                va, vb = float(a[column]), float(b[column])
                if tolerance == 0 or column == "time":
                    same = va == vb
                elif column == "simulated":
                    same = abs(va - vb) <= 1e-9 * abs(va)
                else:
                    same = abs(va - vb) <= tolerance * 5.4e6 / 0.3048
                check(same, f"{name}: {a['well']} {column} {vb} by date and map, {va} by time and model")
        run([FIT, "--observations", "map.csv", "--fit", "V", "--fit", "ALPHAL", "--settings", name, "site"],
            directory)
        _, estimates = rows_of(os.path.join(directory, "site-fit-parameters.csv"))
        for a, b in zip(model_estimates, estimates):
            va, vb = float(a["estimate"]), float(b["estimate"])
            check(abs(va - vb) <= 1e-9 * abs(va), f"{name}: {a['name']} estimated {vb}, by days {va}")
    # What a file needs and the job lacks, and a date before the release.
    with open(os.path.join(directory, "early.csv"), "w") as f:
        f.write("well,x,y,z,date,concentration\nMW-1,75,0,4,2018-03-15,1\n")
    refused = run([FIT, "--observations", "early.csv", "--evaluate", "--settings", "east.toml", "site"], directory,
                  expect=1)
    check("early.csv:2:13: the date 2018-03-15 is on or before the start date 2018-03-15" in refused.stderr,
          f"a date at the release: {refused.stderr}")
    with open(os.path.join(directory, "bare.toml"), "w") as f:
        f.write(aquifer)
    refused = run([FIT, "--observations", "map.csv", "--evaluate", "--settings", "bare.toml", "site"], directory,
                  expect=1)
    check("map.csv:1:" in refused.stderr and "start-date" in refused.stderr, f"dates without a start: {refused.stderr}")


def main():
    top = tempfile.mkdtemp(prefix="kolvex-definition-")
    try:
        by_file, by_options = os.path.join(top, "file"), os.path.join(top, "options")
        job(by_file, SETTINGS, [])
        job(by_options, None, OPTIONS + ["--accurate"])

        # The main program's files.
        for extension in ["OBS", "CNF", "MSH", "ASC", "UCN"]:
            check(read(os.path.join(by_file, "site." + extension)) == read(os.path.join(by_options, "site." + extension)),
                  f"site.{extension} with site.toml is the file of the same options")
        listed = read(os.path.join(by_file, "site.LST")).split(b"\r\n")
        plain = read(os.path.join(by_options, "site.LST")).split(b"\r\n")
        settings_lines = [n for n, line in enumerate(listed) if line.startswith(b"          SETTINGS FILE site.toml, ")]
        check(len(settings_lines) == 1, "the listing names site.toml once")
        if settings_lines:
            del listed[settings_lines[0]]
        check(listed == plain, "the listings differ by the settings line alone")

        # The companions: the job with its settings file and no options
        # against the job with options.
        fit_file = run([FIT, "--observations", "obs.csv", "--evaluate", "site"], by_file)
        fit_options = run([FIT, "--observations", "obs.csv", "--evaluate", *OPTIONS, "site"], by_options)
        check(read(os.path.join(by_file, "site-fit.csv")) == read(os.path.join(by_options, "site-fit.csv")),
              "fit --evaluate computes the same values")
        # The study: the model, the standard, the files' dates, units and place.
        study = ["--parameters", "parameters.txt", "--realizations", "16", "--values", "--geotiff"]
        run([UNCERTAINTY, *study, "site"], by_file)
        run([UNCERTAINTY, *study, *OPTIONS, "--threshold", "5", *UNITS, *PLACE, "site"], by_options)
        for name in ["site-mc-values.csv", "site-mc-points.csv", "site-mc-summary.csv", "site-mc.svg"] + \
                [n for n in os.listdir(by_options) if n.startswith("site-mc-") and n.endswith(".tif")]:
            check(read(os.path.join(by_file, name)) == read(os.path.join(by_options, name)),
                  f"uncertainty writes the same {name}")
        check(any(n.startswith("site-mc-exceedance-") for n in os.listdir(by_file)),
              "the standard of the settings file gave no exceedance GeoTIFF")
        dump = lambda directory, name: subprocess.run([NCDUMP, name], cwd=directory, capture_output=True,
                                                      text=True).stdout
        check(dump(by_file, "site-mc.nc") == dump(by_options, "site-mc.nc"), "site-mc.nc says the same")
        check('time:units = "days since 2018-03-15' in dump(by_file, "site-mc.nc"), "site-mc.nc is not dated")
        report_file = run([REPORT, "site"], by_file)
        report_options = run([REPORT, "--threshold", "5", "site"], by_options)
        check(report_file.stdout == report_options.stdout, "the report is the same")
        check("Threshold: 5\n" in report_file.stdout, "the report has not the standard as its threshold")
        run([EXPORT, "--csv", "--netcdf", "--geotiff", "site"], by_file)
        run([EXPORT, "--csv", "--netcdf", "--geotiff", *UNITS, *PLACE, "site"], by_options)
        tiffs = [n for n in os.listdir(by_options) if n.startswith("site-") and n.endswith(".tif")
                 and not n.startswith("site-mc-")]
        check(len(tiffs) == 1, f"the export's GeoTIFFs: {tiffs}")
        for name in ["site-btc.csv", "site-grid.csv"] + tiffs:
            check(read(os.path.join(by_file, name)) == read(os.path.join(by_options, name)),
                  f"the export writes the same {name}")
        for name in ["site.nc", "site-btc.nc"]:
            check(dump(by_file, name) == dump(by_options, name), f"{name} says the same")
        check('concentration:units = "ug/L"' in dump(by_file, "site.nc"), "site.nc has not the file's unit")
        run([PLOT, "site"], by_file)
        run([PLOT, "--threshold", "5", *UNITS, "site"], by_options)
        for name in [n for n in os.listdir(by_options) if n.startswith("site-") and n.endswith(".svg")
                     and not n.startswith("site-mc")]:
            check(read(os.path.join(by_file, name)) == read(os.path.join(by_options, name)),
                  f"the plot draws the same {name}")

        # Observations by date and map position, as analysts keep them: the
        # same model values as by time and model coordinates.
        dates_and_places(by_file)

        # A [site] value that does not check names its place in the file.
        with open(os.path.join(by_file, "bad.toml"), "w") as f:
            f.write(SETTINGS.replace('length-unit = "ft"', 'length-unit = "banana"'))
        refused = run([EXPORT, "--csv", "--settings", "bad.toml", "site"], by_file, expect=1)
        check('bad.toml:14:15: length-unit "banana" is no unit that UDUNITS knows' in refused.stderr,
              f"a unit of the file that does not check: {refused.stderr}")

        # The fit writes the model it used beside the fitted deck: the main
        # program on site-fit draws the fitted curves (the deck's point 1 is
        # the well MW-1).
        run([FIT, "--observations", "obs.csv", "--fit", "V", "site"], by_file)
        fitted_settings = read(os.path.join(by_file, "site-fit.toml")).decode()
        check('z-domain = "finite"' in fitted_settings and "y-domain = [-40, 40]" in fitted_settings and
              "accurate = true" in fitted_settings, f"site-fit.toml: {fitted_settings}")
        run([PROGRAM, "--quiet", "site-fit"], by_file)
        curves = {}
        for line in read(os.path.join(by_file, "site-fit.OBS")).decode().split("\r\n"):
            fields = line.split()
            if len(fields) == 3:
                curves[float(fields[0])] = float(fields[1])
        with open(os.path.join(by_file, "site-fit.csv")) as f:
            rows = [line.split(",") for line in f.read().splitlines()[1:]]
        for row in rows:
            if row[0] == "MW-1":
                simulated, listed = float(row[7]), curves.get(float(row[4]))
                check(listed is not None and abs(listed - simulated) <= 5e-4 * simulated,
                      f"site-fit.OBS at {row[4]}: {listed}, the fit's curve {simulated}")

        # A job run with an option, evaluated without it.
        for command in ([FIT, "--observations", "obs.csv", "--evaluate", "site"],
                        [UNCERTAINTY, "--parameters", "parameters.txt", "--realizations", "4", "site"]):
            refused = run(command, by_options, expect=1)
            check("site.LST records --z-domain=finite; this run would use infinite: put it in site.toml or give "
                  "--z-domain=finite" in refused.stderr, f"{command[0]} names both domains: {refused.stderr}")
        refused = run([FIT, "--observations", "obs.csv", "--evaluate", "--z-domain=finite", "site"], by_options,
                      expect=1)
        check("site.LST records --y-domain=-40,40; this run would use none" in refused.stderr,
              f"fit names both walls: {refused.stderr}")

        # Another domain in a settings file given to the companions that
        # take the listing's.
        with open(os.path.join(by_options, "other.toml"), "w") as f:
            f.write('[aquifer]\nz-domain = "semi-infinite"\n')
        for command in ([PLOT, "--settings", "other.toml", "site"], [REPORT, "--settings", "other.toml", "site"],
                        [EXPORT, "--csv", "--settings", "other.toml", "site"]):
            refused = run(command, by_options, expect=1)
            check('other.toml:2:12: z-domain = "semi-infinite", but site.LST records finite' in refused.stderr,
                  f"{command[0]} refuses another domain: {refused.stderr}")

        # The settings file edited after the run.
        with open(os.path.join(by_file, "site.toml"), "a") as f:
            f.write("# edited\n")
        for command in ([PLOT, "site"], [REPORT, "site"], [EXPORT, "--csv", "site"],
                        [FIT, "--observations", "obs.csv", "--evaluate", "site"],
                        [UNCERTAINTY, "--parameters", "parameters.txt", "--realizations", "4", "site"]):
            refused = run(command, by_file, expect=1)
            check("site.toml: edited after the run (site.LST, line " in refused.stderr and
                  "run the job again" in refused.stderr, f"{command[0]} refuses the edited file: {refused.stderr}")

        # A settings file put beside a job that ran without one.
        with open(os.path.join(by_options, "site.toml"), "w") as f:
            f.write(SETTINGS)
        refused = run([PLOT, "site"], by_options, expect=1)
        check("site.toml: not used by the run that wrote site.LST" in refused.stderr,
              f"plot refuses a settings file the run did not use: {refused.stderr}")
    finally:
        shutil.rmtree(top)
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print("every program computes the job's one definition")


main()
