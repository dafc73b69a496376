#!/usr/bin/env python3
"""Runs the real calib under its own Xvfb on a fresh simulated 16-channel card and drives
it with X input as a technician would: "+/-10V" in the all-channels list, Set All
Ranges, Min Scale, one trim field typed, Full Scale, Done, Exit. Then checks from
outside: the driver trace, the calibration block through veldrv-sim, and the
range-switch diagrams on a screenshot.

Usage: calib_e2e.py CALIB VELDRV_SIM
"""
import os
import statistics
import subprocess
import sys
import tempfile

from x_session import Failure, check, program_env, start_xvfb, wait_for

CARD_BASE = 0xE800
CAL_BASE = 0xE400
PANEL_TOP = 393 - 65  # the bottom panel of the 16-channel window
KNOB_RED = (207, 0, 0)
TYPED_TRIM = 2000  # typed into channel 0 during the minimum-scale step


class Trace:
    def __init__(self, path):
        self.path = path

    def lines(self):
        """(µs, op, port, value) per port access so far."""
        if not os.path.exists(self.path):
            return []
        result = []
        with open(self.path) as trace:
            for line in trace:
                fields = line.split()
                if len(fields) == 4:
                    result.append((int(fields[0]), fields[1], int(fields[2], 16), int(fields[3], 16)))
        return result

    def count(self, op, port, value=None):
        return sum(1 for _, o, p, v in self.lines() if o == op and p == port and (value is None or v == value))


class Screen:
    def __init__(self, display, env):
        self.display = display
        self.env = env

    def xdotool(self, *args, timeout=15):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=timeout,
                              capture_output=True, text=True).stdout

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")

    def visible_windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "calib"], env=self.env,
                             capture_output=True, text=True, timeout=15).stdout
        return out.split()

    def window_origin(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def pixels(self):
        """The whole screen as (width, height, bytes) from a binary PPM."""
        data = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, check=True, timeout=30, capture_output=True).stdout
        fields = []
        position = 0
        while len(fields) < 4:  # magic, width, height, maximum
            while data[position:position + 1].isspace():
                position += 1
            start = position
            while not data[position:position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected screenshot format")
        return int(fields[1]), int(fields[2]), data[position + 1:]


def pixel(shot, x, y):
    width, _, data = shot
    offset = 3 * (y * width + x)
    return tuple(data[offset:offset + 3])


def diagram_fault(shot, origin, left, top):
    """What differs from switch code 6 (left and middle up, right down) in the 32 x 30
    diagram at left, top of the window; None when nothing does."""
    x0, y0 = origin[0] + left, origin[1] + top
    expected = {(5, 5): KNOB_RED, (15, 5): KNOB_RED, (25, 20): KNOB_RED,
                (5, 20): (255, 255, 255), (15, 20): (255, 255, 255), (25, 5): (255, 255, 255),
                (0, 0): (0, 0, 0), (28, 20): (0, 0, 0)}
    for (dx, dy), colour in expected.items():
        actual = pixel(shot, x0 + dx, y0 + dy)
        if actual != colour:
            return f"pixel {dx},{dy} is {actual}, expected {colour}"
    return None


def diagrams_fault(screen, origin):
    """The first diagram on screen that does not show switch code 6, or None."""
    shot = screen.pixels()
    places = [(f"channel {ch}", 152 * (ch % 4) + 130, 40 * (ch // 4) + 142) for ch in range(16)]
    places.append(("RangesImage", 544, PANEL_TOP + 8))
    for name, left, top in places:
        fault = diagram_fault(shot, origin, left, top)
        if fault:
            return f"{name} diagram: {fault}"
    return None


def check_trace(lines):
    check(len(lines) >= 2 and lines[0][1:3] == ("inb", CARD_BASE + 15) and lines[1][1:3] == ("inb", CARD_BASE + 10),
          "the two discarded reads at selection do not come first")

    ranges = [(p, v) for _, o, p, v in lines if o == "outb" and CAL_BASE + 0xF0 <= p < CAL_BASE + 0x100]
    check(ranges == [(CAL_BASE + 0xF0 + ch, 5) for ch in range(16)],
          f"expected 16 range-register writes of 5, found {ranges}")

    # Every trim access comes at least 10 ms after the access before it.
    for previous, current in zip(lines, lines[1:]):
        if current[1] in ("inb", "outb") and CAL_BASE <= current[2] < CAL_BASE + 0xE0:
            gap = current[0] - previous[0]
            check(gap >= 10000, f"trim access {current} only {gap} µs after the previous access")

    # Output words: every tick writes all 16 channels in order, about every 100 ms.
    words = [(t, p, v) for t, o, p, v in lines if o == "outw"]
    check(len(words) >= 16 * 5, f"only {len(words)} output words written")
    ticks = [words[i:i + 16] for i in range(0, len(words) - len(words) % 16, 16)]
    for tick in ticks:
        check([p for _, p, _ in tick] == [CARD_BASE + 2 * ch for ch in range(16)],
              f"a tick did not write every channel in order: {tick}")
    gaps = [b[0][0] - a[0][0] for a, b in zip(ticks, ticks[1:])]
    # Ticks within one step; the trim passes between steps stop the timer for a while.
    in_step = [gap for gap in gaps if gap < 250000]
    check(len(in_step) >= 3, "too few ticks within a trim step")
    median = statistics.median(in_step)
    check(60000 <= median <= 160000, f"median tick period {median} µs is not about 100 ms")
    check(any(p == CARD_BASE and v == TYPED_TRIM for _, p, v in words),
          "the typed trim value never reached channel 0's output")

    # Committed trims: at Full Scale the minimum-scale bytes of range 5, at Done the
    # full-scale bytes of range 5, each channel once.
    commits = [(p - CAL_BASE, v) for _, o, p, v in lines if o == "outb" and CAL_BASE <= p < CAL_BASE + 0xE0]
    check([offset for offset, _ in commits] == [5 * 32 + 2 * ch for ch in range(16)]
          + [5 * 32 + 2 * ch + 1 for ch in range(16)], f"unexpected trim writes {commits}")
    check(commits[0] == (5 * 32, TYPED_TRIM // 16), f"channel 0's minimum-scale trim written as {commits[0]}")
    # Untouched fields go back as they were read.
    reads = {}
    for _, o, p, v in lines:
        if o == "inb" and CAL_BASE <= p < CAL_BASE + 0xE0:
            reads[p - CAL_BASE] = v
    for offset, value in commits[1:]:
        check(reads.get(offset) == value, f"trim at {offset:#x} written as {value:#x}, read as {reads.get(offset)}")
    return commits


def check_dump(sim_tool, env, commits):
    out = subprocess.run([sim_tool, "dump", f"{CAL_BASE:X}"], env=env, check=True, timeout=15,
                         capture_output=True, text=True).stdout
    block = {}
    for line in out.splitlines():
        head, _, rest = line.partition(":")
        if len(head) == 2 and all(c in "0123456789ABCDEF" for c in head):
            for i, byte in enumerate(rest.split("|")[0].split()):
                block[int(head, 16) + i] = int(byte, 16)
    check(len(block) == 256, f"veldrv-sim dump gave {len(block)} bytes")
    for ch in range(16):
        check(block[0xF0 + ch] == 5, f"range register of channel {ch} holds {block[0xF0 + ch]}")
    for offset, value in commits:
        check(block[offset] == value, f"block byte {offset:#x} is {block[offset]:#x}, expected {value:#x}")


def run(calib, sim_tool):
    with tempfile.TemporaryDirectory() as folder:
        xvfb, display = start_xvfb("1024x768")
        calib_process = None
        try:
            env = program_env(display, folder, VELDRV_SIM_DIR=os.path.join(folder, "sim"),
                              VELDRV_TRACE=os.path.join(folder, "trace"), VELDRV_SIM_CARDS="48F0@E800:E400")
            trace = Trace(env["VELDRV_TRACE"])
            screen = Screen(display, env)
            log = open(os.path.join(folder, "calib.log"), "w")
            calib_process = subprocess.Popen([calib], env=env, stdout=log, stderr=log)
            window = screen.xdotool("search", "--sync", "--onlyvisible", "--name", "^Vantor-16 Calibration Program$",
                                    timeout=30).split()[0]
            # Start-up has read every channel's trim.
            wait_for("the start-up trim reads", lambda: len([1 for l in trace.lines() if l[1] == "inb"]) >= 2 + 32)
            origin = screen.window_origin(window)

            # "+/-10V" in the all-channels list: open it, five down, Enter.
            screen.click(window, 504, PANEL_TOP + 22)
            wait_for("the range list to open", lambda: len(screen.visible_windows()) >= 2)
            screen.xdotool("key", "Down", "Down", "Down", "Down", "Down", "Return")
            wait_for("the range list to close", lambda: len(screen.visible_windows()) == 1)

            screen.click(window, 425, PANEL_TOP + 20)  # Set All Ranges
            wait_for("16 range writes", lambda: trace.count("outb", CAL_BASE + 0xFF) == 1)
            wait_for("the trim reads after Set All Ranges",
                     lambda: trace.count("inb", CAL_BASE + 5 * 32 + 30) == 1)
            # The window repaints once the handler is done; then every diagram shows code 6.
            faults = []
            try:
                wait_for("switch code 6 in every diagram",
                         lambda: faults.append(diagrams_fault(screen, origin)) or faults[-1] is None)
            except Failure as failure:
                raise Failure(f"{failure}: {faults[-1]}") from None

            screen.click(window, 61, PANEL_TOP + 20)  # Min Scale
            wait_for("the outputs to be driven", lambda: trace.count("outw", CARD_BASE + 30) >= 3)
            screen.click(window, 30, 163)  # channel 0's trim field
            screen.xdotool("key", "ctrl+a")
            screen.xdotool("type", "--delay", "30", str(TYPED_TRIM))
            wait_for("the typed trim on channel 0", lambda: trace.count("outw", CARD_BASE, TYPED_TRIM) >= 2)

            screen.click(window, 157, PANEL_TOP + 20)  # Full Scale
            wait_for("the full-scale step", lambda: trace.count("inb", CAL_BASE + 5 * 32 + 31) == 1)
            ticks = trace.count("outw", CARD_BASE + 30)
            wait_for("full-scale ticks", lambda: trace.count("outw", CARD_BASE + 30) >= ticks + 3)
            screen.click(window, 253, PANEL_TOP + 20)  # Done
            wait_for("the full-scale commit", lambda: trace.count("outb", CAL_BASE + 5 * 32 + 31) == 1)
            wait_for("range selection again", lambda: trace.count("inb", CAL_BASE + 0xFF) == 2)

            screen.click(window, 165, PANEL_TOP + 48)  # EXIT PROGRAM
            calib_process.wait(timeout=15)
            with open(log.name) as output:
                check(calib_process.returncode == 0,
                      f"calib ended with {calib_process.returncode}:\n{output.read()[-4000:]}")

            commits = check_trace(trace.lines())
            check_dump(sim_tool, env, commits)
        finally:
            if calib_process and calib_process.poll() is None:
                calib_process.kill()
                calib_process.wait()
            xvfb.terminate()
            xvfb.wait()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        run(sys.argv[1], sys.argv[2])
    except (Failure, subprocess.SubprocessError) as error:
        print("FAIL:", error, file=sys.stderr)
        return 1
    print("calib end to end: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
