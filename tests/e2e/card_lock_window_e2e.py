#!/usr/bin/env python3
"""calib and calib-cli on one card, with real X input under a private Xvfb, and calib's run
stopped from outside.

A trim step holds the card: calib-cli is refused, naming it. A calib-cli run holds the card: the
trim step is refused in an error box and calib stays usable. The Automatic window's run holds
the card: calib-cli restore is refused. SIGTERM and SIGHUP to calib, and the X server killed
under it, in the middle of a run: the block byte for byte as found, the record kept with verdict
notRun and the reason, the outputs at 0 V.

Usage: card_lock_window_e2e.py CALIB CALIB_CLI VELDRV_SIM
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from autocal_window_e2e import AUTO_BUTTON, PANEL_TOP, PLUS_MINUS_10V, WINDOW_WAIT, block_of, keys, window_named, \
    xdotool
from x_session import Failure, check, program_env, start_xvfb, wait_for

CARD = "E800"
RANGES_BUTTON = (384 + 40, PANEL_TOP + 8 + 12)
ZERO_BUTTON = (24 + 37, PANEL_TOP + 8 + 12)
DONE_BUTTON = (216 + 37, PANEL_TOP + 8 + 12)
MAIN_TITLE = "Vantor-16 Calibration Program"


class Session:
    """An Xvfb with calib on it, the simulated card and meter, and calib-cli beside them."""

    def __init__(self, calib, calib_cli, veldrv_sim, folder, processes):
        self.calib_cli, self.veldrv_sim, self.folder = calib_cli, veldrv_sim, folder
        self.xvfb, display = start_xvfb("1280x1024")
        processes.append(self.xvfb)
        self.env = program_env(display, folder, VELDRV_SIM_CARDS=f"48F0@{CARD}:E400",
                               VELDRV_SIM_DIR=os.path.join(folder, "sim"),
                               XDG_DATA_HOME=os.path.join(folder, "data"),
                               # Settings of its own: the window starts with the scanner unticked.
                               XDG_CONFIG_HOME=tempfile.mkdtemp(dir=folder),
                               VELDRV_LOCK_DIR=os.path.join(folder, "locks"))
        os.makedirs(self.env["VELDRV_LOCK_DIR"], exist_ok=True)
        self.calib = subprocess.Popen([calib], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      text=True)
        processes.append(self.calib)
        self.main = wait_for("the calibration window", lambda: window_named(self.env, MAIN_TITLE), **WINDOW_WAIT)

    def cli(self, *args, timeout=120):
        return subprocess.run([self.calib_cli, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def click(self, x, y):
        xdotool(self.env, "mousemove", "--window", self.main, str(x), str(y), "click", "1")
        time.sleep(0.3)

    def history(self):
        folder = os.path.join(self.folder, "data", "kordel-cards", "history", f"48F0-{CARD}")
        return set(os.listdir(folder)) if os.path.isdir(folder) else set()

    def record(self, event):
        with open(os.path.join(self.folder, "data", "kordel-cards", "history", f"48F0-{CARD}", event,
                               "record.json")) as file:
            return json.load(file)

    def start_window_run(self, resource):
        """The Automatic window's run on +/-10V with the scanner; returns its event once it holds the card."""
        known = self.history()
        self.click(AUTO_BUTTON[0] + 30, PANEL_TOP + AUTO_BUTTON[1] + 12)
        auto = wait_for("the automatic calibration window", lambda: window_named(self.env, "^Automatic Calibration$"),
                        **WINDOW_WAIT)
        xdotool(self.env, "windowfocus", "--sync", auto)
        keys(self.env, auto, "alt+m", "ctrl+a")
        xdotool(self.env, "type", "--window", auto, "--delay", "20", resource)
        keys(self.env, auto, "alt+r", "Home", *["Down"] * PLUS_MINUS_10V, "alt+s", "alt+t")
        wait_for("the window's run to start", lambda: self.history() - known, timeout=60)
        return (self.history() - known).pop()


def start_dmm(veldrv_sim, env, processes):
    dmm = subprocess.Popen([veldrv_sim, "dmm", "--listen", "127.0.0.1:0", "--card", CARD, "--seed", "4"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    processes.append(dmm)
    match = re.search(r"listening on ([0-9.]+):(\d+)", dmm.stdout.readline())
    check(match, "veldrv-sim dmm did not start")
    return f"TCPIP::{match.group(1)}::{match.group(2)}::SOCKET"


def refused_by(done, holder, pid):
    return done.returncode == 1 and re.search(rf"the card at {CARD} is in use by {re.escape(holder)} \(process {pid}, ",
                                              done.stderr)


def outputs_safe(session):
    shown = subprocess.run([session.veldrv_sim, "meter"], env=session.env, capture_output=True, text=True,
                           check=True).stdout
    values = [float(v) for v in re.findall(r"\d+\s+\S+\s+\d+\s+(-?[0-9.]+) V", shown)]
    return len(values) == 16 and all(abs(v) < 0.01 for v in values)


def locks_between_programs(session, resource):
    # A trim step holds the card from Min Scale until Done.
    session.click(*RANGES_BUTTON)
    session.click(*ZERO_BUTTON)
    done = session.cli("ranges", CARD, "0-5V")
    check(refused_by(done, "calib (trim step)", session.calib.pid), "calib-cli during a trim step: " + done.stderr)
    session.click(*DONE_BUTTON)
    check(session.cli("ranges", CARD, "0-5V").returncode == 0, "the card stayed locked after Done")

    # A calib-cli run holds the card: the trim step is refused in an error box, nothing written.
    session.click(*RANGES_BUTTON)
    known = session.history()
    run = subprocess.Popen([session.calib_cli, "auto", CARD, "--meter", resource, "--range", "+/-10V", "--nplc", "1",
                            "--scanner"], env=session.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wait_for("the calib-cli run to start", lambda: session.history() - known, timeout=60)
    session.click(*ZERO_BUTTON)
    box = wait_for("the error box", lambda: window_named(session.env, "^Kordel Calibration Utility$"), **WINDOW_WAIT)
    if os.environ.get("CARD_LOCK_SCREENSHOT"):
        subprocess.run(["import", "-window", "root", os.environ["CARD_LOCK_SCREENSHOT"]], env=session.env)

    def dismissed():
        # A box just mapped may not take keys yet: pressed again until it goes.
        subprocess.run(["xdotool", "windowfocus", box, "key", "--window", box, "Return"], env=session.env,
                       capture_output=True, timeout=30)
        time.sleep(0.2)
        return not window_named(session.env, "^Kordel Calibration Utility$")

    wait_for("the error box to close", dismissed, **WINDOW_WAIT)
    out, err = run.communicate(timeout=120)
    check(run.returncode == 0, "the calib-cli run failed beside the refused trim step: " + out + err)
    check(session.calib.poll() is None, "calib ended after the refused trim step")
    check(outputs_safe(session), "the run left outputs driven")

    # The Automatic window's run holds the card: calib-cli restore is refused.
    event = session.start_window_run(resource)
    done = session.cli("restore", CARD, "--last", "--yes")
    check(refused_by(done, "calib (automatic calibration)", session.calib.pid),
          "calib-cli restore during the window's run: " + done.stderr)
    return event


def stopped_mid_run(session, resource, how, reason, status):
    session.cli("load", CARD, os.path.join(session.folder, "detuned.bin"), "--yes")
    before = block_of(session.veldrv_sim, session.env)
    event = session.start_window_run(resource)
    time.sleep(0.7)
    how()
    session.calib.wait(timeout=120)
    check(session.calib.returncode == status, f"{reason}: calib exited {session.calib.returncode}")
    check(block_of(session.veldrv_sim, session.env) == before, f"{reason}: the block is not as found")
    record = session.record(event)
    check(record["verdict"] == "notRun" and record["failure"].startswith(reason),
          f"{reason}: record {record['verdict']} {record['failure']!r}")
    check(outputs_safe(session), f"{reason}: outputs left driven")


def run(calib, calib_cli, veldrv_sim, folder, processes):
    session = Session(calib, calib_cli, veldrv_sim, folder, processes)
    resource = start_dmm(veldrv_sim, session.env, processes)
    # Factory trims but for +/-10V, which a run then has to write.
    factory = block_of(veldrv_sim, session.env)
    subprocess.run([veldrv_sim, "detune", CARD, "--seed", "6"], env=session.env, check=True, capture_output=True)
    detuned = bytearray(factory)
    detuned[5 * 32:6 * 32] = block_of(veldrv_sim, session.env)[5 * 32:6 * 32]
    with open(os.path.join(folder, "detuned.bin"), "wb") as file:
        file.write(detuned)

    locks_between_programs(session, resource)
    session.calib.terminate()
    session.calib.wait(timeout=120)

    for number, reason in [(signal.SIGTERM, "stopped: the program was asked to end (SIGTERM)"),
                           (signal.SIGHUP, "stopped: the terminal was closed")]:
        session = Session(calib, calib_cli, veldrv_sim, folder, processes)
        stopped_mid_run(session, resource, lambda: session.calib.send_signal(number), reason, 128 + number)
        session.xvfb.terminate()
    session = Session(calib, calib_cli, veldrv_sim, folder, processes)
    stopped_mid_run(session, resource, session.xvfb.kill, "stopped: the connection to the display was lost", 1)


def main():
    calib, calib_cli, veldrv_sim = sys.argv[1:4]
    processes = []
    with tempfile.TemporaryDirectory() as folder:
        try:
            run(calib, calib_cli, veldrv_sim, folder, processes)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
        finally:
            for process in reversed(processes):
                if process.poll() is None:
                    process.terminate()
                    try:
                        process.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        process.kill()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
