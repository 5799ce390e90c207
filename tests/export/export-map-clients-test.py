#!/usr/bin/python3
"""kolvex5i-export's dated and georeferenced files as CDO, GDAL and xarray
read them.

One scenario per call: a conformance case's job laid out in a temporary
directory (run by the built program when the scenario asks for program
options or a changed deck), exported with the scenario's options, then
  - `cdo sinfon` must show the time axis's reference date, unit and
    calendar, and each distribution time as its date and time of day,
    computed here with datetime from the start date and the deck's times;
  - xarray must decode the time axes of both NetCDF files to those dates;
  - `gdalinfo -json` must show each GeoTIFF's CRS and a geotransform whose
    four corner pixel centres lie within a millimetre of the nodes' map
    positions, computed here from the origin, the azimuth and the deck's
    grid; the raster must hold the .UCN floats of the plane, north row
    first; and gdalinfo must not give JOBID.nc a CRS (its local x and y are
    no map coordinates), while xarray finds every node's easting and
    northing in it, and the CRS's WKT;
  - the evaluation attribute must be the listing's.
The result files and the grid are read here with nothing of the program.

usage: export-map-clients-test.py EXPORT PROGRAM CASES_DIR CDO GDALINFO SCENARIO
"""
import datetime
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
import xarray as xr

# Each scenario: the case, deck lines replaced (1-based -> text) or program
# options (the job is then run by the program), the export's options, and
# what the files must then say. `place`: (easting, northing, azimuth, CRS,
# EPSG code, metres per CRS unit, metres per length unit); `tiffs`: the
# GeoTIFF names expected, in the deck's time order, and the plane's z.
SCENARIOS = {
    # v_mixed_04: one time, 1780 d; nodes x 5..54.98 by 7.14, y -1.43..8.58
    # by 1.43, z 1, 6.33, 11.66, 16.99 (source from 1 to 11: plane 6.33).
    "dated-utm": dict(
        case="v_mixed_04",
        options=["--netcdf", "--csv", "--geotiff", "--start-date", "2019-06-01", "--origin", "500000.25,5400000.75",
                 "--azimuth", "60", "--crs", "EPSG:32633"],
        start=datetime.datetime(2019, 6, 1), unit=datetime.timedelta(days=1), cf_unit="days",
        place=(500000.25, 5400000.75, 60.0, "EPSG:32633", 32633, 1.0, 1.0),
        tiffs=(["case-1780-z6.33.tif"], 6.33)),
    # Feet, hours and a US-feet state plane; the flow to the north-west, the
    # plane asked for, a leap day.
    "hours-feet": dict(
        case="v_mixed_04",
        options=["--netcdf", "--geotiff", "--length-unit", "ft", "--time-unit", "h", "--start-date", "2000-02-29",
                 "--origin", "6500000,1900000", "--azimuth", "-30", "--crs", "EPSG:2230", "--plane", "16.99"],
        start=datetime.datetime(2000, 2, 29), unit=datetime.timedelta(hours=1), cf_unit="hours",
        place=(6500000.0, 1900000.0, -30.0, "EPSG:2230", 2230, 1200.0 / 3937.0, 0.3048),
        tiffs=(["case-1780-z16.99.tif"], 16.99)),
    # No start date: the nominal one, said so in the comment; the job run
    # with --accurate, which the evaluation attribute names.
    "nominal-accurate": dict(
        case="v_mixed_04", program=["--accurate"], options=["--netcdf"],
        start=datetime.datetime(1970, 1, 1), unit=datetime.timedelta(days=1), cf_unit="days",
        evaluation="accurate evaluation of the time integral (relative error < 1e-9)"),
    # Ten times out of order (v_mixed_06): the `record` dimension; CDO
    # takes its time from the auxiliary coordinate. A time listed twice
    # (v_mixed_04 with 1780, 500, 1780) gives one GeoTIFF.
    "repeated-times": dict(
        case="v_mixed_04", deck={22: "3", 23: "1.78+3 500 1.78+3"},
        options=["--geotiff", "--netcdf", "--start-date", "2019-06-01", "--origin", "0,0", "--azimuth", "180",
                 "--crs", "EPSG:32633"],
        start=datetime.datetime(2019, 6, 1), unit=datetime.timedelta(days=1), cf_unit="days", record=True,
        place=(0.0, 0.0, 180.0, "EPSG:32633", 32633, 1.0, 1.0),
        tiffs=(["case-1780-z6.33.tif", "case-500-z6.33.tif"], 6.33)),
}


def fail(message):
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)


def read_ucn(path):
    """Header times and values[time][z ascending][y ascending][x] as float32
    (layer 1 is the top, row 1 the largest y)."""
    with open(path, "rb") as f:
        data = f.read()
    at, records = 0, []
    while at < len(data):
        (length,) = struct.unpack_from("<i", data, at)
        records.append(data[at + 4: at + 4 + length])
        at += length + 8
    times, layers = [], []
    for head, values in zip(records[0::2], records[1::2]):
        _, _, _, totim, _, ncol, nrow, layer = struct.unpack("<iiif16siii", head)
        if layer == 1:
            times.append(totim)
            layers.append([])
        layers[-1].append(np.frombuffer(values, dtype="<f4").reshape(nrow, ncol)[::-1, :])
    return np.array(times, dtype=np.float32), np.array([np.array(ls[::-1]) for ls in layers], dtype=np.float32)


def deck_values(path):
    """The deck's distribution times and grid ranges, by the deck's line
    numbers (the cases here have one value set per line)."""
    with open(path, "rb") as f:
        lines = [line.rstrip(b"\r").decode("latin-1") for line in f.read().split(b"\n")]
    numbers = lambda n: [float(re.sub(r"(?<=[0-9.])([+-][0-9]+)$", r"e\1", w)) for w in lines[n - 1].split()]
    ntimes = int(numbers(22)[0])
    times = numbers(23)[:ntimes]
    grid = [numbers(24), numbers(25), numbers(26)]
    return times, grid


def nodes(low, high, step):
    n = int(math.floor((high - low) / step + 1e-9)) + 1
    return np.array([i * step + low for i in range(n)])


def lay_out(scenario, cases, program, directory):
    case = os.path.join(cases, scenario["case"])
    deck = os.path.join(directory, "case.INP")
    shutil.copyfile(os.path.join(case, "deck.INP"), deck)
    if "deck" in scenario or "program" in scenario:
        with open(deck, "rb") as f:
            lines = f.read().split(b"\n")
        for number, text in scenario.get("deck", {}).items():
            lines[number - 1] = text.encode() + b"\r"
        with open(deck, "wb") as f:
            f.write(b"\n".join(lines))
        run = subprocess.run([program] + scenario.get("program", []) + ["case"], cwd=directory,
                             capture_output=True)
        check(run.returncode == 0, f"the program's run: status {run.returncode}, {run.stderr!r}")
    else:
        files = os.path.join(case, "expected", "files")
        for name in os.listdir(files):
            shutil.copyfile(os.path.join(files, name), os.path.join(directory, name))


def map_position(place, x, y):
    """The map position of the deck's (x, y), from the conventions alone:
    +x at the azimuth clockwise from grid north, +y to its left."""
    e0, n0, azimuth, _, _, crs_metres, length_metres = place
    a = math.radians(azimuth)
    s = length_metres / crs_metres
    # +x on the map: (sin a, cos a); +y: +x turned a quarter counter-clockwise.
    ex, nx = math.sin(a), math.cos(a)
    ey, ny = -nx, ex
    return e0 + s * (x * ex + y * ey), n0 + s * (x * nx + y * ny)


def check_dates(scenario, directory, times):
    want = [scenario["start"] + t * scenario["unit"] for t in times]
    cf_unit, start = scenario["cf_unit"], scenario["start"]

    # CDO: the reference date, the unit, the calendar and every date.
    run = subprocess.run([CDO, "sinfon", "case.nc"], cwd=directory, capture_output=True, text=True)
    check(run.returncode == 0, f"cdo sinfon: status {run.returncode}: {run.stderr}")
    check("Unsupported" not in run.stderr, f"cdo sinfon: {run.stderr}")
    check(re.search(r"RefTime = +" + start.strftime("%Y-%m-%d %H:%M:%S") + r" +Units = " + cf_unit +
                    r" +Calendar = standard", run.stdout) is not None, f"cdo sinfon's time axis:\n{run.stdout}")
    shown = re.findall(r"\b([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})\b",
                       run.stdout.split("YYYY-MM-DD hh:mm:ss")[-1])
    check(shown == [d.strftime("%Y-%m-%d %H:%M:%S") for d in want],
          f"cdo sinfon's dates {shown}, the deck's times from {start}: {want}")
    print(f"cdo sinfon: {cf_unit} since {start:%Y-%m-%d}, dates {', '.join(shown)}")

    # xarray: both files' times decoded as dates.
    ds = xr.open_dataset(os.path.join(directory, "case.nc"))
    check(np.issubdtype(ds.time.dtype, np.datetime64), f"case.nc's time decodes to {ds.time.dtype}")
    check(list(ds.time.values) == [np.datetime64(d, "ns") for d in want], f"case.nc's dates {ds.time.values}")
    check(ds.time.attrs.get("calendar") == "standard" or ds.time.encoding.get("calendar") == "standard",
          "calendar")
    if os.path.exists(os.path.join(directory, "case-btc.nc")):
        btc = xr.open_dataset(os.path.join(directory, "case-btc.nc"))
        raw = xr.open_dataset(os.path.join(directory, "case-btc.nc"), decode_times=False)
        check(np.issubdtype(btc.time.dtype, np.datetime64), "case-btc.nc's time is not decoded")
        check(list(btc.time.values) == [np.datetime64(start + t * scenario["unit"], "ns") for t in raw.time.values],
              "case-btc.nc's dates")
    comment = xr.open_dataset(os.path.join(directory, "case.nc"), decode_times=False).time.attrs["comment"]
    if "--start-date" in scenario["options"]:
        check(f"on {start:%Y-%m-%d} (--start-date)" in comment, f"time comment {comment!r}")
    else:
        check("1970-01-01 is nominal" in comment, f"time comment {comment!r}")
    print(f"xarray: time decoded to {[str(t)[:19] for t in ds.time.values]}")


def gdalinfo(directory, name):
    run = subprocess.run([GDALINFO, "-json", name], cwd=directory, capture_output=True, text=True)
    check(run.returncode == 0, f"gdalinfo {name}: status {run.returncode}: {run.stderr}")
    return json.loads(run.stdout)


def check_place(scenario, directory, times, grid):
    place = scenario["place"]
    X, Y, Z = (nodes(*axis) for axis in grid)
    names, z = scenario["tiffs"]
    k = int(np.argmin(np.abs(Z - z)))
    written = sorted(f for f in os.listdir(directory) if f.endswith(".tif"))
    check(written == sorted(names), f"GeoTIFFs {written}, expected {names}")
    _, ucn = read_ucn(os.path.join(directory, "case.UCN"))
    worst = 0.0
    for name in names:
        info = gdalinfo(directory, name)
        check(info["size"] == [len(X), len(Y)], f"{name}: size {info['size']}")
        wkt = info.get("coordinateSystem", {}).get("wkt", "")
        check(f'ID["EPSG",{place[4]}]' in wkt.splitlines()[-1] if wkt else False, f"{name}: CRS {wkt[:200]}")
        g = info["geoTransform"]
        # The four corner pixels' centres: column c, row r at (c + 0.5, r + 0.5);
        # row 0 holds the largest y.
        for c, r in ((0, 0), (len(X) - 1, 0), (0, len(Y) - 1), (len(X) - 1, len(Y) - 1)):
            e = g[0] + (c + 0.5) * g[1] + (r + 0.5) * g[2]
            n = g[3] + (c + 0.5) * g[4] + (r + 0.5) * g[5]
            want_e, want_n = map_position(place, X[c], Y[len(Y) - 1 - r])
            metres = math.hypot(e - want_e, n - want_n) * place[5]
            worst = max(worst, metres)
            check(metres < 1e-3, f"{name}: pixel ({c}, {r}) centre at ({e}, {n}), node at ({want_e}, {want_n})")
        # The values: the .UCN plane, north (largest y) first.
        from osgeo import gdal
        gdal.UseExceptions()
        dataset = gdal.Open(os.path.join(directory, name))  # kept: its band dies with it
        band = dataset.GetRasterBand(1)
        values = band.ReadAsArray()
        t = float(re.match(r"case-(.+)-z", name).group(1))
        n = times.index(t)
        check(values.dtype == np.float32, f"{name}: {values.dtype}")
        check(np.array_equal(values.view(np.uint32), ucn[n][k][::-1, :].view(np.uint32)),
              f"{name}: not the .UCN plane z = {Z[k]} of time {t}")
        check(band.GetUnitType() == "mg/L" or "--concentration-unit" in scenario["options"], "band unit")
        metadata = info.get("metadata", {}).get("", {})
        check(metadata.get("time") == name.split("-")[1], f"{name}: metadata {metadata}")
    print(f"gdalinfo: {len(names)} GeoTIFF(s) in {place[3]}, corner pixel centres within {worst * 1e3:.2e} mm "
          f"of the nodes' map positions")

    # JOBID.nc: no CRS for GDAL on its local grid, in the file or its
    # concentration subdataset.
    for name in ("case.nc", 'NETCDF:"case.nc":concentration'):
        info = gdalinfo(directory, name)
        check("coordinateSystem" not in info, f"gdalinfo {name} places the local grid in a CRS: "
                                              f"{info.get('coordinateSystem', {}).get('wkt', '')[:100]}")
    ds = xr.open_dataset(os.path.join(directory, "case.nc"))
    check(ds.concentration.attrs.get("grid_mapping") == "crs: easting northing", "grid_mapping")
    check(f'ID["EPSG",{place[4]}]' in ds.crs.attrs["crs_wkt"].splitlines()[-1], "crs_wkt")
    check("easting" in ds.concentration.coords and "northing" in ds.concentration.coords,
          "easting and northing are no coordinates of the concentrations")
    check(ds.easting.dims == ("y", "x") and ds.northing.dims == ("y", "x"), "easting(y, x), northing(y, x)")
    check(ds.easting.attrs["standard_name"] == "projection_x_coordinate", "easting's standard_name")
    E, N = np.vectorize(lambda x, y: map_position(place, x, y))(*np.meshgrid(X, Y))
    spread = max(np.max(np.abs(ds.easting.values - E)), np.max(np.abs(ds.northing.values - N))) * place[5]
    check(spread < 1e-6, f"easting and northing are {spread} m from the nodes' map positions")
    print(f"xarray: easting and northing of {E.size} nodes within {spread:.1e} m; gdalinfo gives case.nc no CRS")


def main():
    global CDO, GDALINFO
    export, program, cases, CDO, GDALINFO, name = sys.argv[1:7]
    scenario = SCENARIOS[name]
    with tempfile.TemporaryDirectory() as directory:
        lay_out(scenario, cases, program, directory)
        run = subprocess.run([export] + scenario["options"] + ["case"], cwd=directory, capture_output=True,
                             text=True)
        check(run.returncode == 0, f"kolvex5i-export: status {run.returncode}: {run.stderr}")
        times, grid = deck_values(os.path.join(directory, "case.INP"))
        check_dates(scenario, directory, times)
        if "place" in scenario:
            check_place(scenario, directory, times, grid)
        evaluation = scenario.get("evaluation", "Gauss-Legendre quadrature with the deck's NGAUSS = 10 points")
        for file in ("case.nc", "case-btc.nc"):
            if os.path.exists(os.path.join(directory, file)):
                got = xr.open_dataset(os.path.join(directory, file), decode_times=False).attrs["evaluation"]
                check(got == evaluation, f"{file}: evaluation {got!r}, the listing's {evaluation!r}")
    print(f"{name}: CDO, GDAL and xarray read the files as the job and the options say")


if __name__ == "__main__":
    main()
