#!/usr/bin/python3
"""kolvex5i-uncertainty's dated and georeferenced files beside
kolvex5i-export's for the same job and the same options.

The example job is run by the built program and exported with a start
date, units and a place on the map; the study of its deck is run with the
same options, --geotiff, --plane and a threshold, then
  - `cdo sinfon` must show JOBID-mc.nc's reference date, unit and calendar
    and each distribution time as the start date plus the deck's time
    (computed here with datetime), and xarray must decode the times to
    those dates;
  - xarray must find in JOBID-mc.nc exactly the easting, northing and crs of
    the export's JOBID.nc, the statistics tied to them (grid_mapping,
    coordinates), and the units given;
  - `gdalinfo -json` must show each of the study's GeoTIFFs in the CRS, and
    GDAL must give them exactly the export's geotransform; their bands must
    hold the plane of the median and the exceedance fraction of
    JOBID-mc.nc as float32, with their units;
  - the picture must label times in years and the units given;
  - two shards merged with the options must give the bytes of one run, and
    a shard given a file option must be refused.

usage: study-map-clients.py UNCERTAINTY EXPORT PROGRAM TEST_DATA CDO GDALINFO
"""
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import xarray as xr
from osgeo import gdal

UNCERTAINTY, EXPORT, MAIN, DATA, CDO, GDALINFO = sys.argv[1:7]
EXAMPLES = os.path.join(DATA, "..", "examples")
START = datetime.datetime(2019, 6, 1)
TIMES = [730.0, 1825.0]  # the example deck's distribution times (d)
PLANE = 8.0              # z 0..10 by 2: not the default plane (z = 4)
FILES = ["--concentration-unit", "ug/L", "--start-date", START.strftime("%Y-%m-%d"),
         "--origin", "500000.25,5400000.75", "--azimuth", "60", "--crs", "EPSG:32633"]
TIFFS = ["--geotiff", "--plane", "8"]
STUDY = ["--parameters", "plume-parameters.txt", "--realizations", "40", "--seed", "5", "--threshold", "1"]


def fail(message):
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)


def run(program, directory, *arguments, status=0):
    result = subprocess.run([program, *arguments], cwd=directory, capture_output=True, text=True, timeout=600)
    check(result.returncode == status,
          f"{os.path.basename(program)} {' '.join(arguments)}: status {result.returncode}: {result.stderr}")
    return result


def job_directory(root, name):
    directory = os.path.join(root, name)
    os.makedirs(directory)
    shutil.copy(os.path.join(EXAMPLES, "plume.INP"), directory)
    shutil.copy(os.path.join(EXAMPLES, "uncertainty", "plume-parameters.txt"), directory)
    return directory


def check_dates(directory):
    want = [START + datetime.timedelta(days=t) for t in TIMES]
    result = run(CDO, directory, "sinfon", "plume-mc.nc")
    check("Unsupported" not in result.stderr, f"cdo sinfon: {result.stderr}")
    check(re.search(r"RefTime = +" + START.strftime("%Y-%m-%d %H:%M:%S") + r" +Units = days +Calendar = standard",
                    result.stdout) is not None, f"cdo sinfon's time axis:\n{result.stdout}")
    shown = re.findall(r"\b([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})\b",
                       result.stdout.split("YYYY-MM-DD hh:mm:ss")[-1])
    check(shown == [d.strftime("%Y-%m-%d %H:%M:%S") for d in want],
          f"cdo sinfon's dates {shown}, the deck's times from {START}: {want}")
    ds = xr.open_dataset(os.path.join(directory, "plume-mc.nc"))
    check(np.issubdtype(ds.time.dtype, np.datetime64), f"plume-mc.nc's time decodes to {ds.time.dtype}")
    check(list(ds.time.values) == [np.datetime64(d, "ns") for d in want], f"xarray's dates {ds.time.values}")
    raw = xr.open_dataset(os.path.join(directory, "plume-mc.nc"), decode_times=False)
    check(list(raw.time.values) == TIMES, f"the raw times {raw.time.values}")
    print(f"cdo and xarray: plume-mc.nc's times are {', '.join(shown)}")


def check_netcdf(directory):
    study = xr.open_dataset(os.path.join(directory, "plume-mc.nc"), decode_times=False)
    export = xr.open_dataset(os.path.join(directory, "plume.nc"), decode_times=False)
    for name in ("easting", "northing"):
        check(np.array_equal(study[name].values, export[name].values), f"{name} differs from the export's")
        check(study[name].attrs == export[name].attrs, f"{name}'s attributes differ from the export's")
    check(study.crs.attrs == export.crs.attrs, "crs differs from the export's")
    for name in ("x", "y", "z", "time"):
        check(study[name].attrs == export[name].attrs, f"{name}'s attributes differ from the export's")
    for name in ("median_concentration", "p95_concentration", "exceedance_probability", "exceedance_count"):
        attrs = study[name].attrs
        check(attrs.get("grid_mapping") == "crs: easting northing", f"{name}: grid_mapping {attrs}")
        check("easting" in study[name].coords and "northing" in study[name].coords,
              f"{name}: easting and northing are not its coordinates")
    check(study.median_concentration.attrs["units"] == "ug/L", "the concentration unit")
    check(study.x.attrs["units"] == "m", "the length unit")
    check("in ug/L" in study.exceedance_probability.attrs["comment"], "the threshold's unit")
    print("xarray: plume-mc.nc has the export's easting, northing, crs and coordinates, in ug/L")


def geotransform(path):
    dataset = gdal.Open(path)
    return list(dataset.GetGeoTransform())


def check_tiffs(directory):
    names = sorted(f for f in os.listdir(directory) if f.startswith("plume-mc-") and f.endswith(".tif"))
    want = sorted(f"plume-mc-{kind}-{t:g}-z8.tif" for kind in ("median", "exceedance") for t in TIMES)
    check(names == want, f"the study's GeoTIFFs {names}, expected {want}")
    ds = xr.open_dataset(os.path.join(directory, "plume-mc.nc"), decode_times=False)
    k = int(np.argmin(np.abs(ds.z.values - PLANE)))
    for n, t in enumerate(TIMES):
        export_name = f"plume-{t:g}-z8.tif"
        check(os.path.exists(os.path.join(directory, export_name)), f"the export wrote no {export_name}")
        want_transform = geotransform(os.path.join(directory, export_name))
        for kind, variable, unit in (("median", "median_concentration", "ug/L"),
                                     ("exceedance", "exceedance_probability", "1")):
            name = f"plume-mc-{kind}-{t:g}-z8.tif"
            info = json.loads(run(GDALINFO, directory, "-json", name).stdout)
            wkt = info.get("coordinateSystem", {}).get("wkt", "")
            check(wkt and 'ID["EPSG",32633]' in wkt.splitlines()[-1], f"{name}: CRS {wkt[:200]}")
            got_transform = geotransform(os.path.join(directory, name))
            check(got_transform == want_transform,
                  f"{name}: geotransform {got_transform}, the export's {want_transform}")
            dataset = gdal.Open(os.path.join(directory, name))
            band = dataset.GetRasterBand(1)
            values = band.ReadAsArray()
            plane = ds[variable].values[n, k].astype(np.float32)[::-1, :]  # north (largest y) first
            check(values.dtype == np.float32 and np.array_equal(values, plane),
                  f"{name}: not the plane z = {PLANE} of {variable} at {t}")
            check(band.GetUnitType() == unit, f"{name}: unit {band.GetUnitType()!r}")
            check(band.GetDescription() == variable, f"{name}: band {band.GetDescription()!r}")
            check(info.get("metadata", {}).get("", {}).get("time_units") == "days since 2019-06-01",
                  f"{name}: metadata {info.get('metadata')}")
    print(f"gdalinfo: {len(names)} GeoTIFFs in EPSG:32633 with the export's geotransform, "
          f"the planes of plume-mc.nc at z = {PLANE:g}")


def check_picture(directory):
    with open(os.path.join(directory, "plume-mc.svg"), encoding="utf-8") as f:
        svg = f.read()
    for text in (">time (years)<", ">concentration (ug/L)<", ">x (m)<", ">y (m)<",
                 "at 1.99863 years (730 d)", ">threshold 1 ug/L<"):
        check(text in svg, f"the picture lacks {text!r}")
    print("picture: times in years, units as given")


def main():
    gdal.UseExceptions()
    with tempfile.TemporaryDirectory() as root:
        one = job_directory(root, "one")
        run(MAIN, one, "plume")
        run(EXPORT, one, "--netcdf", *TIFFS, *FILES, "plume")
        run(UNCERTAINTY, one, *STUDY, *TIFFS, *FILES, "--years", "plume")
        check_dates(one)
        check_netcdf(one)
        check_tiffs(one)
        check_picture(one)

        # Shards write counts only; the merge takes the files' options.
        sharded = job_directory(root, "sharded")
        refused = run(UNCERTAINTY, sharded, *STUDY, "--shard", "1/2", "--start-date", "2019-06-01", "plume",
                      status=2)
        check("give the files' options" in refused.stderr, f"a shard with a file option: {refused.stderr}")
        for shard in ("1/2", "2/2"):
            run(UNCERTAINTY, sharded, *STUDY, "--shard", shard, "plume")
        run(UNCERTAINTY, sharded, "--merge", *TIFFS, *FILES, "--years", "plume")
        for name in sorted(os.listdir(one)):
            if name.startswith("plume-mc") and not name.endswith(".bin"):
                with open(os.path.join(one, name), "rb") as a, open(os.path.join(sharded, name), "rb") as b:
                    check(a.read() == b.read(), f"{name}: the merge's bytes differ from one run's")
        print("shards: the merge with the files' options gives the bytes of one run")


if __name__ == "__main__":
    main()
