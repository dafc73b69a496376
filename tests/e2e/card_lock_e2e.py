#!/usr/bin/env python3
"""One writer per card, and runs that end as a cancel whatever stops them, from outside with the
real programs on a simulated 16-channel card and its simulated meter.

While calib-cli auto calibrates, every other command that writes the card (auto, verify, load,
restore, ranges) is refused at once with one line naming the run, and writes nothing. Each of
SIGINT, SIGTERM, SIGHUP and SIGQUIT in the middle of a run puts the block back byte for byte,
keeps the record with verdict notRun and the reason, and exits with 128 + the signal. After a
pass, a fail and a cancel, every channel the run drove stands at 0 V (veldrv-sim meter).

The card holds the factory's trims but for +/-10V, which are detuned: a run has trims to write,
and a channel put back into another range goes to 0 V by trims that are right.

Usage: card_lock_e2e.py CALIB_CLI VELDRV_SIM
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from autocal_e2e import CARD_BASE, Dmm, block_of, check, environment, history_events, wait_for_new_event

CARD = f"{CARD_BASE:04X}"


def start_run(calib_cli, env, resource, command="auto", extra=()):
    """calib-cli auto (or verify) on +/-10V at 1 power-line cycle (seconds), once it holds the card."""
    known = history_events(env)
    process = subprocess.Popen([calib_cli, command, CARD, "--meter", resource, "--range", "+/-10V", "--nplc", "1",
                                "--scanner", *extra], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    wait_for_new_event(env, known)
    return process, (history_events(env) - known).pop()


def outputs(veldrv_sim, env):
    """Each channel's output [V] as veldrv-sim meter shows it."""
    shown = subprocess.run([veldrv_sim, "meter"], env=env, capture_output=True, text=True, check=True).stdout
    found = {}
    for match in re.finditer(r"(\d+)\s+\S+\s+\d+\s+(-?[0-9.]+) (?:V|mA)", shown):
        found[int(match.group(1))] = float(match.group(2))
    check(len(found) == 16, "veldrv-sim meter showed: " + shown)
    return found


def record_of(env, event):
    path = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD}", event, "record.json")
    with open(path) as file:
        return json.load(file)


def second_comers(calib_cli, veldrv_sim, env, folder):
    """Everything that writes the card, tried while a run holds it."""
    image = os.path.join(folder, "image.bin")
    subprocess.run([calib_cli, "save", CARD, image], env=env, check=True, capture_output=True)
    with Dmm(veldrv_sim, env, seed=3) as dmm:
        run, event = start_run(calib_cli, env, dmm.resource)
        tries = [["auto", CARD, "--meter", dmm.resource, "--range", "0-5V", "--scanner"],
                 ["verify", CARD, "--meter", dmm.resource, "--range", "0-5V", "--scanner"],
                 ["load", CARD, image, "--yes"],
                 ["restore", CARD, "--last", "--yes"],
                 ["ranges", CARD, "0-5V"]]
        events = history_events(env)
        for args in tries:
            started = time.monotonic()
            done = subprocess.run([calib_cli, *args], env=env, capture_output=True, text=True, timeout=60)
            check(run.poll() is None, "the run ended before " + args[0] + " was tried; use a slower run")
            check(done.returncode == 1, f"calib-cli {args[0]} during a run exited {done.returncode}: {done.stderr}")
            check(re.fullmatch(rf"calib-cli {args[0]}: the card at {CARD} is in use by calib-cli auto \(process "
                               rf"{run.pid}, user [^)]+\) since \d{{4}}-\d\d-\d\d \d\d:\d\d UTC\n", done.stderr),
                  f"calib-cli {args[0]} said: {done.stderr!r}")
            check(time.monotonic() - started < 10, f"calib-cli {args[0]} waited for the card")
        check(history_events(env) == events, "a refused command kept an event in the history")
        out, err = run.communicate(timeout=120)
        check(run.returncode == 0, f"the run the others tried to disturb failed: {out}{err}")
    check(record_of(env, event)["verdict"] == "pass", "the run's record says otherwise")
    # Its block is the one the card holds: nobody wrote in between.
    with open(os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD}", event,
                           "as-left.bin"), "rb") as file:
        check(file.read() == block_of(veldrv_sim, env), "the card holds other than what the run left")
    # Once the run has ended, the card is free again.
    done = subprocess.run([calib_cli, "ranges", CARD, "+/-10V"], env=env, capture_output=True, text=True)
    check(done.returncode == 0, "the card stayed locked after the run: " + done.stderr)


SIGNALS = [(signal.SIGINT, "stopped: Ctrl+C was pressed"),
           (signal.SIGTERM, "stopped: the program was asked to end (SIGTERM)"),
           (signal.SIGHUP, "stopped: the terminal was closed"),
           (signal.SIGQUIT, "stopped: the quit key (Ctrl+\\) was pressed")]


def signals_mid_run(calib_cli, veldrv_sim, env, detuned):
    for number, reason in SIGNALS:
        subprocess.run([calib_cli, "load", CARD, detuned, "--yes"], env=env, check=True, capture_output=True)
        before = block_of(veldrv_sim, env)
        with Dmm(veldrv_sim, env, seed=int(number)) as dmm:
            run, event = start_run(calib_cli, env, dmm.resource)
            time.sleep(0.7)  # into the trim writes
            run.send_signal(number)
            out, err = run.communicate(timeout=60)
        name = signal.Signals(number).name
        check(run.returncode == 128 + number, f"{name}: exit status {run.returncode}: {err}")
        check(block_of(veldrv_sim, env) == before, f"{name}: the block is not as found")
        check(err.count("\n") == 1 and reason in err and "put back as found" in err, f"{name}: stderr {err!r}")
        record = record_of(env, event)
        check(record["verdict"] == "notRun" and record["failure"].startswith(reason),
              f"{name}: record {record['verdict']} {record['failure']!r}")
        check(all(abs(v) < 0.01 for v in outputs(veldrv_sim, env).values()),
              f"{name}: outputs left driven: {outputs(veldrv_sim, env)}")


def safe_outputs(calib_cli, veldrv_sim, env, detuned):
    """Pass, fail and a verification: each channel of the run at 0 V, in the range it is left in."""
    for name, faults, command in [("pass", (), "auto"), ("fail", ["5=reversed"], "auto"),
                                  ("verify", (), "verify")]:
        subprocess.run([calib_cli, "load", CARD, detuned, "--yes"], env=env, check=True, capture_output=True)
        subprocess.run([calib_cli, "ranges", CARD, "0-10V"], env=env, check=True, capture_output=True)
        with Dmm(veldrv_sim, env, seed=2, faults=faults) as dmm:
            done = subprocess.run([calib_cli, command, CARD, "--meter", dmm.resource, "--range", "+/-10V", "--nplc",
                                   "0.02", "--scanner"], env=env, capture_output=True, text=True, timeout=300)
        check(done.returncode == (1 if faults else 0) or command == "verify",
              f"{name}: exit status {done.returncode}: {done.stderr}")
        shown = outputs(veldrv_sim, env)
        check(all(abs(v) < 0.01 for v in shown.values()), f"{name}: outputs left driven: {shown}")


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)  # with a lock folder of its own
        factory = block_of(veldrv_sim, env)
        subprocess.run([veldrv_sim, "detune", CARD, "--seed", "4"], env=env, check=True, capture_output=True)
        plus_minus_10v = slice(5 * 32, 6 * 32)
        detuned = bytearray(factory)
        detuned[plus_minus_10v] = block_of(veldrv_sim, env)[plus_minus_10v]
        image = os.path.join(folder, "detuned.bin")
        with open(image, "wb") as file:
            file.write(detuned)
        subprocess.run([calib_cli, "load", CARD, image, "--yes"], env=env, check=True, capture_output=True)
        second_comers(calib_cli, veldrv_sim, env, folder)
        signals_mid_run(calib_cli, veldrv_sim, env, image)
        safe_outputs(calib_cli, veldrv_sim, env, image)
    print("card lock e2e: passed")


if __name__ == "__main__":
    main()
