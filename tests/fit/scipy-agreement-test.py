#!/usr/bin/python3
"""The fit against an independent fitter: the same objective (residuals of
the logarithms, non-detects one-sided, the same transforms) minimised by
scipy.optimize.least_squares, with the model's values from
`kolvex5i-fit --evaluate`, reaches the same estimates within 1e-4
relative; and the standard errors of the transformed values that the fit
reports equal sqrt(diag(s^2 (J^T J)^-1)) computed here at the fit's optimum
within 1e-3 relative, on the example and on noisy data sets of known values.

    scipy-agreement-test.py KOLVEX5I-FIT EXAMPLES/FIT
"""
import csv, math, os, shutil, subprocess, sys, tempfile

import numpy as np
from scipy.optimize import least_squares

fit, examples = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
shutil.copy(os.path.join(examples, "site.INP"), work)
shutil.copy(os.path.join(examples, "site-observations.csv"), work)
deck_lines = open(os.path.join(work, "site.INP")).read().split("\n")
LINE = {"V": 2, "ALPHAL": 3, "ALPHATH": 4, "ALPHATV": 5, "LAMBDA": 8, "CO": 15}
start = {name: float(deck_lines[n - 1].split()[0]) for name, n in LINE.items()}
LOW, HIGH = 0.0, 0.01  # LAMBDA's bounds

def values_of(u):
    s = 1 / (1 + math.exp(-u[2]))
    return {"V": math.exp(u[0]), "ALPHAL": math.exp(u[1]), "LAMBDA": LOW + (HIGH - LOW) * s, "CO": math.exp(u[3])}

def transformed(v):
    f = (v["LAMBDA"] - LOW) / (HIGH - LOW)
    return np.array([math.log(v["V"]), math.log(v["ALPHAL"]), math.log(f / (1 - f)), math.log(v["CO"])])

obs_file = "site-observations.csv"  # the data set that model() and residuals() use
observations = list(csv.DictReader(open(os.path.join(work, obs_file))))
evaluations = 0

def model(v):
    global evaluations
    evaluations += 1
    v = dict(v)
    v["ALPHATH"] = start["ALPHATH"] / start["ALPHAL"] * v["ALPHAL"]
    v["ALPHATV"] = start["ALPHATV"] / start["ALPHAL"] * v["ALPHAL"]
    lines = list(deck_lines)
    for name, n in LINE.items():
        lines[n - 1] = repr(v[name]) + "  " + lines[n - 1].split(None, 1)[1]
    open(os.path.join(work, "trial.INP"), "w").write("\n".join(lines))
    subprocess.run([fit, "--observations", obs_file, "--evaluate", "trial"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return np.array([float(r["simulated"]) for r in csv.DictReader(open(os.path.join(work, "trial-fit.csv")))])

def residuals(u):
    v = values_of(u)
    simulated = model(v)
    r = []
    for o, s in zip(observations, simulated):
        c = o["concentration"]
        if c.startswith("<"):
            limit = float(c[1:])
            r.append(0.0 if s <= limit else math.log(s) - math.log(limit))
        else:
            r.append(math.log(max(s, 1e-30 * v["CO"])) - math.log(float(c)))
    return np.array(r)

# The program's fit.
run = subprocess.run([fit, "--observations", "site-observations.csv", "--fit", "V", "--fit", "ALPHAL",
                      "--fit", "LAMBDA=0:0.01", "--fit", "CO", "site"], cwd=work, capture_output=True, text=True)
print(run.stdout)
assert run.returncode == 0, run.stderr
ours = {r["name"]: r for r in csv.DictReader(open(os.path.join(work, "site-fit-parameters.csv")))}
ours_v = {name: float(r["estimate"]) for name, r in ours.items()}

# scipy's, from the deck's values.
u0 = transformed({name: start[name] for name in ("V", "ALPHAL", "LAMBDA", "CO")})
solution = least_squares(residuals, u0, method="trf", xtol=1e-12, ftol=1e-12, gtol=1e-12, diff_step=1e-6)
theirs = values_of(solution.x)
status = 0
for name in ("V", "ALPHAL", "LAMBDA", "CO"):
    relative = abs(theirs[name] / ours_v[name] - 1)
    print(f"{name:7s} kolvex5i-fit {ours_v[name]:.10g}  scipy {theirs[name]:.10g}  relative {relative:.2e}")
    if relative > 1e-4:
        print(f"FAIL: {name} differs by {relative:.2e} > 1e-4")
        status = 1

# Standard errors of the transformed values at the program's optimum, with
# a Jacobian of their own (another step than the program's).
def check_standard_errors(ours, label):
    ours_v = {name: float(r["estimate"]) for name, r in ours.items()}
    u = transformed(ours_v)
    r = residuals(u)
    J = np.empty((len(r), 4))
    for k in range(4):
        h = 1e-3 * max(1.0, abs(u[k]))
        up, down = u.copy(), u.copy()
        up[k] += h
        down[k] -= h
        J[:, k] = (residuals(up) - residuals(down)) / (2 * h)
    s2 = float(r @ r) / (len(r) - 4)
    se = np.sqrt(np.diag(s2 * np.linalg.inv(J.T @ J)))
    failed = 0
    for k, name in enumerate(("V", "ALPHAL", "LAMBDA", "CO")):
        v = ours_v[name]
        if name == "LAMBDA":
            f = (v - LOW) / (HIGH - LOW)
            derivative = (HIGH - LOW) * f * (1 - f)
        else:
            derivative = v
        ours_se = float(ours[name]["std_error"]) / derivative
        relative = abs(ours_se / se[k] - 1)
        print(f"{label} {name:7s} se of the transformed value: kolvex5i-fit {ours_se:.8g}  numpy {se[k]:.8g}  "
              f"relative {relative:.2e}")
        if relative > 1e-3:
            print(f"FAIL: {label}: the standard error of {name} differs by {relative:.2e} > 1e-3")
            failed = 1
    return failed

status |= check_standard_errors(ours, "example")

# The same on noisy data sets of the known values (multiplicative log-normal
# noise, sigma of the logarithm 0.2, seeded), detected values only.
TRUE = {"V": 0.3, "ALPHAL": 5.0, "LAMBDA": 0.002, "CO": 100.0}
exact = model(TRUE)
rng = np.random.default_rng(2026)
for k in range(4):
    obs_file = f"noisy-{k}.csv"
    with open(os.path.join(work, obs_file), "w") as out:
        out.write("well,x,y,z,time,concentration\n")
        for o, c in zip(observations, exact):
            noisy = c * math.exp(0.2 * rng.standard_normal())
            out.write(f"{o['well']},{o['x']},{o['y']},{o['z']},{o['time']},{noisy!r}\n")
    kept = observations
    observations = list(csv.DictReader(open(os.path.join(work, obs_file))))
    shutil.copy(os.path.join(work, "site.INP"), os.path.join(work, f"noisy-{k}.INP"))
    run = subprocess.run([fit, "--observations", obs_file, "--fit", "V", "--fit", "ALPHAL", "--fit", "LAMBDA=0:0.01",
                          "--fit", "CO", f"noisy-{k}"], cwd=work, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    noisy_fit = {r["name"]: r for r in csv.DictReader(open(os.path.join(work, f"noisy-{k}-fit-parameters.csv")))}
    status |= check_standard_errors(noisy_fit, f"noisy set {k}")
    observations = kept

print(f"{evaluations} model evaluations through kolvex5i-fit --evaluate")
shutil.rmtree(work)
sys.exit(status)
