#!/usr/bin/env python3
"""Plays a seeded monkey replay (scripts/monkey.py) headless on a fresh data folder, restarts the game on
that folder and checks what it left behind. scripts/soak and the monkey scenario test both run it.

    monkey_run.py --game BIN --content DIR --scene FILE --seconds S --seed N --work DIR
                  [--rss] [--min-bought N] [--min-places N]

Fails when either run exits non-zero or logs an error, when the restart's places differ from the
run's last ones or from the "Place_" keys in the store (or a key names a place the base lacks), with
--rss when resident memory at the end is more than 5 % above the figure after the first minute, and when
fewer than --min-bought units were bought or fewer than --min-places places end up filled (so a monkey
that never trades cannot pass by checking nothing). Writes monkey.jsonl, report.json, restart.json,
stderr.log and rss.log into the work folder.
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monkey  # noqa: E402

RSS_GROWTH_LIMIT = 5.0  # per cent


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def play(cmd, stderr_path, rss_path):
    """Runs the game, sampling its resident memory once a second; returns (status, wall seconds)."""
    started = time.monotonic()
    with open(stderr_path, "ab") as err, open(rss_path, "w") as rss:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err)
        while True:
            kb = rss_kb(proc.pid)
            if kb is not None:
                rss.write(f"{time.monotonic() - started:.1f} {kb}\n")
                rss.flush()
            try:
                status = proc.wait(timeout=1.0)
                break
            except subprocess.TimeoutExpired:
                pass
    return status, time.monotonic() - started


def load_report(path, problems):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        problems.append(f"no usable {os.path.basename(path)}: {e}")
        return {}


def stored_places(db):
    """The "Place_" keys in the store, as the game wrote them."""
    if not os.path.exists(db):
        return {}
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    try:
        return dict(con.execute("SELECT key, value FROM prefs WHERE key LIKE 'Place\\_%' ESCAPE '\\'"))
    finally:
        con.close()


def place_problems(places, keys):
    """Where the base's places and the stored keys disagree."""
    problems = []
    for i, unit in enumerate(places):
        stored = keys.get(f"Place_{i}")
        if unit != stored:
            problems.append(f"place {i} holds {unit} after the restart but Place_{i} is {stored}")
    suffixes = {k: k[len("Place_"):] for k in keys}
    extra = sorted(k for k, n in suffixes.items() if not n.isdigit() or int(n) >= len(places))
    if extra:
        problems.append(f"keys for places the base does not have: {', '.join(extra)}")
    return problems


def rss_growth(samples):
    """(reference kB, its time, last kB, last time, growth %): the figure after the first minute (a quarter
    of the way in for a short run) against the last one, or None without two samples."""
    if len(samples) < 2:
        return None
    end_at = samples[-1][0]
    ref_at = 60.0 if end_at >= 120 else end_at / 4
    ref_time, ref = next((at, kb) for at, kb in samples if at >= ref_at)
    last = samples[-1][1]
    return ref, ref_time, last, end_at, (last - ref) / ref * 100


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--content", required=True)
    ap.add_argument("--scene", required=True, help="the scene file, relative to --content")
    ap.add_argument("--seconds", type=float, required=True, help="game seconds to play")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--work", required=True)
    ap.add_argument("--now", default="2026-05-01 10:00:00")
    ap.add_argument("--rss", action="store_true", help="fail on resident memory growth")
    ap.add_argument("--min-bought", type=int, default=0)
    ap.add_argument("--min-places", type=int, default=0)
    a = ap.parse_args(argv)

    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    content = os.path.abspath(a.content)
    replay = os.path.join(work, "monkey.jsonl")
    with open(replay, "w") as out:
        monkey.Monkey(monkey.Scene(os.path.join(content, a.scene)), a.seconds, a.seed, out).play()
    with open(replay) as f:
        events = sum(1 for _ in f)
    print(f"monkey: {a.seconds / 3600:.2f} h of game time on {os.path.join(content, a.scene)}, "
          f"seed {a.seed}, {events} events", flush=True)

    game = [a.game, "--headless", "--content", content, "--scene", a.scene, "--data-dir", data, "--mute",
            "--seed", str(a.seed), "--now", a.now]
    stderr_log, rss_log = os.path.join(work, "stderr.log"), os.path.join(work, "rss.log")
    status, wall = play(game + ["--replay", replay, "--report", os.path.join(work, "report.json")],
                        stderr_log, rss_log)
    problems = []
    if status != 0:
        problems.append(f"the game exited with status {status}")
    keys_after_run = stored_places(os.path.join(data, "prefs.db"))
    # A restart on the same folder: it must bring back what the run left, as the store has it.
    restart_status, _ = play(game + ["--frames", "2", "--report", os.path.join(work, "restart.json")],
                             stderr_log, os.devnull)
    if restart_status != 0:
        problems.append(f"the restart exited with status {restart_status}")

    run = load_report(os.path.join(work, "report.json"), problems)
    restart = load_report(os.path.join(work, "restart.json"), problems)
    for name, r in (("the run", run), ("the restart", restart)):
        if r.get("errors"):
            problems.append(f"{name} logged {len(r['errors'])} error(s), first: {r['errors'][0]}")

    places = restart.get("places", [])
    keys = stored_places(os.path.join(data, "prefs.db"))
    problems += place_problems(places, keys)
    if keys != keys_after_run:
        problems.append(f"the restart changed the stored places from {keys_after_run} to {keys}")
    if run.get("places") is not None and run.get("places") != places:
        problems.append(f"the run ended with places {run.get('places')} but the restart shows {places}")

    sounds = run.get("sounds", {})
    bought, collected, stolen = (sounds.get(s, 0) for s in ("BuySound", "CollectSound", "StealSound"))
    filled = sum(p is not None for p in places)
    if bought < a.min_bought:
        problems.append(f"{bought} unit(s) bought, expected at least {a.min_bought}")
    if filled < a.min_places:
        problems.append(f"{filled} place(s) filled after the restart, expected at least {a.min_places}")

    samples = []
    with open(rss_log) as f:
        for line in f:
            at, kb = line.split()
            samples.append((float(at), int(kb)))
    growth = rss_growth(samples)
    if growth:
        ref, ref_at, last, end_at, pct = growth
        print(f"rss: {ref} kB at {ref_at:.0f} s, {last} kB at {end_at:.0f} s ({pct:+.1f} %)")
        if a.rss and pct > RSS_GROWTH_LIMIT:
            problems.append(f"resident memory grew {pct:.1f} % (over {RSS_GROWTH_LIMIT:g} %)")
    else:
        print("rss: the run was too short to sample")

    print(f"run: {run.get('frames', 0)} frames, {run.get('gameSeconds', 0) / 3600:.2f} h of game time in "
          f"{wall:.0f} s; coins {run.get('coins')}; {bought} bought, {collected} collections, {stolen} stolen; "
          f"places {places}; adverts {run.get('adverts')}; {len(run.get('warnings', []))} warning(s), "
          f"{len(run.get('errors', []))} error(s)")
    for w in run.get("warnings", [])[:5]:
        print(f"  warning: {w}")
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
