"""What the end-to-end scripts share: failing with a message, waiting for a condition, and a
private X server for the program under test, and the text a user selected on it."""
import ctypes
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


def primary_selection(display, timeout=10.0):
    """The text a user has selected on display (the X PRIMARY selection), as a middle-button paste
    would get it; None when nobody holds a selection."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
                                       [ctypes.c_ulong] * 2
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                       ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    selection_notify = 31

    connection = x11.XOpenDisplay(display.encode())
    check(connection, "cannot open display " + display)
    try:
        window = x11.XCreateSimpleWindow(connection, x11.XDefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0)
        target = x11.XInternAtom(connection, b"KORDEL_TEST_PASTE", 0)
        x11.XConvertSelection(connection, x11.XInternAtom(connection, b"PRIMARY", 0),
                              x11.XInternAtom(connection, b"UTF8_STRING", 0), target, window, 0)
        event = (ctypes.c_long * 24)()  # XEvent; as XSelectionEvent: type first, property eighth
        deadline = time.monotonic() + timeout
        while True:
            while x11.XPending(connection):
                x11.XNextEvent(connection, event)
                if ctypes.c_int.from_buffer(event).value == selection_notify:
                    if event[7] == 0:
                        return None
                    kind, size, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
                    data = ctypes.c_void_p()
                    x11.XGetWindowProperty(connection, window, target, 0, 1 << 16, 1, 0, ctypes.byref(kind),
                                           ctypes.byref(size), ctypes.byref(count), ctypes.byref(left),
                                           ctypes.byref(data))
                    text = ctypes.string_at(data, count.value).decode("utf-8") if data else ""
                    if data:
                        x11.XFree(data)
                    return text
            check(time.monotonic() < deadline, "no answer from the selection's holder")
            time.sleep(0.02)
    finally:
        x11.XCloseDisplay(connection)
