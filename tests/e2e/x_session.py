"""What the end-to-end scripts share: failing with a message, waiting for a condition, and a
private X server for the program under test."""
import os
import subprocess
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, condition, timeout=10.0, interval=0.05):
    """The first true result of condition(), asked every interval seconds until timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(interval)
    raise Failure("timed out waiting for " + what)


def start_xvfb(screen):
    """Starts Xvfb with a screen of WIDTHxHEIGHT on a free display; returns (process, display name)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen + "x24", "-noreset",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    check(number, "Xvfb reported no display")
    return xvfb, ":" + number


def program_env(display, folder, **variables):
    """The environment for a program on display with its runtime folder in folder: real X, never
    the offscreen platform a caller may have set."""
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=folder, **variables)
    env.pop("QT_QPA_PLATFORM", None)
    # The records store is the default file in the test's data folder, never the user's.
    env.pop("KORDEL_RECORDS", None)
    # The card locks of the machine would tie simulated cards of tests running side by side.
    if "VELDRV_LOCK_DIR" not in variables:
        env["VELDRV_LOCK_DIR"] = os.path.join(folder, "locks")
        os.makedirs(env["VELDRV_LOCK_DIR"], exist_ok=True)
    return env
