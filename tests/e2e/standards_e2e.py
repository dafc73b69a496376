#!/usr/bin/env python3
"""The lab's reference meters from outside, as a user meets them.

veldrv-sim dmm prints its serial number and accuracy; pasted into calib-cli standards add, they
register it. A verification through it then names its calibration certificate and due date on
the certificate. Registered past its due date, it stops calib-cli auto before anything is written
(the card's block and its history untouched), unless --allow-overdue, whose certificate says
"calibration overdue". Unregistered, the certificate says the results are not traceable.

Usage: standards_e2e.py CALIB_CLI VELDRV_SIM
"""
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from autocal_e2e import CARD_BASE, Dmm, block_of, check, environment, history_events  # noqa: E402

SEED = 5
SERIAL = "SIM000005"
UNREGISTERED = "reference meter not registered: results not traceable"


def run(calib_cli, env, *args):
    return subprocess.run([calib_cli, *args], env=env, capture_output=True, text=True, timeout=300)


def measure(calib_cli, env, resource, command, *extra):
    return run(calib_cli, env, command, f"{CARD_BASE:04X}", "--meter", resource, "--range", "+/-10V", "--nplc",
               "0.02", "--scanner", *extra)


def newest_event(env, known):
    (event,) = history_events(env) - known
    folder = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD_BASE:04X}", event)
    with open(os.path.join(folder, "record.json")) as f:
        record = json.load(f)
    text = subprocess.run(["pdftotext", "-layout", os.path.join(folder, "certificate.pdf"), "-"],
                          capture_output=True, text=True, check=True).stdout
    return record, " ".join(text.split())


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        with Dmm(veldrv_sim, env, seed=SEED) as dmm:
            printed = dmm.process.stdout.readline()
            match = re.fullmatch(r"Serial number (\S+); accuracy as 'calib-cli standards add' takes it: (.*)\n",
                                 printed)
            check(match and match.group(1) == SERIAL, "the meter's second line: " + printed)
            accuracy = match.group(2).split()

            # Not registered: used, but not traceable.
            known = history_events(env)
            done = measure(calib_cli, env, dmm.resource, "verify")
            check(done.returncode == 0, f"verify exited {done.returncode}: {done.stderr}")
            record, certificate = newest_event(env, known)
            check(record["meter"]["serial"] == SERIAL and record["meter"]["standard"] is None and
                  record["meter"]["traceable"] is False, str(record["meter"]))
            check(f"Reference SN {SERIAL}, {UNREGISTERED}" in certificate, certificate)

            # Registered as the meter printed itself, matched by its serial in any case.
            done = run(calib_cli, env, "standards", "add", "--serial", SERIAL.lower(), "--certificate", "CAL-77",
                       "--calibrated", "2026-01-15", "--due", "2099-01-15", *accuracy)
            check(done.returncode == 0, f"standards add exited {done.returncode}: {done.stderr}")
            known = history_events(env)
            done = measure(calib_cli, env, dmm.resource, "verify")
            check(done.returncode == 0, f"verify exited {done.returncode}: {done.stderr}")
            record, certificate = newest_event(env, known)
            standard = record["meter"]["standard"]
            check(standard["certificate"] == "CAL-77" and standard["due"] == "2099-01-15" and
                  "VOLT:10=35+5" in standard["accuracy"] and record["meter"]["traceable"] is True, str(record["meter"]))
            check(f"Reference SN {SERIAL}, certificate CAL-77, due 2099-01-15 Meter resource" in certificate,
                  certificate)
            check("not traceable" not in certificate and "overdue" not in certificate, certificate)

            # Past its due date: refused before the card is touched, the history as it was.
            check(run(calib_cli, env, "standards", "remove", "--serial", SERIAL).returncode == 0, "remove failed")
            check(run(calib_cli, env, "standards", "add", "--serial", SERIAL, "--certificate", "CAL-12",
                      "--calibrated", "2019-03-01", "--due", "2020-03-01", *accuracy).returncode == 0, "add failed")
            subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", "3"], env=env, check=True,
                           capture_output=True)
            before = block_of(veldrv_sim, env)
            known = history_events(env)
            done = measure(calib_cli, env, dmm.resource, "auto")
            check(done.returncode == 1, f"auto with an overdue meter exited {done.returncode}")
            check(done.stderr == f"calib-cli auto: the reference meter SN {SERIAL} was due for calibration on "
                                 "2020-03-01; use another or --allow-overdue\n", done.stderr)
            check(block_of(veldrv_sim, env) == before, "the block changed though the meter was overdue")
            check(history_events(env) == known, "an event was kept though the meter was overdue")

            # Allowed: the run goes on and says so in plain view.
            done = measure(calib_cli, env, dmm.resource, "auto", "--allow-overdue")
            check(done.returncode == 0, f"auto --allow-overdue exited {done.returncode}: {done.stderr}")
            record, certificate = newest_event(env, known)
            check(record["meter"]["overdue"] is True and record["meter"]["traceable"] is False, str(record["meter"]))
            check(f"Reference SN {SERIAL}, certificate CAL-12, due 2020-03-01, calibration overdue" in certificate,
                  certificate)
    print("standards e2e: passed")


if __name__ == "__main__":
    main()
