#!/usr/bin/env python3
"""calib and calib-cli on one card, with real X input under a private Xvfb, and calib's run
stopped from outside.

A trim step holds the card: calib-cli is refused, naming it. A calib-cli run holds the card: every
write of the calibration window (Min Scale, Load All..., Set All Ranges, a channel's Set) is
refused in an error box naming the run, writes nothing (the run passes and leaves every byte of
the block but its own trims and ranges as it found them; a channel's list goes back to the range
the card has) and calib stays usable. The Automatic window's run holds the card: calib-cli
restore is refused. SIGTERM and SIGHUP to calib, and the X server killed under it, in the middle
of a run: the block byte for byte as found, the record kept with verdict notRun and the reason,
the outputs at 0 V.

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
from x_session import Failure, check, primary_selection, program_env, start_xvfb, wait_for

CARD = "E800"
RANGES_BUTTON = (384 + 40, PANEL_TOP + 8 + 12)
ZERO_BUTTON = (24 + 37, PANEL_TOP + 8 + 12)
DONE_BUTTON = (216 + 37, PANEL_TOP + 8 + 12)
LOAD_BUTTON = (336 + 36, PANEL_TOP + 36 + 12)
MAIN_TITLE = "Vantor-16 Calibration Program"
ERROR_BOX = "^Kordel Calibration Utility$"
PLUS_MINUS_10V_TRIMS = range(PLUS_MINUS_10V * 32, (PLUS_MINUS_10V + 1) * 32)
RANGE_REGISTERS = range(0xF0, 0x100)


def in_row(channel, x, y):
    """The point of a channel's row that lies at (x, y) in channel 0's."""
    return 152 * (channel % 4) + x, 40 * (channel // 4) + y


def set_button(channel):
    return in_row(channel, 16 + 26, 148 + 12)


def range_box(channel):
    return in_row(channel, 70 + 25, 153 + 10)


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

    def error_box(self):
        """The text of calib's error box, selected as a user selects it (three clicks on it), once
        the box is closed."""
        box = wait_for("the error box", lambda: window_named(self.env, ERROR_BOX), **WINDOW_WAIT)
        if os.environ.get("CARD_LOCK_SCREENSHOT"):
            subprocess.run(["import", "-window", "root", os.environ["CARD_LOCK_SCREENSHOT"]], env=self.env)
        time.sleep(0.3)  # a box just mapped may not take the clicks yet
        xdotool(self.env, "mousemove", "--window", box, "200", "20", "click", "--repeat", "3", "--delay", "80", "1")
        text = wait_for("the box's text selected", lambda: primary_selection(self.env["DISPLAY"]), **WINDOW_WAIT)

        def dismissed():
            # A real key press, as a user's: a Return sent to the box alone leaves the window deaf
            # to clicks afterwards. Pressed again should the box not have taken the first.
            focused = subprocess.run(["xdotool", "windowfocus", "--sync", box], env=self.env, capture_output=True,
                                     timeout=30)
            if focused.returncode == 0:
                xdotool(self.env, "key", "Return")
            time.sleep(0.5)
            return not window_named(self.env, ERROR_BOX)

        wait_for("the error box to close", dismissed, **WINDOW_WAIT)
        return text

    def load_all(self, path):
        """Load All... with the file typed into its dialog."""
        self.click(*LOAD_BUTTON)
        dialog = wait_for("the Load All dialog", lambda: window_named(self.env, "^Load All Calibration From"),
                          **WINDOW_WAIT)
        xdotool(self.env, "windowfocus", "--sync", dialog)
        xdotool(self.env, "type", "--window", dialog, "--delay", "20", path)

        def accepted():
            # The first Return may only close the list of names the dialog offers for the typed one.
            xdotool(self.env, "key", "Return")
            time.sleep(0.3)
            return not window_named(self.env, "^Load All Calibration From")

        wait_for("the Load All dialog to close", accepted, **WINDOW_WAIT)

    def diagram(self, channel):
        """The pixels of a channel's range-switch diagram, which shows the range its list shows."""
        x, y = in_row(channel, 130, 142)
        return subprocess.run(["import", "-window", self.main, "-crop", f"32x30+{x}+{y}", "ppm:-"], env=self.env,
                              capture_output=True, check=True, timeout=60).stdout

    def choose_range(self, channel, steps_up):
        """Another range in a channel's list, chosen in its open list as a user does."""
        self.click(*range_box(channel))
        for key in ["Up"] * steps_up + ["Return"]:
            xdotool(self.env, "key", key)
            time.sleep(0.1)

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

    # A calib-cli run holds the card: every write of the window is refused, naming the run, and
    # writes nothing. A file to load that differs from the card in every byte the run leaves alone.
    session.click(*RANGES_BUTTON)
    before = block_of(session.veldrv_sim, session.env)
    image = os.path.join(session.folder, "other.bin")
    with open(image, "wb") as file:
        file.write(bytes(6 if i in RANGE_REGISTERS else b ^ 0x11 for i, b in enumerate(before)))
    known = session.history()
    # At 10 power-line cycles a run lasts long enough for the window to try everything.
    run = subprocess.Popen([session.calib_cli, "auto", CARD, "--meter", resource, "--range", "+/-10V", "--nplc", "10",
                            "--scanner"], env=session.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wait_for("the calib-cli run to start", lambda: session.history() - known, timeout=60)

    def refused(what, attempt):
        attempt()
        text = session.error_box()
        check(run.poll() is None, f"the calib-cli run ended before {what} was refused; use a slower run")
        check(re.fullmatch(rf"the card at {CARD} is in use by calib-cli auto \(process {run.pid}, user [^)]+\) "
                           rf"since \d{{4}}-\d\d-\d\d \d\d:\d\d UTC\.", text), f"{what} during a run: {text!r}")

    refused("Min Scale", lambda: session.click(*ZERO_BUTTON))
    refused("Load All", lambda: session.load_all(image))
    session.click(*DONE_BUTTON)  # writes nothing: back to range selection
    refused("Set All Ranges", lambda: session.click(*RANGES_BUTTON))
    card_range = session.diagram(15)
    session.choose_range(15, 2)
    check(session.diagram(15) != card_range, "channel 15's list did not take another range")
    refused("Set", lambda: session.click(*set_button(15)))
    check(session.diagram(15) == card_range, "after a refused Set, channel 15 shows a range the card does not have")
    out, err = run.communicate(timeout=120)
    check(run.returncode == 0, "the calib-cli run failed beside the refused writes: " + out + err)
    after = block_of(session.veldrv_sim, session.env)
    changed = [f"{i:02X}" for i in range(256) if after[i] != before[i] and i not in PLUS_MINUS_10V_TRIMS
               and i not in RANGE_REGISTERS]
    check(not changed, "bytes the run leaves alone were written: " + " ".join(changed))
    check(all(after[i] == PLUS_MINUS_10V for i in RANGE_REGISTERS), f"range registers {after[0xF0:].hex(' ')}")
    check(session.calib.poll() is None, "calib ended after the refused writes")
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
