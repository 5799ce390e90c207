#!/usr/bin/python3
"""kolvex5i-export's files as the analysts' own tools read them.

One job per call: the job is laid out in a temporary directory from a
conformance case (its deck and expected result files, or a changed deck run
by the built program), exported with --netcdf --csv, and then
  - `ncdump -h` must show the dimensions, variables and attributes;
  - xarray, with CF decoding (but the times as the numbers the files hold:
    export-map-clients-test.py decodes them as dates), must give the .UCN
    floats node for node (bit for bit), or the .ASC values when there is no
    .UCN, the .OBS values point for point, and coordinates on the deck's
    grid;
  - pandas must read both CSV files with exactly the expected columns, rows
    and values: read with float_precision="round_trip", each grid
    concentration is exactly the .UCN float's double;
  - both NetCDF files must name the job's no-flux boundaries, as its
    listing gives them, in their global attributes.
The result files are read here with nothing of the program: records, fixed
columns and fields as the program's own documentation describes them.

usage: export-clients-test.py EXPORT PROGRAM NCDUMP CASES_DIR JOB
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd
import xarray as xr

# The jobs: a conformance case, optionally with its deck's lines replaced
# (1-based line number -> text) or with `options` for the program (the job is
# then run by the program), result files removed, or other units given;
# `record`: the distribution times are not strictly increasing; `domain`: the
# global attributes of the no-flux boundaries, when there are any.
JOBS = {
    # Three points, three curve times, one time on 8 x 8 x 4 nodes; the
    # points' deck coordinates are known here.
    "v_mixed_04": dict(case="v_mixed_04",
                       stations=[(50.0, 7.39, 6.0), (46.5, 0.215, 12.7), (50.0, 3.86, 13.4)],
                       attributes=dict(V=0.01, ALPHAL=1.0, NGAUSS=10, NTERMS=235, Z2=11.0, CO=1234.5,
                                       GAMMA=0.0, tMAX=5000.0, DX=7.14, ZMIN=1.0)),
    # The same job with only .ASC for the distributions.
    "v_mixed_04-asc": dict(case="v_mixed_04", remove=["case.UCN"]),
    # The same job with other units.
    "v_mixed_04-units": dict(case="v_mixed_04", units=("ft", "h", "ug/L")),
    # Ten distribution times out of order: the `record` dimension.
    "v_mixed_06": dict(case="v_mixed_06", record=True),
    # A time repeated: 1780, 500, 1780.
    "repeated-times": dict(case="v_mixed_04", deck={22: "3", 23: "1.78+3 500 1.78+3"}, record=True),
    # One node: x 5, y 0, z 6.
    "single-node": dict(case="v_mixed_04",
                        deck={24: "5.0 5.0 1.0", 25: "0.0 0.0 1.0", 26: "6.0 6.0 1.0"}),
    # The largest grid of the cases, 500 columns.
    "v_nx500": dict(case="v_nx500"),
    # Ten increasing times.
    "v_times_ten": dict(case="v_times_ten"),
    # Curves only, nine points in two lines per time.
    "v_nobs9": dict(case="v_nobs9"),
    # v_mixed_04 in an aquifer from z = 0 to its deck's THICK, 100, between
    # walls at y = -5 and 10.25 (its grid's y run from -1.43 to 8.87).
    "bounded": dict(case="v_mixed_04", options=["--z-domain=finite", "--y-domain=-5,10.25"],
                    domain=dict(z_domain="finite", y_domain_low=-5.0, y_domain_high=10.25),
                    attributes=dict(THICK=100.0)),
    # Above a no-flux plane at z = 0, the source being above it.
    "half-space": dict(case="v_mixed_04", options=["--z-domain=semi-infinite"],
                       domain=dict(z_domain="semi-infinite")),
}

UNBOUNDED = dict(z_domain="infinite")

# The CF spelling of the time units these jobs use; no --start-date is
# given, so the date is the nominal one.
TIME_UNITS = {"d": "days", "h": "hours"}


def fail(message):
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)


# ---- the result files, read independently -------------------------------

def result_field(text):
    """One E12.3 field: '    1.234E+04', '    1.000-100', NaN, Infinity, asterisks."""
    t = text.strip()
    if t == "NaN" or (t and set(t) == {"*"}):
        return math.nan
    if t in ("Infinity", "-Infinity"):
        return math.copysign(math.inf, -1.0 if t[0] == "-" else 1.0)
    m = re.fullmatch(r"([+-]?[0-9]*\.[0-9]*)E?([+-][0-9]+)", t)
    check(m is not None, f"not a result field: {text!r}")
    return float(m.group(1) + "e" + m.group(2))


def fields(line, margin, count):
    check(len(line) == margin + 13 * count, f"line of {len(line)} characters: {line!r}")
    return [result_field(line[margin + 13 * f: margin + 13 * (f + 1)]) for f in range(count)]


def text_lines(path):
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    return [line[:-1] if line.endswith("\r") else line for line in data.split("\n")[:-1]]


def read_obs(path, nobs):
    """Times as printed and values[point][time]."""
    shape = [1 + min(nobs, 4)] + ([min(nobs - 4, 5)] if nobs >= 5 else []) + ([1] if nobs == 10 else [])
    lines = text_lines(path)
    check(len(lines) % len(shape) == 0, "curve lines do not make whole blocks")
    times, values = [], [[] for _ in range(nobs)]
    for b in range(0, len(lines), len(shape)):
        row = []
        for n, count in enumerate(shape):
            row += fields(lines[b + n], 7 if n == 0 else 0, count)
        times.append(row[0])
        for p in range(nobs):
            values[p].append(row[1 + p])
    return np.array(times), np.array(values)


def read_asc(path, nx, ny, nz):
    """Times as printed, and per time the nodes' (x, y, z, value) in file order."""
    lines = text_lines(path)
    block = 1 + nx * ny * nz
    check(len(lines) % block == 0, ".ASC lines do not make whole blocks")
    times, nodes = [], []
    for b in range(0, len(lines), block):
        times.append(fields(lines[b], 7, 1)[0])
        nodes.append(np.array([fields(line, 7, 4) for line in lines[b + 1: b + block]]))
    return np.array(times), nodes


def read_ucn(path):
    """Header times and values[time][z ascending][y ascending][x] as float32."""
    with open(path, "rb") as f:
        data = f.read()
    at, records = 0, []
    while at < len(data):
        (length,) = struct.unpack_from("<i", data, at)
        records.append(data[at + 4: at + 4 + length])
        check(struct.unpack_from("<i", data, at + 4 + length)[0] == length, "record frames differ")
        at += length + 8
    times, layers = [], []
    for head, values in zip(records[0::2], records[1::2]):
        _, _, _, totim, _, ncol, nrow, layer = struct.unpack("<iiif16siii", head)
        if layer == 1:
            times.append(totim)
            layers.append([])
        # Layer 1 is the top, row 1 the largest y: flip both to ascending.
        layers[-1].append(np.frombuffer(values, dtype="<f4").reshape(nrow, ncol)[::-1, :])
    return (np.array(times, dtype=np.float32),
            np.array([np.array(ls[::-1]) for ls in layers], dtype=np.float32))


# ---- the job ---------------------------------------------------------------

def lay_out(job, cases, program, directory):
    case = os.path.join(cases, job["case"])
    deck_path = os.path.join(directory, "case.INP")
    shutil.copyfile(os.path.join(case, "deck.INP"), deck_path)
    if "deck" in job or "options" in job:
        with open(deck_path, "rb") as f:
            lines = f.read().split(b"\n")
        for number, text in job.get("deck", {}).items():
            lines[number - 1] = text.encode() + b"\r"
        with open(deck_path, "wb") as f:
            f.write(b"\n".join(lines))
        run = subprocess.run([program] + job.get("options", []), input=b"case\n", cwd=directory,
                             capture_output=True)
        check(run.returncode == 0, f"the program's run: status {run.returncode}, {run.stderr!r}")
    else:
        files = os.path.join(case, "expected", "files")
        for name in os.listdir(files):
            shutil.copyfile(os.path.join(files, name), os.path.join(directory, name))
    for name in job.get("remove", []):
        os.remove(os.path.join(directory, name))


NCDUMP = "ncdump"


def ncdump_header(path):
    return subprocess.run([NCDUMP, "-h", path], capture_output=True, check=True, text=True).stdout


def expect_lines(header, lines, what):
    for line in lines:
        check(line in header.splitlines(), f"ncdump -h {what} lacks the line {line!r}:\n{header}")


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float32), np.asarray(b, dtype=np.float32)
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


def near_printed(values, printed, flushed=False):
    """Values against the same values printed with four significant digits;
    `flushed`: the values are .UCN's, where the run flushed what lies below
    the smallest normal float to zero."""
    values, printed = np.asarray(values, dtype=float), np.asarray(printed, dtype=float)
    both_nan = np.isnan(values) & np.isnan(printed)
    close = np.abs(values - printed) <= 5.0001e-4 * np.abs(printed)
    zero = (values == 0) & (np.abs(printed) < np.finfo(np.float32).tiny) if flushed else False
    return bool(np.all(both_nan | close | zero | (values == printed)))


def check_about_the_job(ds, directory, read_from, attributes, domain):
    """The global attributes that say what the job was."""
    with open(os.path.join(directory, "case.INP"), "rb") as f:
        title = f.read().split(b"\n")[0].rstrip(b"\r")[:80].rstrip(b" ").decode("latin-1")
    check(ds.attrs["title"] == title, f"title {ds.attrs['title']!r}, the deck's {title!r}")
    check(re.fullmatch(r"kolvex5i-export [0-9]+\.[0-9]+\.[0-9]+ from the job files " + re.escape(read_from),
                       ds.attrs["source"]) is not None, f"source {ds.attrs['source']!r}")
    check(ds.attrs["Conventions"] == "CF-1.8", "Conventions")
    for name, value in attributes.items():
        got = ds.attrs[name]
        check(got == value and type(got.item()) is type(value), f"{name} = {got!r}, the deck's {value!r}")
    # The domain: its kind always, the walls only when there are walls.
    check(ds.attrs.get("z_domain") == domain["z_domain"],
          f"z_domain = {ds.attrs.get('z_domain')!r}, the listing's {domain['z_domain']!r}")
    for name in ("y_domain_low", "y_domain_high"):
        if name in domain:
            got = ds.attrs.get(name)
            check(got is not None and got == domain[name] and type(got.item()) is float,
                  f"{name} = {got!r}, the listing's {domain[name]!r}")
        else:
            check(name not in ds.attrs, f"{name} = {ds.attrs.get(name)!r} in a job without walls")


def check_grid(directory, units, record, attributes, domain):
    L, T, C = units
    nc = os.path.join(directory, "case.nc")
    ds = xr.open_dataset(nc, decode_times=False)  # CF decoding, times as numbers
    nx, ny, nz, nt = ds.sizes["x"], ds.sizes["y"], ds.sizes["z"], ds.concentration.shape[0]
    times_increasing = not record
    tdim = "record" if record else "time"
    check(tdim in ds.dims, f"case.nc has no dimension {tdim}: {dict(ds.sizes)}")

    header = ncdump_header(nc)
    expect_lines(header, [
        f"\t{tdim} = {nt} ;", f"\tz = {nz} ;", f"\ty = {ny} ;", f"\tx = {nx} ;",
        "\tdouble x(x) ;", "\tdouble y(y) ;", "\tdouble z(z) ;", f"\tdouble time({tdim}) ;",
        f"\tfloat concentration({tdim}, z, y, x) ;",
        '\t\tx:axis = "X" ;', '\t\ty:axis = "Y" ;', '\t\tz:axis = "Z" ;', '\t\tz:positive = "up" ;',
        f'\t\tx:units = "{L}" ;', f'\t\ttime:units = "{TIME_UNITS[T]} since 1970-01-01" ;',
        '\t\ttime:calendar = "standard" ;', f'\t\tconcentration:units = "{C}" ;',
        '\t\t:Conventions = "CF-1.8" ;',
    ], "case.nc")
    for name in ["concentration:long_name", ":title", ":source", ":evaluation", ":V", ":ALPHAL",
                 ":NGAUSS", ":CO", ":GAMMA", ":XMIN", ":DZ"]:
        check(f"\t\t{name} = " in header, f"ncdump -h case.nc has no {name}")
    check("_FillValue" not in header, "case.nc has a _FillValue")
    if not times_increasing:
        expect_lines(header, ['\t\tconcentration:coordinates = "time" ;'], "case.nc")
        check("time" in ds.coords and "time" not in ds.indexes, "time(record) is no auxiliary coordinate")

    read_from = "case.INP, case.UCN, case.CNF" if os.path.exists(os.path.join(directory, "case.UCN")) \
        else "case.INP, case.ASC, case.CNF"
    check_about_the_job(ds, directory, read_from, attributes, domain)

    # The grid is the deck's: index times step plus the minimum, ascending,
    # and the coordinates .ASC prints.
    for axis, n in (("x", nx), ("y", ny), ("z", nz)):
        low, step = ds.attrs[axis.upper() + "MIN"], ds.attrs["D" + axis.upper()]
        want = np.array([i * step + low for i in range(n)])
        check(np.array_equal(ds[axis].values, want), f"{axis} is not the deck's grid")
    check(ds.concentration.dtype == np.float32, "concentration is not float32")
    c = ds.concentration.values

    ucn_path = os.path.join(directory, "case.UCN")
    has_ucn = os.path.exists(ucn_path)
    asc_times, asc_nodes = None, None
    if os.path.exists(os.path.join(directory, "case.ASC")):
        asc_times, asc_nodes = read_asc(os.path.join(directory, "case.ASC"), nx, ny, nz)
        check(len(asc_nodes) == nt, ".ASC and case.nc have different numbers of times")
        check(near_printed(ds.time.values, asc_times), "time is not .ASC's")
        # .ASC order: x outermost, z innermost.
        X, Y, Z = np.meshgrid(ds.x.values, ds.y.values, ds.z.values, indexing="ij")
        for n in range(nt):
            nodes = asc_nodes[n]
            check(near_printed(X.ravel(), nodes[:, 0]) and near_printed(Y.ravel(), nodes[:, 1])
                  and near_printed(Z.ravel(), nodes[:, 2]), "the coordinates are not .ASC's")
            check(near_printed(c[n].transpose(2, 1, 0).ravel(), nodes[:, 3], flushed=has_ucn),
                  f"time {n + 1}: concentration is not .ASC's to four digits")

    if has_ucn:
        ucn_times, ucn = read_ucn(ucn_path)
        check(same_bits(ds.time.values.astype(np.float32), ucn_times), "time is not .UCN's")
        check(same_bits(c, ucn), "concentration is not .UCN's floats node for node")
        want_values = ucn
    else:
        want_values = np.array([nodes[:, 3].reshape(nx, ny, nz).transpose(2, 1, 0) for nodes in asc_nodes])
        check(same_bits(c, want_values.astype(np.float32)), "concentration is not .ASC's values")

    # The grid CSV, in .ASC order.
    path = os.path.join(directory, "case-grid.csv")
    with open(path, "rb") as f:
        check(b"\r" not in f.read(), "case-grid.csv has a CR")
    df = pd.read_csv(path, float_precision="round_trip")
    check(list(df.columns) == ["time", "x", "y", "z", "concentration"], f"columns {list(df.columns)}")
    check(len(df) == nt * nx * ny * nz, f"{len(df)} rows")
    per_time = nx * ny * nz
    X, Y, Z = np.meshgrid(ds.x.values, ds.y.values, ds.z.values, indexing="ij")
    check(np.array_equal(df.time.values.astype(float), np.repeat(ds.time.values, per_time)), "CSV times")
    for axis, grid in (("x", X), ("y", Y), ("z", Z)):
        check(np.array_equal(df[axis].values.astype(float), np.tile(grid.ravel(), nt)), f"CSV {axis}")
    in_asc_order = np.array([want_values[n].transpose(2, 1, 0).ravel() for n in range(nt)]).ravel()
    got = df.concentration.values.astype(float)
    if has_ucn:
        # Exactly the float's value, not a double that rounds to it.
        check(np.array_equal(got, in_asc_order.astype(np.float64), equal_nan=True),
              "CSV concentrations read with round_trip are not exactly .UCN's floats")
    else:
        check(np.array_equal(got, in_asc_order, equal_nan=True), "CSV concentrations are not .ASC's")
    print(f"case.nc and case-grid.csv: {nt} times of {nx} x {ny} x {nz} nodes as the files hold them")


def check_curves(directory, units, stations, attributes, domain):
    L, T, C = units
    nc = os.path.join(directory, "case-btc.nc")
    ds = xr.open_dataset(nc, decode_times=False)
    nobs, nbtc = ds.sizes["station"], ds.btc_concentration.shape[1]
    tdim = "time"  # curve times always increase in these jobs
    header = ncdump_header(nc)
    expect_lines(header, [
        f"\tstation = {nobs} ;", f"\t{tdim} = {nbtc} ;",
        "\tint station(station) ;", "\tdouble station_x(station) ;", "\tdouble station_y(station) ;",
        "\tdouble station_z(station) ;", f"\tdouble time({tdim}) ;",
        f"\tdouble btc_concentration(station, {tdim}) ;",
        '\t\tstation:cf_role = "timeseries_id" ;', '\t\tstation_z:positive = "up" ;',
        f'\t\ttime:units = "{TIME_UNITS[T]} since 1970-01-01" ;', '\t\ttime:calendar = "standard" ;',
        f'\t\tbtc_concentration:units = "{C}" ;', f'\t\tstation_x:units = "{L}" ;',
        '\t\t:Conventions = "CF-1.8" ;', '\t\t:featureType = "timeSeries" ;',
    ], "case-btc.nc")
    check("_FillValue" not in header, "case-btc.nc has a _FillValue")
    check(ds.attrs["featureType"] == "timeSeries", "featureType")
    check_about_the_job(ds, directory, "case.INP, case.OBS", attributes, domain)
    expect_lines(header, [f'\t\t:z_domain = "{domain["z_domain"]}" ;'], "case-btc.nc")
    for name in ("station_x", "station_y", "station_z"):
        check(name in ds.coords, f"{name} is no coordinate after CF decoding")

    obs_times, obs_values = read_obs(os.path.join(directory, "case.OBS"), nobs)
    check(len(obs_times) == nbtc, f".OBS has {len(obs_times)} curve times, case-btc.nc {nbtc}")
    check(list(ds.station.values) == list(range(1, nobs + 1)), "stations are not numbered 1, 2, ...")
    want_times = np.array([n * ds.attrs["DELt"] + ds.attrs["tMIN"] for n in range(nbtc)])
    check(np.array_equal(ds.time.values, want_times), "time is not the deck's curve times")
    check(near_printed(ds.time.values, obs_times), "time is not .OBS's")
    check(np.array_equal(ds.btc_concentration.values, obs_values, equal_nan=True),
          "btc_concentration is not .OBS's values point for point")
    places = np.column_stack([ds.station_x.values, ds.station_y.values, ds.station_z.values])
    if stations is not None:
        check(np.array_equal(places, np.array(stations)), f"stations {places.tolist()}")

    path = os.path.join(directory, "case-btc.csv")
    with open(path, "rb") as f:
        check(b"\r" not in f.read(), "case-btc.csv has a CR")
    df = pd.read_csv(path, float_precision="round_trip")
    check(list(df.columns) == ["point", "x", "y", "z", "time", "concentration"], f"columns {list(df.columns)}")
    check(len(df) == nobs * nbtc, f"{len(df)} rows")
    check(np.array_equal(df.point.values, np.repeat(np.arange(1, nobs + 1), nbtc)), "CSV points")
    for n, axis in enumerate("xyz"):
        check(np.array_equal(df[axis].values.astype(float), np.repeat(places[:, n], nbtc)), f"CSV {axis}")
    check(np.array_equal(df.time.values.astype(float), np.tile(want_times, nobs)), "CSV times")
    check(np.array_equal(df.concentration.values.astype(float), obs_values.ravel(), equal_nan=True),
          "CSV concentrations are not .OBS's values")
    print(f"case-btc.nc and case-btc.csv: {nobs} points, {nbtc} times as .OBS holds them")


def main():
    global NCDUMP
    export, program, NCDUMP, cases, name = sys.argv[1:6]
    job = JOBS[name]
    units = job.get("units", ("m", "d", "mg/L"))
    with tempfile.TemporaryDirectory() as directory:
        lay_out(job, cases, program, directory)
        command = [export, "--netcdf", "--csv"]
        if "units" in job:
            command += ["--length-unit", units[0], "--time-unit", units[1], "--concentration-unit", units[2]]
        run = subprocess.run(command + ["case"], cwd=directory, capture_output=True, text=True)
        check(run.returncode == 0, f"kolvex5i-export: status {run.returncode}: {run.stderr}")
        has_grid = any(os.path.exists(os.path.join(directory, f)) for f in ("case.UCN", "case.ASC"))
        has_curves = os.path.exists(os.path.join(directory, "case.OBS"))
        check(has_grid == os.path.exists(os.path.join(directory, "case.nc")), "case.nc")
        check(has_curves == os.path.exists(os.path.join(directory, "case-btc.nc")), "case-btc.nc")
        domain = job.get("domain", UNBOUNDED)
        if has_grid:
            check_grid(directory, units, job.get("record", False), job.get("attributes", {}), domain)
        if has_curves:
            check_curves(directory, units, job.get("stations"), job.get("attributes", {}), domain)
    print(f"{name}: every file reads back as the job holds it")


if __name__ == "__main__":
    main()
