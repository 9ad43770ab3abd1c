#!/usr/bin/env python3
"""Checks that the folders follow the architecture: no include cycle between folders, and the
core (core/) never reaches into the shell (shell/) or the programs. An include names a file
from core/, shell/ or the project's root, in that order, as the build's include paths do.

Usage: python3 scripts/check-layout.py      (exit status 1 with the cycles found)
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOTS = ["core", "shell", ""]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    out = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h", "*.inc"], cwd=ROOT,
                                  text=True)
    return [f for f in out.split() if os.path.exists(os.path.join(ROOT, f))]


def resolve(name, including):
    here = os.path.dirname(including)
    for base in [here] + ROOTS:
        path = os.path.normpath(os.path.join(base, name))
        if os.path.exists(os.path.join(ROOT, path)):
            return path
    return None


def folder_graph(files):
    edges = {}
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8") as text:
            for name in INCLUDE.findall(text.read()):
                target = resolve(name, f)
                if target is None:
                    continue
                a, b = os.path.dirname(f), os.path.dirname(target)
                if a != b:
                    edges.setdefault(a, {}).setdefault(b, []).append((f, target))
    return edges


def cycles(edges):
    """Strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on, groups, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(set(edges) | {w for e in edges.values() for w in e}):
        if v not in index:
            visit(v)
    return groups


def main():
    files = sources()
    edges = folder_graph(files)
    problems = 0
    for group in cycles(edges):
        problems += 1
        print("include cycle between folders: " + " <-> ".join(group))
        for a in group:
            for b in group:
                for f, t in edges.get(a, {}).get(b, [])[:2]:
                    print("    %s includes %s" % (f, t))
    for a, targets in sorted(edges.items()):
        if not a.startswith("core"):
            continue
        for b, uses in sorted(targets.items()):
            if not b.startswith("core"):
                problems += 1
                print("the core reaches outside it: %s includes %s" % uses[0])
    if problems:
        return 1
    print("layout: %d files, %d folders, no include cycle, the core stands alone"
          % (len(files), len(set(os.path.dirname(f) for f in files))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
