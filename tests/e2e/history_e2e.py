#!/usr/bin/env python3
"""The calibration history from outside, when things go wrong as they do on a user's machine.

calib-cli auto killed with SIGKILL in the middle of a run: the history lists the run as
interrupted, the next command on the card says so first, and restore --last puts back the
block the run found. Two runs with the clock set back between them (faketime): restore --last
undoes the newer run all the same. A run that passes on a disk that is full by then (a small
tmpfs in a private mount namespace): the verdict line says the record was not written and
names the file, the whole record follows as JSON, and the history lists the run as "record
missing", not as interrupted.

Usage: history_e2e.py CALIB_CLI VELDRV_SIM
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from autocal_e2e import CARD_BASE, Dmm, block_of, check, environment, history_events, wait_for_new_event  # noqa: E402

BASE = f"{CARD_BASE:04X}"


def cli(calib_cli, env, *args, prefix=()):
    return subprocess.run([*prefix, calib_cli, *args], env=env, capture_output=True, text=True, timeout=300)


def auto_args(calib_cli, resource, nplc):
    return [calib_cli, "auto", BASE, "--meter", resource, "--range", "+/-10V", "--nplc", str(nplc), "--scanner"]


def killed_run(calib_cli, veldrv_sim, env):
    subprocess.run([veldrv_sim, "detune", BASE, "--seed", "11"], env=env, check=True, capture_output=True)
    before = block_of(veldrv_sim, env)
    with Dmm(veldrv_sim, env, seed=11) as dmm:
        known = history_events(env)
        process = subprocess.Popen(auto_args(calib_cli, dmm.resource, 1), env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_for_new_event(env, known)
        time.sleep(1.0)  # into the readings: the range registers are switched by now
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=30)
    check(block_of(veldrv_sim, env) != before, "the killed run had written nothing; the test shows nothing")

    listing = cli(calib_cli, env, "history", BASE)
    rows = [line for line in listing.stdout.splitlines() if " auto " in line]
    check(listing.returncode == 0 and len(rows) == 1 and " interrupted " in rows[0], listing.stdout + listing.stderr)
    warning = ("The automatic calibration of card E800 started ")
    check(listing.stderr.startswith("calib-cli: " + warning) and listing.stderr.count("\n") == 1 and
          listing.stderr.rstrip().endswith("Restore the block it found: calib-cli restore E800 --last"),
          "history's first line: " + listing.stderr)
    save = cli(calib_cli, env, "save", BASE, os.path.join(env["TMPDIR"], "now.bin"))
    check(save.returncode == 0 and warning in save.stderr, "save after the killed run: " + save.stderr)

    undo = cli(calib_cli, env, "restore", BASE, "--last", "--yes")
    check(undo.returncode == 0, f"restore --last exited {undo.returncode}: {undo.stderr}")
    check(block_of(veldrv_sim, env) == before, "restore --last did not bring back the block the run found")
    after = cli(calib_cli, env, "history", BASE)
    check(after.stderr == "", "still told of the interruption after the restore: " + after.stderr)
    os.remove(os.path.join(env["TMPDIR"], "now.bin"))


def clock_set_back(calib_cli, veldrv_sim, env):
    with Dmm(veldrv_sim, env, seed=12) as dmm:
        subprocess.run([veldrv_sim, "detune", BASE, "--seed", "12"], env=env, check=True, capture_output=True)
        first = subprocess.run(auto_args(calib_cli, dmm.resource, 0.02), env=env, capture_output=True, text=True)
        check(first.returncode == 0, "first run: " + first.stdout + first.stderr)
        subprocess.run([veldrv_sim, "detune", BASE, "--seed", "13"], env=env, check=True, capture_output=True)
        before_second = block_of(veldrv_sim, env)
        # faketime preloads its library ahead of the sanitizer's runtime in the asan build.
        faked = dict(env, ASAN_OPTIONS=":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
        second = subprocess.run(["faketime", "-f", "-3d", *auto_args(calib_cli, dmm.resource, 0.02)], env=faked,
                                capture_output=True, text=True)
        check(second.returncode == 0, "run with the clock set back: " + second.stdout + second.stderr)
    check(block_of(veldrv_sim, env) != before_second, "the second run changed nothing")
    listing = cli(calib_cli, env, "history", BASE).stdout.splitlines()
    check(len(listing) > 2 and listing[1] < listing[2], "newest (clock set back) not listed first: " +
          "\n".join(listing))
    undo = cli(calib_cli, env, "restore", BASE, "--last", "--yes")
    check(undo.returncode == 0, undo.stderr)
    check(block_of(veldrv_sim, env) == before_second, "restore --last did not undo the run made last")


def full_disk(calib_cli, veldrv_sim, env, folder):
    """A pass on a history tmpfs with room for the blocks and the mark, but not for the record."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("history e2e: full disk skipped (mounting a tmpfs needs root)")
        return
    subprocess.run([veldrv_sim, "detune", BASE, "--seed", "14"], env=env, check=True, capture_output=True)
    before = block_of(veldrv_sim, env)
    disk = os.path.join(folder, "small")
    os.mkdir(disk)
    out = os.path.join(folder, "full")
    os.mkdir(out)
    # The records store off the full disk: what is tested here is the history's own keeping.
    disk_env = dict(env, XDG_DATA_HOME=disk, KORDEL_RECORDS=os.path.join(folder, "records.sqlite"))
    with Dmm(veldrv_sim, env, seed=14) as dmm:
        # Three free pages: the in-progress mark, the block as found and the block as left.
        script = ('mount -t tmpfs -o size=64k,mode=0700 tmpfs "$DISK" || exit 77\n'
                  'dd if=/dev/zero of="$DISK/filler" bs=4096 2>/dev/null\n'
                  'truncate -s -12288 "$DISK/filler"\n'
                  '"$@" >"$OUT/stdout" 2>"$OUT/stderr"; echo $? >"$OUT/status"\n'
                  '"$CLI" history E800 >"$OUT/history" 2>&1\n')
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                               *auto_args(calib_cli, dmm.resource, 0.02)],
                              env=dict(disk_env, DISK=disk, OUT=out, CLI=calib_cli), capture_output=True, text=True)
    if done.returncode == 77:
        print("history e2e: full disk skipped (this machine does not let the test mount a tmpfs)")
        return

    def read(name):
        with open(os.path.join(out, name)) as f:
            return f.read()
    stdout, stderr, status = read("stdout"), read("stderr"), int(read("status"))
    check(status == 1, f"exit status {status} with the record lost: {stdout}{stderr}")
    verdict = [line for line in stdout.splitlines() if line.startswith(("PASS", "FAIL", "RECORD NOT WRITTEN"))]
    check(len(verdict) == 1 and verdict[0].startswith("RECORD NOT WRITTEN: ") and "record.json" in verdict[0] and
          "No space left on device" in verdict[0] and "the new trims are stored" in verdict[0], "verdict: " + stdout)
    record = json.loads(stdout[stdout.index("\n{", stdout.index(verdict[0])):])
    check(record["verdict"] == "pass" and len(record["results"]) == 16, "the record printed: " + stdout)
    check(stderr.count("\n") == 1 and "the record of the run could not be written" in stderr and
          "record.json" in stderr, "stderr: " + stderr)
    history = read("history")
    rows = [line for line in history.splitlines() if " auto " in line]
    check(len(rows) == 1 and " record missing " in rows[0], "history on the full disk: " + history)
    check(block_of(veldrv_sim, env) != before, "a pass that kept no trims")


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        env = environment(folder)
        killed_run(calib_cli, veldrv_sim, env)
        clock_set_back(calib_cli, veldrv_sim, env)
        full_disk(calib_cli, veldrv_sim, env, folder)
    print("history e2e: passed")


if __name__ == "__main__":
    main()
