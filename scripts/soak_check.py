#!/usr/bin/env python3
"""Checks autoplayed rounds (the CSV of `tumble --autoplay --csv`) against the score rules,
worked out here from each round's rings and multiplier and nothing of the game's code:

  score      = rings * multiplier * (rings + 1) / 2 (32-bit, truncating)
  total      = old total + score after an escape, old total - score after a catch, never < 0
  multiplier = 1 + the stored bonus of the round before; bonus = rings / 10 after an
               escape, 0 after a catch; the best level ("dengji") is the largest bonus of
               an escape
  story      = the story's step never goes down as the total goes up
  advert     = a round that struck the half-back says what its offer came to (granted,
               declined or failed), one that did not says none; the answers are counted

and that memory stays flat: the resident size of the last third of the rounds is not far
above that of the first third. Prints one line per finding; exits 1 if there was any.

usage: soak_check.py FILE.csv [FILE.csv ...]
"""
import csv
import sys


def int32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def round_score(n, m):
    # In the order the rules give: n * m, times (n + 1), halved toward zero, 32-bit.
    p = int32(int32(n * m) * (n + 1))
    return int(p / 2)


ADVERT_ANSWERS = ("granted", "declined", "failed")


def check(path, adverts):
    findings = []
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    total, bonus, best = 0, 0, 0
    steps = []  # (total, story step)
    for row in rows:
        where = f"{path}: round {row['round']}"
        n, m = int(row["rings"]), int(row["multiplier"])
        escaped = row["outcome"] == "escape"
        if m != bonus + 1:
            findings.append(f"{where}: multiplier {m}, the rules give {bonus + 1}")
        s = round_score(n, m)
        if int(row["score"]) != s:
            findings.append(f"{where}: score {row['score']}, the rules give {s}")
        total = max(0, total + s if escaped else total - s)
        bonus = n // 10 if escaped else 0
        if escaped:
            best = max(best, bonus)
        for key, want in (("total", total), ("this_time_beishu", bonus), ("dengji", best)):
            if int(row[key]) != want:
                findings.append(f"{where}: stored {key} is {row[key]}, the rules give {want}")
        # Go on from what was stored, so one fault is reported once.
        total, bonus, best = int(row["total"]), int(row["this_time_beishu"]), int(row["dengji"])
        answer = row["advert"]
        struck = row["half_back"] == "1"
        if (answer in ADVERT_ANSWERS) != struck or (not struck and answer != "none"):
            findings.append(f"{where}: half_back {row['half_back']} with the advert answer "
                            f"'{answer}'")
        adverts[answer] = adverts.get(answer, 0) + 1
        if int(row["story_step"]) >= 0:
            steps.append((total, int(row["story_step"]), row["round"]))
    steps.sort()
    for (t1, g1, r1), (t2, g2, r2) in zip(steps, steps[1:]):
        if t2 > t1 and g2 < g1:
            findings.append(f"{path}: the story stands at step {g2} for a total of {t2} "
                            f"(round {r2}) but at step {g1} for {t1} (round {r1})")
    rss = [int(r["rss_kb"]) for r in rows[1:]]  # the first round warms up
    if len(rss) >= 6:
        third = len(rss) // 3
        early, late = max(rss[:third]), max(rss[-third:])
        if late > early * 1.10 + 8192:
            findings.append(f"{path}: memory grows: {early} kB at most in the first third of "
                            f"the rounds, {late} kB in the last")
    return len(rows), findings


def main(paths):
    rounds, findings, adverts = 0, [], {}
    for p in paths:
        n, f = check(p, adverts)
        rounds += n
        findings += f
    for f in findings:
        print("finding:", f)
    print(f"checked {rounds} rounds in {len(paths)} files: {len(findings)} findings")
    offers = sum(adverts.get(a, 0) for a in ADVERT_ANSWERS)
    print(f"half-back offers: {offers}: " +
          ", ".join(f"{a} {adverts.get(a, 0)}" for a in ADVERT_ANSWERS))
    return 1 if findings else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
