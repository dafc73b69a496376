#!/usr/bin/env python3
"""Only a full traceable pass renews a card's due date, as a user meets it.

calib-cli on a simulated card with veldrv-sim dmm, the clock set back with faketime so that each
run has a day of its own: a full calibration with the registered meter sets the due date; a
verification of one channel, one with the meter unregistered, one with it overdue
(--allow-overdue) and one on a range it has no registered accuracy for each pass, are recorded
as partial or not traceable with the reason, say so on their certificates, and leave the due
date where the full pass put it; due and list name that pass. A full traceable verification
then renews the date.

Usage: traceability_e2e.py CALIB_CLI VELDRV_SIM
"""
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from autocal_e2e import CARD_BASE, Dmm, check, environment, history_events  # noqa: E402

BASE = f"{CARD_BASE:04X}"
NOT_RENEWED = "Next due not renewed: this run was "


def day(days_ago):
    """The UTC date days_ago days before now: "2026-12-16"."""
    return (datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=days_ago)).date()


def twelve_months_after(date):
    try:
        return date.replace(year=date.year + 1)
    except ValueError:  # 29 February: the month's last day
        return date.replace(year=date.year + 1, day=28)


class Lab:
    def __init__(self, calib_cli, env, dmm):
        self.calib_cli, self.env, self.dmm = calib_cli, env, dmm
        # faketime preloads its library ahead of the sanitizer's runtime in the asan build.
        self.faked = dict(env, ASAN_OPTIONS=":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                                   "verify_asan_link_order=0"])))

    def cli(self, *args, days_ago=None):
        clock = ["faketime", "-f", f"-{days_ago}d"] if days_ago else []
        return subprocess.run([*clock, self.calib_cli, *args], env=self.faked if clock else self.env,
                              capture_output=True, text=True, timeout=600)

    def register(self, *args):
        self.cli("standards", "remove", "--serial", self.dmm.serial)
        if args:
            done = self.cli("standards", "add", "--serial", self.dmm.serial, *args)
            check(done.returncode == 0, f"standards add exited {done.returncode}: {done.stderr}")

    def run(self, command, days_ago, *extra):
        """A run days_ago; its record and its certificate's text."""
        known = history_events(self.env)
        done = self.cli(command, BASE, "--meter", self.dmm.resource, "--range", "+/-10V", "--nplc", "0.02",
                        "--scanner", *extra, days_ago=days_ago)
        check(done.returncode == 0, f"{command} {' '.join(extra)} exited {done.returncode}: {done.stdout}{done.stderr}")
        (event,) = history_events(self.env) - known
        folder = os.path.join(self.env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{BASE}", event)
        with open(os.path.join(folder, "record.json")) as f:
            record = json.load(f)
        text = subprocess.run(["pdftotext", "-layout", os.path.join(folder, "certificate.pdf"), "-"],
                              capture_output=True, text=True, check=True).stdout
        return record, " ".join(text.split())

    def due(self):
        """The due date and the pass it comes from, as due --json, due and list give them."""
        done = self.cli("due", "--json")
        check(done.returncode == 0, done.stderr)
        (entry,) = json.loads(done.stdout)
        table = self.cli("due").stdout.splitlines()
        listed = self.cli("list").stdout
        return entry, table, listed


def expect_due(lab, due, full_pass, last):
    entry, table, listed = lab.due()
    check(entry["due"] == str(due) and entry["last_pass_utc"].startswith(str(full_pass)), str(entry))
    check(entry["last_verdict"] == "pass" and entry["last_traceability"] == last, str(entry))
    check(len(table) == 2 and table[1].startswith(f"{due}         {full_pass}"), "\n".join(table))
    check(f"due {due} (from the full traceable pass of {full_pass})" in listed, listed)


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        subprocess.run([veldrv_sim, "detune", BASE, "--seed", "8"], env=env, check=True, capture_output=True)
        with Dmm(veldrv_sim, env, seed=8) as dmm:
            printed = dmm.process.stdout.readline()
            match = re.fullmatch(r"Serial number (\S+); accuracy as 'calib-cli standards add' takes it: (.*)\n",
                                 printed)
            check(match, "the meter's second line: " + printed)
            dmm.serial, accuracy = match.group(1), match.group(2).split()
            lab = Lab(calib_cli, env, dmm)
            in_date = ["--certificate", "CAL-1", "--calibrated", "2020-01-15", "--due", "2099-01-15"]

            lab.register(*in_date, *accuracy)
            record, certificate = lab.run("auto", 100)
            check(record["traceability"] == {"partial": False, "cardChannels": 16, "traceable": True, "reason": ""},
                  str(record["traceability"]))
            check("Traceability: the results are traceable through" in certificate and "Partial" not in certificate,
                  certificate)
            due = twelve_months_after(day(100))
            check(f"Next due {due} (the date of this run plus" in certificate, certificate)
            expect_due(lab, due, day(100), "full traceable")

            # Each of these passes, and leaves the date where the full pass put it.
            cases = [
                ("one channel of the card", in_date + accuracy, ["--channels", "0"],
                 {"partial": True, "cardChannels": 16, "traceable": True, "reason": ""},
                 ["Traceability: the results are traceable through", "Partial: channel 0 of the card's 16.",
                  NOT_RENEWED + "partial, so the item stays due"], "partial"),
                ("an unregistered meter", [], [],
                 {"partial": False, "cardChannels": 16, "traceable": False,
                  "reason": f"the reference meter SN {dmm.serial} is not registered"},
                 [f"Traceability: not traceable: the reference meter SN {dmm.serial} is not registered (meter",
                  NOT_RENEWED + "not traceable"], "not traceable"),
                ("an overdue meter allowed",
                 ["--certificate", "CAL-0", "--calibrated", "2019-03-01", "--due", "2020-03-01", *accuracy],
                 ["--allow-overdue"],
                 {"partial": False, "cardChannels": 16, "traceable": False,
                  "reason": f"the reference meter SN {dmm.serial} was used after its calibration due date 2020-03-01 "
                            "(overdue allowed)"},
                 [f"Traceability: not traceable: the reference meter SN {dmm.serial} was used after its calibration "
                  "due date 2020-03-01 (overdue allowed). The reference meter", NOT_RENEWED + "not traceable"],
                 "not traceable"),
                ("no registered accuracy for the range", in_date + ["--accuracy", "CURR:0.1=50+5"], ["--channels", "0-3"],
                 {"partial": True, "cardChannels": 16, "traceable": False,
                  "reason": f"the reference meter SN {dmm.serial} has no registered accuracy for the range measured: "
                            "a default accuracy was used"},
                 [f"Traceability: not traceable: the reference meter SN {dmm.serial} has no registered accuracy for "
                  "the range measured: a default accuracy was used.", "Partial: channels 0-3 of the card's 16.",
                  NOT_RENEWED + "partial, not traceable"], "partial, not traceable"),
            ]
            for days_ago, (name, standard, extra, fields, parts, word) in zip((80, 60, 40, 20), cases):
                lab.register(*standard)
                record, certificate = lab.run("verify", days_ago, *extra)
                check(record["verdict"] == "pass", f"{name}: {record['verdict']} {record['failure']}")
                check(record["traceability"] == fields, f"{name}: {record['traceability']}")
                for part in parts:
                    check(part in certificate, f"{name}: no '{part}' in: {certificate}")
                check("the results are traceable" not in certificate or fields["traceable"], certificate)
                check(str(twelve_months_after(day(days_ago))) not in certificate, f"{name}: a due date renewed")
                expect_due(lab, due, day(100), word)
                history = lab.cli("history", BASE).stdout
                check(f"pass ({word})" in history, history)

            # A full traceable verification renews it.
            lab.register(*in_date, *accuracy)
            lab.run("verify", 10)
            expect_due(lab, twelve_months_after(day(10)), day(10), "full traceable")
    print("traceability e2e: passed")


if __name__ == "__main__":
    main()
