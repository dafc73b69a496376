#!/usr/bin/env python3
"""Benchmark of the automatic calibration on the simulated card and meter.

For each of 50 seeds: veldrv-sim detune scrambles the trims of a simulated 16-channel card
(whose channels lie anywhere between trim steps, as real ones do), veldrv-sim dmm serves the
simulated meter with its default noise (with its scanner), registered as the lab's reference
meter with the accuracy it prints, and calib-cli auto calibrates +/-10V at the default limit
(one trim step). Reports the meter readings per point (mean, and the most at one point), the
wall time of each run against its floor (readings x integration time + 10 ms for each trim
access: 8 per channel), the as-left errors in trim steps as a distribution, and the share of
channels that end pass, indeterminate and fail, against the targets: every channel passes,
none indeterminate, wall time within 1.5 x the floor. --short calibrates with one seed and
prints the figures without judging the targets.

Usage: bench/autocal.py [--nplc N] [--seeds N | --short] [--calib-cli build/bin/calib-cli]
                        [--veldrv-sim build/bin/veldrv-sim]
"""
import argparse
import collections
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from autocal_e2e import CARD_BASE, CHANNELS, Dmm, calibrate, environment  # noqa: E402

POWER_LINE_CYCLE = 0.020  # [s]
TRIM_WAIT = 0.010         # [s] before every trim read and write
TRIM_ACCESSES_PER_CHANNEL = 8  # as found 2 reads; store 2 writes + 2 read-backs; as left 2 reads
TRIM_STEP = 20.0 * 16 / 65536  # one trim step of +/-10V, the default limit [V]
BINS = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6]  # upper ends of the as-left error bins [trim steps]


def register(calib_cli, env, dmm):
    """Registers the simulated meter with the serial and accuracy it prints at start."""
    line = dmm.process.stdout.readline()
    match = re.match(r"Serial number (\S+); accuracy as 'calib-cli standards add' takes it: (.*)$", line.strip())
    if not match:
        raise SystemExit("veldrv-sim dmm did not print its serial and accuracy: " + line)
    subprocess.run([calib_cli, "standards", "add", "--serial", match.group(1), "--certificate", "BENCH-1",
                    "--calibrated", "2026-01-01", "--due", "2099-12-31", *match.group(2).split()], env=env,
                   check=True, capture_output=True)


def one_run(calib_cli, veldrv_sim, seed, nplc):
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", str(seed)], env=env, check=True,
                       capture_output=True)
        with Dmm(veldrv_sim, env, seed=seed) as dmm:
            register(calib_cli, env, dmm)
            done, wall = calibrate(calib_cli, env, dmm.resource, nplc, ["--json"])
    if done.returncode not in (0, 1) or not done.stdout:
        raise SystemExit(f"seed {seed}: calib-cli auto exited {done.returncode}: {done.stderr.strip()}")
    result = json.loads(done.stdout)
    readings = result["readings"]
    per_point = collections.Counter((r["channel"], r["step"], r["phase"], r["word"]) for r in readings)
    floor = len(readings) * nplc * POWER_LINE_CYCLE + CHANNELS * TRIM_ACCESSES_PER_CHANNEL * TRIM_WAIT
    errors = [abs(row[step]["asLeftError"]) / TRIM_STEP for row in result["results"]
              for step in ("minScale", "fullScale") if row[step].get("asLeftError") is not None]
    return {"seed": seed, "per_point": len(readings) / (2 * CHANNELS), "most": max(per_point.values()),
            "wall": wall, "floor": floor, "errors": errors,
            "verdicts": collections.Counter(row["verdict"] for row in result["results"])}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nplc", type=float, default=1.0)
    parser.add_argument("--seeds", type=int, default=50)
    parser.add_argument("--short", action="store_true", help="a smoke run: one seed, targets not judged")
    parser.add_argument("--calib-cli", default=os.path.join(HERE, "..", "build", "bin", "calib-cli"))
    parser.add_argument("--veldrv-sim", default=os.path.join(HERE, "..", "build", "bin", "veldrv-sim"))
    args = parser.parse_args()

    runs = []
    print(f"{'seed':>4} {'readings/point':>15} {'most at a point':>16} {'wall [s]':>9} {'floor [s]':>10} "
          f"{'wall/floor':>11} {'worst as-left [steps]':>22} {'pass/indet./fail':>17}")
    for seed in range(1, (1 if args.short else args.seeds) + 1):
        run = one_run(args.calib_cli, args.veldrv_sim, seed, args.nplc)
        runs.append(run)
        verdicts = run["verdicts"]
        print(f"{seed:>4} {run['per_point']:>15.2f} {run['most']:>16} {run['wall']:>9.2f} {run['floor']:>10.2f} "
              f"{run['wall'] / run['floor']:>11.2f} {max(run['errors'], default=0):>22.3f} "
              f"{verdicts['pass']:>7}/{verdicts['indeterminate']}/{verdicts['fail']}")
    per_point = [run["per_point"] for run in runs]
    ratios = [run["wall"] / run["floor"] for run in runs]
    errors = [error for run in runs for error in run["errors"]]
    verdicts = sum((run["verdicts"] for run in runs), collections.Counter())
    channels = sum(verdicts.values())
    print()
    print(f"readings per point: mean {statistics.mean(per_point):.2f}, max {max(per_point):.2f}; "
          f"most at one point {max(run['most'] for run in runs)}")
    print(f"wall time / floor: median {statistics.median(ratios):.2f}, max {max(ratios):.2f} (target: <= 1.5)")
    print("as-left errors in trim steps:")
    lower = 0.0
    for upper in BINS:
        count = sum(lower <= error < upper for error in errors)
        print(f"  {lower:.1f} to {upper:.1f}: {count:>5} ({100 * count / max(len(errors), 1):5.1f} %)")
        lower = upper
    count = sum(error >= BINS[-1] for error in errors)
    print(f"  {BINS[-1]:.1f} and more: {count:>3} ({100 * count / max(len(errors), 1):5.1f} %)")
    print(f"channels at the default limit: pass {100 * verdicts['pass'] / channels:.1f} %, "
          f"indeterminate {100 * verdicts['indeterminate'] / channels:.1f} %, "
          f"fail {100 * verdicts['fail'] / channels:.1f} % of {channels} (target: all pass)")
    if args.short:
        print("short run: targets not judged")
        return 0
    ok = verdicts["pass"] == channels and max(ratios) <= 1.5
    print("all targets met" if ok else "TARGET MISSED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
