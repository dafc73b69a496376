#!/usr/bin/env python3
"""Prints, one per line, the arguments that a desktop entry's Exec key stands for, read as
the desktop-entry format says: first the escapes of a string value (\\s \\n \\t \\r \\\\), then
the quoting of arguments (double quotes, inside which a backslash takes the next character
literally) and %% for a literal %. Fails on a value that the format does not allow.

Usage: desktop_exec.py FILE.desktop"""
import sys


def string_value(raw):
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    out, i = [], 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw) and raw[i + 1] in escapes:
            out.append(escapes[raw[i + 1]])
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return "".join(out)


def arguments(value):
    args, current, quoted, started, i = [], [], False, False, 0
    while i < len(value):
        c = value[i]
        if quoted:
            if c == "\\":
                i += 1
                if i == len(value) or value[i] not in '"`$\\':
                    raise ValueError("a backslash in quotes must escape \" ` $ or \\")
                current.append(value[i])
            elif c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == '"':
            quoted, started = True, True
        elif c == " ":
            if started:
                args.append("".join(current))
            current, started = [], False
        else:
            if c in "\t\n'\\><~|&;$*?#()`":
                raise ValueError("reserved character %r outside quotes" % c)
            current.append(c)
            started = True
        i += 1
    if quoted:
        raise ValueError("unterminated quotes")
    if started:
        args.append("".join(current))
    result = []
    for arg in args:
        if "%" in arg.replace("%%", ""):
            raise ValueError("a field code or a lone % in %r" % arg)
        result.append(arg.replace("%%", "%"))
    return result


def main():
    with open(sys.argv[1], encoding="utf-8") as entry:
        lines = [line.rstrip("\n") for line in entry]
    execs = [line[len("Exec="):] for line in lines if line.startswith("Exec=")]
    if len(execs) != 1:
        sys.exit("%s: expected one Exec key, found %d" % (sys.argv[1], len(execs)))
    try:
        for arg in arguments(string_value(execs[0])):
            print(arg)
    except ValueError as error:
        sys.exit("%s: Exec=%s: %s" % (sys.argv[1], execs[0], error))


main()
