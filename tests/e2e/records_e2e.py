#!/usr/bin/env python3
"""The programs' events in the records store, as a user runs them.

calib-cli auto on a simulated card with veldrv-sim dmm: each step of the run reaches the store
(the default SQLite file, and a private PostgreSQL server this test starts on loopback). Then
what goes wrong with a store never spoils a run: the database stopped in the middle of a run,
an SQLite file locked by another program, a store of a newer schema. The run ends as it
reports, its event stays in the history folder, one line says so, and a later command uploads
it once, completing the part the store already had; three commands started together once the
database is back upload what was kept once, and say nothing else.

Usage: records_e2e.py CALIB_CLI VELDRV_SIM
"""
import os
import pwd
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from autocal_e2e import CARD_BASE, Dmm, block_of, calibrate, check, environment, history_events, wait_for_new_event  # noqa: E402

FULL_EVENT = ["begin", "as-left", "settle", "record"]


class Postgres:
    """A private PostgreSQL server in folder on a free loopback port; as root it runs as postgres."""

    def __init__(self, folder):
        versions = sorted((d for d in os.listdir("/usr/lib/postgresql") if d.isdigit()), key=int)
        self.bin = f"/usr/lib/postgresql/{versions[-1]}/bin"
        self.folder = os.path.join(folder, "pg")
        os.mkdir(self.folder)
        self.prefix = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("postgres")
            os.chown(self.folder, user.pw_uid, user.pw_gid)
            self.prefix = ["runuser", "-u", "postgres", "--"]
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.data = os.path.join(self.folder, "data")
        self.server(["initdb", "-D", self.data, "-U", "kordel", "--auth=trust", "--no-locale", "--no-sync"])
        self.start()
        self.psql("CREATE DATABASE records", database="postgres")
        self.url = f"postgresql://kordel@127.0.0.1:{self.port}/records"

    def server(self, args):
        subprocess.run(self.prefix + [os.path.join(self.bin, args[0])] + args[1:], check=True, capture_output=True,
                       timeout=120)

    def start(self):
        self.server(["pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w", "-o",
                     f"-c listen_addresses=127.0.0.1 -p {self.port} -k {self.folder} -c fsync=off", "start"])

    def stop(self):
        self.server(["pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop"])

    def session(self):
        """A psql session of its own, fed on its standard input."""
        return subprocess.Popen([os.path.join(self.bin, "psql"), "-h", "127.0.0.1", "-p", str(self.port), "-U",
                                 "kordel", "-d", "records", "-XAtq"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, text=True)

    def wait_for(self, sql, value, timeout=60):
        deadline = time.monotonic() + timeout
        while self.psql(sql).strip() != value:
            check(time.monotonic() < deadline, f"{sql} never gave {value}")
            time.sleep(0.05)

    def psql(self, sql, database="records"):
        return subprocess.run([os.path.join(self.bin, "psql"), "-h", "127.0.0.1", "-p", str(self.port), "-U", "kordel",
                               "-d", database, "-XAtq", "-c", sql], check=True, capture_output=True, text=True,
                              timeout=60).stdout


def sqlite_rows(path, sql):
    with sqlite3.connect(path) as db:
        return db.execute(sql).fetchall()


STEPS_SQL = "SELECT event, step FROM events ORDER BY sequence"


def steps_by_event(rows):
    """[(event, step)] as {event: [steps in chain order]}."""
    events = {}
    for event, step in rows:
        events.setdefault(int(event), []).append(step)
    return events


def pg_steps(pg):
    return steps_by_event(tuple(line.split("|")) for line in pg.psql(STEPS_SQL).splitlines())


def run_auto(calib_cli, veldrv_sim, env, seed, nplc=0.02):
    subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", str(seed)], env=env, check=True,
                   capture_output=True)
    with Dmm(veldrv_sim, env, seed=seed) as dmm:
        done, _ = calibrate(calib_cli, env, dmm.resource, nplc)
    check(done.returncode == 0, f"calib-cli auto exited {done.returncode}: {done.stderr}")
    return done


def kept_line(stderr, why):
    lines = stderr.splitlines()
    check(len(lines) == 1 and why in lines[0] and "the event is kept in" in lines[0].lower(),
          "one line saying the event is kept: " + stderr)


def uploaded_by_later_command(calib_cli, env):
    later = subprocess.run([calib_cli, "history", f"{CARD_BASE:04X}"], env=env, capture_output=True, text=True,
                           timeout=60)
    check(later.returncode == 0, later.stderr)
    check(later.stderr.count("\n") == 1 and "1 event kept in" in later.stderr and "uploaded" in later.stderr,
          "one line saying the kept event was uploaded: " + later.stderr)
    again = subprocess.run([calib_cli, "history", f"{CARD_BASE:04X}"], env=env, capture_output=True, text=True,
                           timeout=60)
    check(again.stderr == "", "uploaded once: " + again.stderr)


def sqlite_cases(calib_cli, veldrv_sim, folder):
    env = environment(folder)
    store = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "records.sqlite")

    # Nothing set up: the default file holds the run, every step once, as it happened.
    done = run_auto(calib_cli, veldrv_sim, env, seed=5)
    check(done.stderr == "", "a run with its store says nothing of it: " + done.stderr)
    check(steps_by_event(sqlite_rows(store, STEPS_SQL)) == {1: FULL_EVENT}, str(sqlite_rows(store, STEPS_SQL)))
    (writer, as_found), = sqlite_rows(store, "SELECT writer, as_found FROM events WHERE step = 'begin'")
    event = sorted(history_events(env))[-1]
    folder_of = os.path.join(env["XDG_DATA_HOME"], "kordel-cards", "history", f"48F0-{CARD_BASE:04X}", event)
    with open(os.path.join(folder_of, "as-found.bin"), "rb") as f:
        check(as_found == f.read(), "the store's block as found is the folder's")
    check(writer and "pid " in writer, "the begin row carries the in-progress mark: " + str(writer))
    (certificate,), = sqlite_rows(store, "SELECT length(certificate) FROM events WHERE step = 'record'")
    check(certificate == os.path.getsize(os.path.join(folder_of, "certificate.pdf")), "the certificate whole")

    # Another program holds the file's write lock through the run: waited for, then kept.
    with sqlite3.connect(store, isolation_level=None) as holder:
        holder.execute("BEGIN IMMEDIATE")
        before = block_of(veldrv_sim, env)
        done = run_auto(calib_cli, veldrv_sim, env, seed=6)
        check(block_of(veldrv_sim, env) != before, "the run calibrated the card")
        holder.execute("ROLLBACK")
    kept_line(done.stderr, "locked")
    check(steps_by_event(sqlite_rows(store, STEPS_SQL)) == {1: FULL_EVENT}, "nothing of the run while locked")
    uploaded_by_later_command(calib_cli, env)
    check(steps_by_event(sqlite_rows(store, STEPS_SQL)) == {1: FULL_EVENT, 2: FULL_EVENT},
          str(sqlite_rows(store, STEPS_SQL)))

    # A store of a newer schema: nothing written, the run kept in its folder.
    with sqlite3.connect(store) as db:
        db.execute("INSERT INTO schema_version (version, applied_utc) VALUES (99, 'later')")
    rows = sqlite_rows(store, "SELECT count(*) FROM events")
    done = run_auto(calib_cli, veldrv_sim, env, seed=7)
    kept_line(done.stderr, "schema version 99")
    check(sqlite_rows(store, "SELECT count(*) FROM events") == rows, "nothing written to a newer store")
    check(len(history_events(env)) == 3, "the run is in its folder")


def concurrent_upload(calib_cli, veldrv_sim, env, pg, folder):
    """Loads made while the server is stopped, uploaded by three calib-cli started together once
    it is back: each event once, and nothing on standard error but the lines saying so."""
    images = []
    for seed in (11, 12):
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", str(seed)], env=env, check=True,
                       capture_output=True)
        images.append(os.path.join(folder, f"block-{seed}.bin"))
        subprocess.run([calib_cli, "save", f"{CARD_BASE:04X}", images[-1]], env=env, check=True, capture_output=True)
    pg.stop()
    loads = 4
    for number in range(loads):
        done = subprocess.run([calib_cli, "load", f"{CARD_BASE:04X}", images[number % 2], "--yes"], env=env,
                              capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, f"calib-cli load exited {done.returncode}: {done.stderr}")
        kept_line(done.stderr, "127.0.0.1")
    pg.start()
    # The list of imported folders locked for writing until all three wait: one for the lock,
    # the other two for its new rows of the first event, which they took up as well.
    holder = pg.session()
    holder.stdin.write("BEGIN; LOCK TABLE station_imports IN EXCLUSIVE MODE;\n")
    holder.stdin.flush()
    pg.wait_for("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                "WHERE c.relname = 'station_imports' AND l.mode = 'ExclusiveLock' AND l.granted", "1")
    runs = [subprocess.Popen([calib_cli, "history", f"{CARD_BASE:04X}"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True) for _ in range(3)]
    pg.wait_for("SELECT count(*) FROM pg_locks WHERE NOT granted", "3")
    holder.communicate("COMMIT;\n", timeout=60)
    for run in runs:
        _, stderr = run.communicate(timeout=120)
        check(run.returncode == 0, f"calib-cli history exited {run.returncode}: {stderr}")
        for line in stderr.splitlines():
            check(" kept in " in line and " uploaded to the records store " in line,
                  "only the uploads are told: " + stderr)
    load_steps = ["begin", "as-left", "settle"]
    expected = {1: FULL_EVENT, 2: FULL_EVENT, **{3 + number: load_steps for number in range(loads)}}
    check(pg_steps(pg) == expected, "each load once: " + str(pg_steps(pg)))


def postgresql_cases(calib_cli, veldrv_sim, folder):
    if not os.path.isdir("/usr/lib/postgresql"):
        print("SKIP: the PostgreSQL server is not installed: Debian package postgresql")
        return
    os.chmod(folder, 0o755)  # the server's user reaches its folder inside
    pg = Postgres(folder)
    try:
        os.mkdir(os.path.join(folder, "station"))
        env = dict(environment(os.path.join(folder, "station")), KORDEL_RECORDS=pg.url)
        run_auto(calib_cli, veldrv_sim, env, seed=5)
        check(pg_steps(pg) == {1: FULL_EVENT}, str(pg_steps(pg)))

        # The server stopped once the run's begin is in it: the run goes on and keeps the rest.
        subprocess.run([veldrv_sim, "detune", f"{CARD_BASE:04X}", "--seed", "6"], env=env, check=True,
                       capture_output=True)
        with Dmm(veldrv_sim, env, seed=6) as dmm:
            known = history_events(env)
            run = subprocess.Popen([calib_cli, "auto", f"{CARD_BASE:04X}", "--meter", dmm.resource, "--range",
                                    "+/-10V", "--nplc", "1", "--scanner"], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
            wait_for_new_event(env, known)
            deadline = time.monotonic() + 30
            while 2 not in pg_steps(pg) and time.monotonic() < deadline:
                time.sleep(0.05)
            check(pg_steps(pg).get(2) == ["begin"], "the begin row is in the store before the run goes on")
            pg.stop()
            stdout, stderr = run.communicate(timeout=300)
        check(run.returncode == 0, f"calib-cli auto exited {run.returncode}: {stderr}")
        kept_line(stderr, "127.0.0.1")
        check(stdout.strip() != "", "the run reported its result")
        pg.start()
        uploaded_by_later_command(calib_cli, env)
        check(pg_steps(pg) == {1: FULL_EVENT, 2: FULL_EVENT}, "completed, nothing twice: " + str(pg_steps(pg)))
        concurrent_upload(calib_cli, veldrv_sim, env, pg, folder)
    finally:
        try:
            pg.stop()
        except subprocess.CalledProcessError:
            pass


def main():
    calib_cli, veldrv_sim = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        sqlite_cases(calib_cli, veldrv_sim, tempfile.mkdtemp(dir=folder))
        postgresql_cases(calib_cli, veldrv_sim, tempfile.mkdtemp(dir=folder))
    print("records_e2e: ok")


if __name__ == "__main__":
    main()
