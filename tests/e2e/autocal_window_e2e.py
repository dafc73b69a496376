#!/usr/bin/env python3
"""The automatic calibration from the calibration window, as a new user does it, with real X
input under its own Xvfb: veldrv-sim detune scrambles a simulated 16-channel card's trims,
veldrv-sim dmm measures its outputs, the user clicks "Automatic...", types the meter's
resource, chooses +/-10V and the scanner, types the operator and the room's temperature,
verifies first (the block byte for byte as detuned, a verify record), then starts. Then checks
from outside: the trims of +/-10V back at the factory's (veldrv-sim dump), every other byte as
detuned, and the run's record (with the operator typed) and certificate in the card's history.

Usage: autocal_window_e2e.py CALIB VELDRV_SIM
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from x_session import Failure, check, program_env, start_xvfb, wait_for

CARD_BASE = 0xE800
PANEL_TOP = 393 - 65       # the bottom panel of the 16-channel window
AUTO_BUTTON = (300, 8)     # in the panel
PLUS_MINUS_10V = 5
WINDOW_WAIT = dict(timeout=30.0, interval=0.1)  # how long and how often a window is looked for


def block_of(veldrv_sim, env):
    dump = subprocess.run([veldrv_sim, "dump", f"{CARD_BASE:04X}"], env=env, capture_output=True, text=True,
                          check=True, timeout=60).stdout
    data = bytearray()
    for line in dump.splitlines():
        match = re.match(r"^([0-9A-F]{2}): ((?:[0-9A-F]{2} +)+)", line)
        if match:
            data += bytes(int(b, 16) for b in match.group(2).split())
    check(len(data) == 256, "veldrv-sim dump gave no block: " + dump)
    return bytes(data)


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, timeout=30, capture_output=True,
                          text=True).stdout


def window_named(env, name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env, capture_output=True,
                         text=True, timeout=30).stdout
    return out.split()[0] if out.split() else None


def keys(env, window, *names):
    for name in names:
        xdotool(env, "key", "--window", window, name)
        time.sleep(0.05)


def run(calib, veldrv_sim, folder):
    xvfb, display = start_xvfb("1280x1024")
    env = program_env(display, folder, VELDRV_SIM_CARDS=f"48F0@{CARD_BASE:04X}:E400",
                      VELDRV_SIM_DIR=os.path.join(folder, "sim"), XDG_DATA_HOME=os.path.join(folder, "data"),
                      XDG_CONFIG_HOME=os.path.join(folder, "config"), VELDRV_LOCK_DIR=os.path.join(folder, "locks"))
    os.mkdir(env["VELDRV_LOCK_DIR"])
    processes = [xvfb]
    try:
        subprocess.run([veldrv_sim, "reset", f"{CARD_BASE:04X}"], env=env, check=True, timeout=60,
                       capture_output=True)
        factory = block_of(veldrv_sim, env)
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", "9"], env=env, check=True, timeout=60,
                       capture_output=True)
        detuned = block_of(veldrv_sim, env)

        dmm = subprocess.Popen([veldrv_sim, "dmm", "--listen", "127.0.0.1:0", "--card", f"{CARD_BASE:04X}",
                                "--seed", "4"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        processes.append(dmm)
        match = re.search(r"listening on ([0-9.]+):(\d+)", dmm.stdout.readline())
        check(match, "veldrv-sim dmm did not start")
        resource = f"TCPIP::{match.group(1)}::{match.group(2)}::SOCKET"

        calib_process = subprocess.Popen([calib], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         text=True)
        processes.append(calib_process)
        main = wait_for("the calibration window", lambda: window_named(env, "Vantor-16 Calibration Program"),
                        **WINDOW_WAIT)
        xdotool(env, "mousemove", "--window", main, str(AUTO_BUTTON[0] + 30), str(PANEL_TOP + AUTO_BUTTON[1] + 12),
                "click", "1")
        auto = wait_for("the automatic calibration window", lambda: window_named(env, "^Automatic Calibration$"),
                        **WINDOW_WAIT)
        xdotool(env, "windowfocus", "--sync", auto)

        keys(env, auto, "alt+m", "ctrl+a")
        xdotool(env, "type", "--window", auto, "--delay", "20", resource)
        keys(env, auto, "alt+r", "Home", *["Down"] * PLUS_MINUS_10V, "alt+s", "alt+p", "ctrl+a")
        xdotool(env, "type", "--window", auto, "--delay", "20", "Test Operator")
        keys(env, auto, "alt+e", "ctrl+a")
        xdotool(env, "type", "--window", auto, "--delay", "20", "21.5")

        history = os.path.join(folder, "data", "kordel-cards", "history", f"48F0-{CARD_BASE:04X}")
        keys(env, auto, "alt+v")
        verified = wait_for("the record of the verification",
                            lambda: glob.glob(os.path.join(history, "*-verify", "record.json")), timeout=240,
                            interval=0.1)[0]
        check(block_of(veldrv_sim, env) == detuned, "Verify changed the calibration block")
        check(not os.path.exists(os.path.join(os.path.dirname(verified), "as-left.bin")), "Verify kept an as-left block")
        with open(verified) as record:
            check(json.load(record).get("operator") == "Test Operator", "the operator typed is not in the record")
        time.sleep(0.5)  # the window takes its controls back once the record is kept
        keys(env, auto, "alt+t")

        certificate = wait_for("the certificate of the run",
                               lambda: glob.glob(os.path.join(history, "*-auto", "certificate.pdf")), timeout=240,
                               interval=0.1)[0]
        record = os.path.join(os.path.dirname(certificate), "record.json")
        check(os.path.exists(record), "no record.json beside the certificate")
        text = subprocess.run(["pdftotext", certificate, "-"], capture_output=True, text=True, timeout=60).stdout
        check("+/-10V" in text, "the certificate does not name the range")

        block = block_of(veldrv_sim, env)
        for offset in range(256):
            if PLUS_MINUS_10V * 32 <= offset < PLUS_MINUS_10V * 32 + 32:
                check(abs(block[offset] - factory[offset]) <= 1,
                      f"trim byte {offset:02X} is {block[offset]}, factory {factory[offset]}")
            elif offset >= 0xF0:
                check(block[offset] == PLUS_MINUS_10V, f"range register {offset:02X} is {block[offset]}")
            else:
                check(block[offset] == detuned[offset], f"byte {offset:02X} changed outside +/-10V")
        with open(os.path.join(folder, "config", "Kordel", "calib.conf")) as settings:
            check(resource in settings.read(), "the meter used is not remembered")
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()


def main():
    calib, veldrv_sim = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        try:
            run(calib, veldrv_sim, folder)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
