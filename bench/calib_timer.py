#!/usr/bin/env python3
"""Benchmark of calib's output timer and trim passes, read from the driver trace.

Runs the real calib under its own Xvfb on one simulated 16-channel card: Set All
Ranges, Min Scale, then lets the output timer run for the given time (default 25 s;
--short: 1 s, enough to see that it runs), then Full Scale, Done and Exit. Reports the
timer's period (median, 1st and 99th percentile) over the minimum-scale step and the
duration of the 16-channel trim passes that Full Scale runs (commit of the minimum-scale
trims, then the reload of the full-scale trims) against their floor of 16 x 10 ms = 160 ms.

Usage: bench/calib_timer.py [--seconds N | --short] [--calib build/bin/calib]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from calib_e2e import CAL_BASE, CARD_BASE, PANEL_TOP, Screen, Trace  # noqa: E402
from x_session import program_env, start_xvfb, wait_for  # noqa: E402


def percentile(values, fraction):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, round(fraction * (len(ordered) - 1))))
    return ordered[index]


def drive(calib, seconds, folder):
    xvfb, display = start_xvfb("1024x768")
    process = None
    try:
        env = program_env(display, folder, VELDRV_SIM_DIR=os.path.join(folder, "sim"),
                          VELDRV_TRACE=os.path.join(folder, "trace"), VELDRV_SIM_CARDS="48F0@E800:E400")
        trace = Trace(env["VELDRV_TRACE"])
        screen = Screen(display, env)
        process = subprocess.Popen([calib], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = screen.xdotool("search", "--sync", "--onlyvisible", "--name", "^Vantor-16 Calibration Program$",
                                timeout=30).split()[0]
        wait_for("start-up", lambda: trace.count("inb", CAL_BASE + 30) == 1)
        screen.click(window, 425, PANEL_TOP + 20)  # Set All Ranges
        wait_for("ranges set", lambda: trace.count("inb", CAL_BASE + 30) == 2)
        screen.click(window, 61, PANEL_TOP + 20)  # Min Scale
        wait_for("the timer", lambda: trace.count("outw", CARD_BASE) >= 1)
        print(f"timer running; measuring for {seconds} s ...", file=sys.stderr)
        time.sleep(seconds)
        screen.click(window, 157, PANEL_TOP + 20)  # Full Scale
        wait_for("the full-scale reload", lambda: trace.count("inb", CAL_BASE + 31) == 1, timeout=30)
        screen.click(window, 253, PANEL_TOP + 20)  # Done
        wait_for("Done", lambda: trace.count("inb", CAL_BASE + 0xFF) == 2, timeout=30)
        screen.click(window, 165, PANEL_TOP + 48)  # EXIT PROGRAM
        process.wait(timeout=15)
        return trace.lines()
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        xvfb.terminate()
        xvfb.wait()


def report(lines):
    # Timer: channel 0's output word opens every tick; the minimum-scale step runs until
    # the first trim write of Full Scale.
    first_commit = next(t for t, o, p, _ in lines if o == "outb" and CAL_BASE <= p < CAL_BASE + 0xE0)
    ticks = [t for t, o, p, _ in lines if o == "outw" and p == CARD_BASE and t < first_commit]
    periods = [(b - a) / 1000 for a, b in zip(ticks, ticks[1:])]
    span = (ticks[-1] - ticks[0]) / 1e6
    print(f"output timer: {len(periods)} periods over {span:.1f} s")
    print(f"  period median {statistics.median(periods):.2f} ms, 1st percentile {percentile(periods, 0.01):.2f} ms, "
          f"99th percentile {percentile(periods, 0.99):.2f} ms (min {min(periods):.2f}, max {max(periods):.2f})")
    tick_lengths = []
    for start in ticks:
        words = [t for t, o, _, _ in lines if o == "outw" and start <= t < start + 50000]
        tick_lengths.append((words[-1] - start) / 1000)
    print(f"  one tick's 16 output words take {statistics.median(tick_lengths):.3f} ms (median)")

    # Full Scale: 16 trim writes (commit) directly followed by 16 trim reads (reload).
    trims = [(t, o) for t, o, p, _ in lines if o in ("inb", "outb") and CAL_BASE <= p < CAL_BASE + 0xE0]
    step = [entry for entry in trims if entry[0] >= first_commit][:32]
    writes, reads = [t for t, o in step if o == "outb"], [t for t, o in step if o == "inb"]
    gaps = [(b - a) / 1000 for a, b in zip([t for t, _ in step], [t for t, _ in step][1:])]
    # The reload starts when the commit's last write is done, so its span is exact; the
    # commit's start is not in the trace, so its first wait is taken as the median gap.
    reload_ms = (reads[-1] - writes[-1]) / 1000
    commit_ms = (writes[-1] - writes[0]) / 1000 + statistics.median(gaps)
    print("16-channel trim passes (floor 160 ms: 16 waits of 10 ms):")
    print(f"  reload of the full-scale trims: {reload_ms:.1f} ms ({reload_ms - 160:+.1f} ms over the floor)")
    print(f"  commit of the minimum-scale trims: {commit_ms:.1f} ms ({commit_ms - 160:+.1f} ms over the floor)")
    print(f"  gap between trim accesses: min {min(gaps):.2f} ms, median {statistics.median(gaps):.2f} ms, "
          f"max {max(gaps):.2f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=25.0,
                        help="how long the timer runs (at least 20 for steady percentiles)")
    parser.add_argument("--short", action="store_true", help="a smoke run: the timer runs for 1 s")
    parser.add_argument("--calib", default=os.path.join(HERE, "..", "build", "bin", "calib"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        report(drive(args.calib, 1.0 if args.short else args.seconds, folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
