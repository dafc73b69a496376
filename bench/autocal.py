#!/usr/bin/env python3
"""Benchmark of the automatic calibration on the simulated card and meter.

For each of ten seeds: veldrv-sim detune scrambles the trims of a simulated 16-channel card,
veldrv-sim dmm serves the simulated meter (with its scanner) at the given integration time, and
calib-cli auto calibrates +/-10V. Reports meter readings per trim (mean and maximum), the wall
time of each run against its floor (readings x integration time + 10 ms for each trim access:
8 per channel), and the largest as-left error in trim steps, with the targets: at most 3
readings per trim on average, every channel within half a trim step, wall time within 1.5 x the
floor. --short calibrates with one seed and prints the figures without judging the targets.

Usage: bench/autocal.py [--nplc N] [--seeds N | --short] [--calib-cli build/bin/calib-cli]
                        [--veldrv-sim build/bin/veldrv-sim]
"""
import argparse
import json
import os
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
TRIM_STEP = 20.0 * 16 / 61440  # one trim step of +/-10V [V]


def one_run(calib_cli, veldrv_sim, seed, nplc):
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", str(seed)], env=env, check=True,
                       capture_output=True)
        with Dmm(veldrv_sim, env, seed=seed) as dmm:
            done, wall = calibrate(calib_cli, env, dmm.resource, nplc, ["--json"])
    if done.returncode != 0:
        raise SystemExit(f"seed {seed}: calib-cli auto exited {done.returncode}: {done.stderr.strip()}")
    result = json.loads(done.stdout)
    readings = len(result["readings"])
    floor = readings * nplc * POWER_LINE_CYCLE + CHANNELS * TRIM_ACCESSES_PER_CHANNEL * TRIM_WAIT
    worst = max(abs(channel[step]["asLeftError"]) for channel in result["results"]
                for step in ("minScale", "fullScale"))
    return {"seed": seed, "per_trim": readings / (2 * CHANNELS), "wall": wall, "floor": floor,
            "worst_steps": worst / TRIM_STEP}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nplc", type=float, default=1.0)
    parser.add_argument("--seeds", type=int, default=10)
    parser.add_argument("--short", action="store_true", help="a smoke run: one seed, targets not judged")
    parser.add_argument("--calib-cli", default=os.path.join(HERE, "..", "build", "bin", "calib-cli"))
    parser.add_argument("--veldrv-sim", default=os.path.join(HERE, "..", "build", "bin", "veldrv-sim"))
    args = parser.parse_args()

    runs = []
    print(f"{'seed':>4} {'readings/trim':>14} {'wall [s]':>9} {'floor [s]':>10} {'wall/floor':>11} "
          f"{'worst as-left [steps]':>22}")
    for seed in range(1, (1 if args.short else args.seeds) + 1):
        run = one_run(args.calib_cli, args.veldrv_sim, seed, args.nplc)
        runs.append(run)
        print(f"{seed:>4} {run['per_trim']:>14.2f} {run['wall']:>9.2f} {run['floor']:>10.2f} "
              f"{run['wall'] / run['floor']:>11.2f} {run['worst_steps']:>22.3f}")
    per_trim = [run["per_trim"] for run in runs]
    ratios = [run["wall"] / run["floor"] for run in runs]
    worst = max(run["worst_steps"] for run in runs)
    print()
    print(f"readings per trim: mean {statistics.mean(per_trim):.2f}, max {max(per_trim):.2f} (target: mean <= 3)")
    print(f"wall time / floor: median {statistics.median(ratios):.2f}, max {max(ratios):.2f} (target: <= 1.5)")
    print(f"largest as-left error: {worst:.3f} trim steps (target: <= 0.5)")
    if args.short:
        print("short run: targets not judged")
        return 0
    ok = statistics.mean(per_trim) <= 3 and max(ratios) <= 1.5 and worst <= 0.5
    print("all targets met" if ok else "TARGET MISSED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
