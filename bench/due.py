#!/usr/bin/env python3
"""Benchmark of calib-cli due over a lab-sized records store.

Fills a store with 10,000 cards on 20 stations and 100,000 events (10 a card: a begin, settle
and record row each, with the event's verdict; every tenth card tagged, every tenth with an
interval of its own), on SQLite and on a private PostgreSQL server (initdb in a temporary
folder, on a free loopback port; skipped with a line when the server is not installed). The
rows are written straight into the tables, with placeholder hashes and records: due reads
neither, and audit would name every row. Then times `calib-cli due` (the median of 5 runs;
the program's start and the import of an empty history included) against the target of 1 s.
Prints the figures and judges nothing. --short fills 200 cards and 2,000 events and runs once.

Usage: bench/due.py [--short] [--calib-cli build/bin/calib-cli]
"""
import argparse
import glob
import os
import pwd
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STATIONS = 20
EVENTS_PER_CARD = 10
TARGET = 1.0  # [s]
RECORD = '{"format": 2, "placeholder": "' + "x" * 300 + '"}'
VERDICTS = ["pass"] * 8 + ["fail", "indeterminate"]


def rows(cards):
    """The tables' rows: cards, events, verdicts, tags, intervals."""
    per_station = cards // STATIONS
    card_rows, event_rows, verdict_rows, tag_rows, interval_rows = [], [], [], [], []
    for card_id in range(1, cards + 1):
        station = f"bench-{(card_id - 1) // per_station + 1}"
        base = 0x1000 + ((card_id - 1) % per_station) * 8
        card_rows.append((card_id, station, 0x48F0, base, "Vantor-16", ""))
        for event in range(1, EVENTS_PER_CARD + 1):
            year = 2016 + event // 2
            day = (card_id * 7 + event * 31) % 28 + 1
            when = f"{year}-{(card_id + event) % 12 + 1:02d}-{day:02d}T08:00:00Z"
            sequence = (event - 1) * 3
            for step, offset, kind, record in (("begin", 1, "auto", None), ("settle", 2, None, None),
                                                 ("record", 3, None, RECORD)):
                event_rows.append((card_id, sequence + offset, event, step, kind, when, station, record,
                                   "0" * 64, "0" * 64))
            verdict_rows.append((card_id, event, "auto", when, VERDICTS[(card_id + event) % len(VERDICTS)]))
        if card_id % 10 == 0:
            tag_rows.append((card_id, f"LAB-{card_id:05d}", "2026-01-01T00:00:00Z", station))
        if card_id % 10 == 5:
            interval_rows.append((card_id, "6m", "2026-01-01T00:00:00Z", station))
    return card_rows, event_rows, verdict_rows, tag_rows, interval_rows


INSERTS = [
    "INSERT INTO cards (card_id, station, device_id, io_base, model, pci_slot) VALUES (?, ?, ?, ?, ?, ?)",
    "INSERT INTO events (card_id, sequence, event, step, kind, time_utc, station, record_json, previous_hash, hash) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "INSERT INTO verdicts (card_id, event, kind, time_utc, verdict) VALUES (?, ?, ?, ?, ?)",
    "INSERT INTO card_tags (card_id, tag, time_utc, station) VALUES (?, ?, ?, ?)",
    "INSERT INTO card_intervals (card_id, calibration_interval, time_utc, station) VALUES (?, ?, ?, ?)",
]
COPIES = [
    "cards (card_id, station, device_id, io_base, model, pci_slot)",
    "events (card_id, sequence, event, step, kind, time_utc, station, record_json, previous_hash, hash)",
    "verdicts (card_id, event, kind, time_utc, verdict)",
    "card_tags (card_id, tag, time_utc, station)",
    "card_intervals (card_id, calibration_interval, time_utc, station)",
]


def environment(folder, location):
    env = dict(os.environ)
    env.update({"XDG_DATA_HOME": os.path.join(folder, "data"), "XDG_CONFIG_HOME": os.path.join(folder, "config"),
                "VELDRV_SIM_CARDS": "", "KORDEL_RECORDS": location, "KORDEL_STATION": "office"})
    return env


def cli(calib_cli, env, *args):
    done = subprocess.run([calib_cli, *args], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"calib-cli {' '.join(args)} exited {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def time_due(calib_cli, env, runs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        listing = cli(calib_cli, env, "due")
        times.append(time.monotonic() - start)
    return times, listing.count("\n") - 1


def fill_sqlite(path, tables):
    connection = sqlite3.connect(path)
    with connection:
        for insert, table in zip(INSERTS, tables):
            connection.executemany(insert, table)
    connection.close()


def copy_text(table):
    def field(value):
        if value is None:
            return "\\N"
        return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
    return "".join("\t".join(field(v) for v in row) + "\n" for row in table)


class PostgresServer:
    """A private cluster in a temporary folder on a free loopback port; as root, run as postgres."""

    def __init__(self, folder):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"), key=lambda p: int(p.split("/")[4]))
        self.bin = os.path.dirname(bins[-1]) if bins else None
        self.folder = folder
        self.running = False

    def _as_server(self, program, *args):
        command = [os.path.join(self.bin, program), *args]
        if os.geteuid() == 0:
            command = ["runuser", "-u", self.user, "--", *command]
        subprocess.run(command, check=True, capture_output=True)

    def __enter__(self):
        if not self.bin:
            return self
        if os.geteuid() == 0:
            self.user = "postgres" if any(p.pw_name == "postgres" for p in pwd.getpwall()) else "nobody"
            entry = pwd.getpwnam(self.user)
            os.chown(self.folder, entry.pw_uid, entry.pw_gid)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        data = os.path.join(self.folder, "data")
        self._as_server("initdb", "-D", data, "-U", "kordel", "--auth=trust", "-E", "UTF8", "--no-locale", "--no-sync")
        self._as_server("pg_ctl", "-D", data, "-l", os.path.join(self.folder, "server.log"), "-w", "-o",
                        f"-c listen_addresses=127.0.0.1 -p {self.port} -k {self.folder}", "start")
        self.running = True
        return self

    def __exit__(self, *exc):
        if self.running:
            self._as_server("pg_ctl", "-D", os.path.join(self.folder, "data"), "-m", "fast", "-w", "stop")

    def psql(self, database, *args, stdin=None):
        subprocess.run([os.path.join(self.bin, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                        str(self.port), "-U", "kordel", "-d", database, *args], input=stdin, text=True, check=True,
                       capture_output=True)

    def fill(self, tables):
        for copy, table in zip(COPIES, tables):
            self.psql("records", "-c", f"COPY {copy} FROM STDIN", stdin=copy_text(table))
        self.psql("records", "-c", "ANALYZE")


def report(name, cards, events, times, listed):
    print(f"{name}: calib-cli due over {cards:,} cards and {events:,} events listed {listed:,} assets; "
          f"median {statistics.median(times):.3f} s of {len(times)} run(s) (min {min(times):.3f} s, "
          f"max {max(times):.3f} s); target under {TARGET:.1f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--short", action="store_true", help="a smoke run: a small store, one run")
    parser.add_argument("--calib-cli", default=os.path.join(HERE, "..", "build", "bin", "calib-cli"))
    options = parser.parse_args()
    cards = 200 if options.short else 10_000
    runs = 1 if options.short else 5
    tables = rows(cards)
    events = cards * EVENTS_PER_CARD

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "records.sqlite")
        env = environment(folder, path)
        cli(options.calib_cli, env, "due")  # the schema, made by the program
        fill_sqlite(path, tables)
        report("SQLite", cards, events, *time_due(options.calib_cli, env, runs))

    with tempfile.TemporaryDirectory(prefix="due-bench-pg-") as folder:
        os.chmod(folder, 0o755)
        with PostgresServer(folder) as server:
            if not server.running:
                print("PostgreSQL: skipped, the server (initdb, pg_ctl) is not installed: Debian package postgresql")
                return 0
            server.psql("postgres", "-c", "CREATE DATABASE records")
            env = environment(folder, f"postgresql://kordel@127.0.0.1:{server.port}/records")
            cli(options.calib_cli, env, "due")
            server.fill(tables)
            report("PostgreSQL", cards, events, *time_due(options.calib_cli, env, runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
