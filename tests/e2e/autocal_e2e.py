#!/usr/bin/env python3
"""End-to-end automatic calibration from outside, as a user runs it.

veldrv-sim detune scrambles a simulated 16-channel card's trims, veldrv-sim dmm measures its
outputs as a SCPI meter on a local TCP port, calib-cli auto calibrates +/-10V through it, and
veldrv-sim dump shows the block: the trims of +/-10V back at the factory's, everything else as
the factory left it. Then a channel wired with reversed leads: calib-cli fails naming the
channel and the card's block stays as found; Ctrl+C mid-run, whose record still holds every
channel. Last, the program installed as kordel-calib-cli names itself so, and calib-cli load
writes only when told to.

Usage: autocal_e2e.py CALIB_CLI VELDRV_SIM
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

CARD_BASE = 0xE800
CAL_BASE = 0xE400
RANGE = 5  # +/-10V
CHANNELS = 16
# One trim step of +/-10V: 16 words of the 59200 to 63700 between a channel's two points.
LEAST_VOLTS_PER_STEP = 16 * 20 / 63700
MOST_VOLTS_PER_STEP = 16 * 20 / 59200


def block_of(veldrv_sim, env):
    """The card's 256-byte block from veldrv-sim dump."""
    dump = subprocess.run([veldrv_sim, "dump", f"{CARD_BASE:04X}"], env=env, capture_output=True, text=True,
                          check=True).stdout
    data = bytearray()
    for line in dump.splitlines():
        match = re.match(r"^([0-9A-F]{2}): ((?:[0-9A-F]{2} +)+)", line)
        if match:
            data += bytes(int(b, 16) for b in match.group(2).split())
    assert len(data) == 256, dump
    return bytes(data)


class Dmm:
    """veldrv-sim dmm on a free local port, stopped when the block ends."""

    def __init__(self, veldrv_sim, env, seed, faults=()):
        args = [veldrv_sim, "dmm", "--listen", "127.0.0.1:0", "--card", f"{CARD_BASE:04X}", "--seed", str(seed)]
        for fault in faults:
            args += ["--fault", fault]
        self.process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()  # printed once clients can connect
        match = re.search(r"listening on ([0-9.]+):(\d+)", line)
        if not match:
            self.process.kill()
            raise AssertionError("veldrv-sim dmm did not start: " + line + self.process.stderr.read())
        self.resource = f"TCPIP::{match.group(1)}::{match.group(2)}::SOCKET"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()
        self.process.stderr.close()


def environment(folder):
    # As over ssh, from cron or as root: no XDG_RUNTIME_DIR. A temporary folder of its own shows
    # what calib-cli leaves behind there.
    env = dict(os.environ, VELDRV_SIM_CARDS=f"48F0@{CARD_BASE:04X}:{CAL_BASE:04X}",
               VELDRV_SIM_DIR=os.path.join(folder, "sim"), XDG_DATA_HOME=os.path.join(folder, "data"),
               TMPDIR=os.path.join(folder, "tmp"), VELDRV_LOCK_DIR=os.path.join(folder, "locks"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"))
    env.pop("XDG_RUNTIME_DIR", None)
    # The records store is the default file in the data folder above, never the user's.
    env.pop("KORDEL_RECORDS", None)
    os.mkdir(env["TMPDIR"])
    os.mkdir(env["VELDRV_LOCK_DIR"])
    return env


def calibrate(calib_cli, env, resource, nplc, extra=()):
    """calib-cli auto on +/-10V with the scanner; returns the process and its wall time [s]."""
    start = time.monotonic()
    done = subprocess.run([calib_cli, "auto", f"{CARD_BASE:04X}", "--meter", resource, "--range", "+/-10V",
                           "--nplc", str(nplc), "--scanner", *extra], env=env, capture_output=True, text=True,
                          timeout=600)
    return done, time.monotonic() - start


def history_events(env):
    card_history = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD_BASE:04X}")
    return set(os.listdir(card_history)) if os.path.isdir(card_history) else set()


def wait_for_new_event(env, known, timeout=60):
    """Until a run's as-found block is in the card's history: from then on it writes the card."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if history_events(env) - known:
            return
        time.sleep(0.05)
    raise AssertionError("the run did not start")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def trims_of(block):
    return [(block[RANGE * 32 + 2 * ch], block[RANGE * 32 + 2 * ch + 1]) for ch in range(CHANNELS)]


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        factory = block_of(veldrv_sim, env)
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", "5"], env=env, check=True,
                       capture_output=True)
        detuned = block_of(veldrv_sim, env)
        check(trims_of(detuned) != trims_of(factory), "detune changed no trim of +/-10V")

        # A calibration that passes: factory trims again, the history holds both blocks.
        with Dmm(veldrv_sim, env, seed=5) as dmm:
            done, _ = calibrate(calib_cli, env, dmm.resource, 0.02, ["--json"])
        check(done.returncode == 0, f"calib-cli auto exited {done.returncode}: {done.stderr}")
        check(done.stderr == "", "stderr of a run that passed: " + done.stderr)
        check(os.listdir(env["TMPDIR"]) == [], f"left in the temporary folder: {os.listdir(env['TMPDIR'])}")
        result = json.loads(done.stdout)
        check(result["verdict"] == "pass" and len(result["results"]) == CHANNELS, done.stdout)
        after = block_of(veldrv_sim, env)
        # The factory trims are the nearest steps: the calibration ends on them, unless a channel's
        # point lies so near the middle between two steps that the meter's noise decides, when
        # either trim leaves about half a step. Never more than half a step and the noise.
        results = {row["channel"]: row for row in result["results"]}
        for ch, (trims_after, trims_factory) in enumerate(zip(trims_of(after), trims_of(factory))):
            for step, trim_after, trim_factory in zip(("minScale", "fullScale"), trims_after, trims_factory):
                error = abs(results[ch][step]["asLeftError"])
                check(error <= 0.55 * MOST_VOLTS_PER_STEP, f"channel {ch} {step}: {error:.6f} V off after calibration")
                check(trim_after == trim_factory or (abs(trim_after - trim_factory) == 1 and
                                                     error >= 0.4 * LEAST_VOLTS_PER_STEP),
                      f"channel {ch} {step}: trim {trim_after}, factory {trim_factory}, {error:.6f} V off")
        for offset in range(256):
            if offset // 32 == RANGE and offset % 32 < 2 * CHANNELS:
                continue
            expected = RANGE if 0xF0 <= offset < 0xF0 + CHANNELS else detuned[offset]
            check(after[offset] == expected, f"byte {offset:02X} is {after[offset]:02X}, not {expected:02X}")
        card_history = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD_BASE:04X}")
        runs = [name for name in os.listdir(card_history) if name.endswith("-auto")]
        check(len(runs) == 1, f"history: {os.listdir(card_history)}")
        history = os.path.join(card_history, runs[0])
        with open(os.path.join(history, "as-found.bin"), "rb") as f:
            check(f.read() == detuned, "as-found.bin is not the block as found")
        with open(os.path.join(history, "as-left.bin"), "rb") as f:
            check(f.read() == after, "as-left.bin is not the block as left")
        for name in ("record.json", "certificate.pdf"):
            check(os.path.getsize(os.path.join(history, name)) > 0, f"no {name} in {history}")

        # A channel with reversed leads: the run fails naming it, the block stays as found.
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", "6"], env=env, check=True,
                       capture_output=True)
        before = block_of(veldrv_sim, env)
        with Dmm(veldrv_sim, env, seed=6, faults=["3=reversed"]) as dmm:
            done, _ = calibrate(calib_cli, env, dmm.resource, 0.02)
        check(done.returncode == 1, f"calib-cli auto exited {done.returncode} with reversed leads")
        check(done.stderr.count("\n") == 1 and "channel 3" in done.stderr and "put back as found" in done.stderr,
              "stderr: " + done.stderr)
        check("Channel 3: the reading falls as the output word rises" in done.stdout, done.stdout)
        check(block_of(veldrv_sim, env) == before, "the block changed after a failed run")

        # Ctrl+C in the middle of a run at 1 power-line cycle (about 4 s): the block as found.
        with Dmm(veldrv_sim, env, seed=7) as dmm:
            known = history_events(env)
            process = subprocess.Popen([calib_cli, "auto", f"{CARD_BASE:04X}", "--meter", dmm.resource, "--range",
                                        "+/-10V", "--nplc", "1", "--scanner"], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
            wait_for_new_event(env, known)
            time.sleep(0.5)  # into the readings; any moment after the backup must end the same way
            process.send_signal(signal.SIGINT)
            out, err = process.communicate(timeout=60)
        check(process.returncode == 128 + signal.SIGINT, f"calib-cli auto exited {process.returncode} after Ctrl+C: {err}")
        check(err.count("\n") == 1 and "put back as found" in err, "stderr after Ctrl+C: " + err)
        check(block_of(veldrv_sim, env) == before, "the block changed after Ctrl+C")
        # Its record holds every channel of the run; those not reached are notRun.
        (stopped,) = history_events(env) - known
        with open(os.path.join(card_history, stopped, "record.json")) as f:
            record = json.load(f)
        verdicts = [row["verdict"] for row in record["results"]]
        check([row["channel"] for row in record["results"]] == record["channels"] == list(range(CHANNELS)),
              f"results of the stopped run: {record['results']}")
        reached = verdicts.index("notRun")
        # The card went back as found, so a channel reached has its as-found result, whatever its
        # new trims read: the detuned card fails as found.
        check(record["returnedAsFound"] is True, "the stopped run's record does not say the card was returned as found")
        for row in record["results"][:reached]:
            found = {row["minScale"]["asFoundVerdict"], row["fullScale"]["asFoundVerdict"]}
            check(row["verdict"] == ("fail" if "fail" in found else "indeterminate" if "indeterminate" in found
                                     else "pass"), f"channel {row['channel']}: {row}")
        check(set(verdicts[reached:]) == {"notRun"}, str(verdicts))
        # A stopped run decided nothing, whatever its channels had shown so far.
        check(record["verdict"] == "notRun", f"{record['verdict']} after {verdicts}")
        check("\nNOT RUN: stopped: Ctrl+C was pressed; the calibration block was put back as found." in out, out)

        check_installed_name(calib_cli, env, folder)
        check_load_asks(calib_cli, veldrv_sim, env, folder, factory)
    print("autocal e2e: passed")


def check_installed_name(calib_cli, env, folder):
    """Installed as kordel-calib-cli, the program says so in its messages and help."""
    installed = os.path.join(folder, "bin", "kordel-calib-cli")
    os.makedirs(os.path.dirname(installed))
    os.symlink(os.path.abspath(calib_cli), installed)
    done = subprocess.run([installed, "auto", f"{CARD_BASE:04X}", "--meter", "manual", "--range", "+/-10V", "--nplc",
                           "1e1"], env=env, capture_output=True, text=True, timeout=60)
    check(done.returncode == 2, f"--nplc 1e1: exit {done.returncode}")
    check(done.stderr == "kordel-calib-cli auto: --nplc 1e1 is not a number of power-line cycles from 0.001 to "
                         "100; see 'kordel-calib-cli auto --help'\n", "stderr: " + done.stderr)
    for command in ("load", "restore", "auto"):
        help_text = subprocess.run([installed, command, "--help"], env=env, capture_output=True, text=True,
                                   check=True).stdout
        check(help_text.startswith(f"Usage: kordel-calib-cli {command} "), help_text)
        check(max(len(line) for line in help_text.splitlines()) <= 80, help_text)


def check_load_asks(calib_cli, veldrv_sim, env, folder, factory):
    """calib-cli load lists the changes and writes only when told to."""
    image = os.path.join(folder, "factory.bin")
    with open(image, "wb") as f:
        f.write(factory)
    current = block_of(veldrv_sim, env)
    done = subprocess.run([calib_cli, "load", f"{CARD_BASE:04X}", image], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    check(done.returncode == 2 and "add --yes to load without asking" in done.stderr, done.stderr)
    check("changes (now -> loaded):" in done.stdout and ", +/-10V, full-scale trim: " in done.stdout, done.stdout)
    check(block_of(veldrv_sim, env) == current, "load wrote without being told to")
    done = subprocess.run([calib_cli, "load", f"{CARD_BASE:04X}", image, "--yes"], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, done.stderr)
    check(block_of(veldrv_sim, env) == factory, "load --yes did not write the file's block")


if __name__ == "__main__":
    main()
