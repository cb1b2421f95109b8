#!/usr/bin/env python3
"""Balance report: turns autoplayed rounds (`tumble --autoplay --csv`) of three players
into plots and a table for docs/balance.md.

  tools/balance_report/balance_report.py --out docs/balance \\
      weak=/tmp/weak.csv average=/tmp/average.csv strong=/tmp/strong.csv \\
      [--story-table assets/scenes/0/60_story.json]

Writes rings.png (rings per round), score.png (each round's score, taken away after a
catch), total.png (the stored total and, when the story's score table is known, the story
step over the rounds), and prints the table in Markdown. The story's table is the total
at which each story step begins ("all_clip_step_tatal_score_list" in a scene file); with
it the report also says after how many rounds each player first reaches the first step,
half of the story and the whole.
"""
import argparse
import bisect
import csv
import json
import re
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

COLOURS = {"weak": "#c9772b", "average": "#4f8a3a", "strong": "#3a5f8a"}


def read_rounds(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    if not rows:
        sys.exit(f"{path}: no rounds")
    for key in ("round", "rings", "outcome", "score", "total", "skill"):
        if key not in rows[0]:
            sys.exit(f"{path}: no column \"{key}\": is this an autoplay CSV?")
    return rows


def story_table(path):
    """T[g], the total at which story step g begins, from a scene file (comments allowed)."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    found = []

    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                if k == "all_clip_step_tatal_score_list":
                    found.append(x)
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)

    walk(json.loads(text))
    if not found:
        sys.exit(f"{path}: no all_clip_step_tatal_score_list")
    return [int(x) for x in found[0]]


def step_of(total, table):
    # The step whose range holds the total; the last entry completes the story.
    return max(0, bisect.bisect_right(table, total) - 1)


def first_round_reaching(rows, total):
    for r in rows:
        if int(r["total"]) >= total:
            return int(r["round"])
    return None


def moving_mean(values, width):
    out, window = [], []
    for v in values:
        window.append(v)
        if len(window) > width:
            window.pop(0)
        out.append(sum(window) / len(window))
    return out


def plot_per_round(players, key, title, ylabel, path, signed=False):
    fig, axes = plt.subplots(1, len(players), figsize=(5 * len(players), 3.6), sharey=True)
    for ax, (name, rows) in zip(axes, players.items()):
        xs = [int(r["round"]) for r in rows]
        ys = [int(r[key]) * (-1 if signed and r["outcome"] != "escape" else 1) for r in rows]
        ax.scatter(xs, ys, s=3, color=COLOURS.get(name, "grey"), alpha=0.35)
        ax.plot(xs, moving_mean(ys, 50), color="black", linewidth=1, label="mean of 50")
        ax.set_title(f"{name} (skill {rows[0]['skill']})")
        ax.set_xlabel("round")
        ax.grid(alpha=0.3)
        if signed:
            ax.set_yscale("symlog", linthresh=100)
    axes[0].set_ylabel(ylabel)
    axes[0].legend(loc="upper left")
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def plot_total(players, table, path):
    panels = 2 if table else 1
    fig, axes = plt.subplots(1, panels, figsize=(7 * panels, 3.8), squeeze=False)
    for name, rows in players.items():
        xs = [int(r["round"]) for r in rows]
        totals = [int(r["total"]) for r in rows]
        axes[0][0].plot(xs, totals, color=COLOURS.get(name, "grey"), linewidth=1, label=name)
        if table:
            steps = [step_of(t, table) for t in totals]
            axes[0][1].plot(xs, steps, color=COLOURS.get(name, "grey"), linewidth=1, label=name)
    axes[0][0].set_title("stored total after each round")
    axes[0][0].set_yscale("symlog", linthresh=1000)
    axes[0][0].set_xlabel("round")
    axes[0][0].legend()
    axes[0][0].grid(alpha=0.3)
    if table:
        axes[0][1].set_title("story step the total pays for")
        axes[0][1].set_xlabel("round")
        axes[0][1].set_ylim(0, len(table))
        axes[0][1].grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


def table_rows(players, table):
    lines = [
        "| | " + " | ".join(players) + " |",
        "|---|" + "---|" * len(players),
    ]

    def row(label, f):
        lines.append(f"| {label} | " + " | ".join(f(rows) for rows in players.values()) + " |")

    row("skill", lambda rs: rs[0]["skill"])
    row("rounds", lambda rs: str(len(rs)))
    row("escapes", lambda rs: f"{sum(r['outcome'] == 'escape' for r in rs) / len(rs):.0%}")
    row("rings per round, mean (spread)",
        lambda rs: f"{statistics.mean(int(r['rings']) for r in rs):.1f} "
                   f"({statistics.pstdev(int(r['rings']) for r in rs):.1f})")
    row("rings per round, median", lambda rs: f"{statistics.median(int(r['rings']) for r in rs):.0f}")
    row("score per round, median",
        lambda rs: f"{statistics.median(int(r['score']) for r in rs):.0f}")
    row("half-back struck", lambda rs: f"{sum(r['half_back'] == '1' for r in rs) / len(rs):.0%}")
    row("highest total", lambda rs: str(max(int(r["total"]) for r in rs)))
    row("final total", lambda rs: rs[-1]["total"])
    if table:
        marks = {"first story step": table[1], "half of the story": table[len(table) // 2],
                 "the whole story": table[-1]}
        for label, total in marks.items():
            row(f"rounds to {label} (total {total})",
                lambda rs, t=total: str(first_round_reaching(rs, t) or "not reached"))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="folder for the PNGs")
    ap.add_argument("--story-table", help="a scene file with the story's score table")
    ap.add_argument("players", nargs="+", help="NAME=FILE.csv, one per player")
    args = ap.parse_args()
    players = {}
    for p in args.players:
        name, sep, path = p.partition("=")
        if not sep:
            sys.exit(f"\"{p}\": give players as NAME=FILE.csv")
        players[name] = read_rounds(path)
    table = story_table(args.story_table) if args.story_table else None
    plot_per_round(players, "rings", "rings knocked off per round", "rings", f"{args.out}/rings.png")
    plot_per_round(players, "score", "each round's score (taken away after a catch)", "score",
                   f"{args.out}/score.png", signed=True)
    plot_total(players, table, f"{args.out}/total.png")
    print(table_rows(players, table))


if __name__ == "__main__":
    main()
