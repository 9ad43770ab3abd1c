#!/usr/bin/env python3
"""Checks that every file, folder, function, type and test that docs/architecture.md names in
backticks exists in the repository, so that the map cannot drift from the code.

A name with a slash or a source suffix is a path (relative to the repository, core/, shell/ or
docs/); `A::B` and `Suite.Name` need each part; any other identifier must occur as a word in a
source file. Options, commands and expressions in backticks are passed over.

Usage: python3 scripts/check-docs.py [FILE.md...]   (exit status 1 with the missing names)
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASES = ["", "core", "shell", "docs", "tests"]
IDENT = re.compile(r"^~?[A-Za-z_][A-Za-z0-9_]*$")


def source_words():
    files = subprocess.check_output(
        ["git", "ls-files", "*.cpp", "*.h", "*.inc", "*.py", "*.sh", "CMakeLists.txt",
         "*.cmake", "*CMakeLists.txt", "CMakePresets.json"], cwd=ROOT, text=True).split()
    words = set()
    for f in files:
        path = os.path.join(ROOT, f)
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as text:
                words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text.read()))
    return words


def is_path(name):
    if re.search(r"\.\w+$", name):
        return bool(re.search(r"\.(cpp|h|inc|py|sh|md|txt|json|supp|svg|png|dat|asc|glb)$", name))
    return "/" in name


def path_exists(name, basenames):
    if "/" not in name:
        return "<" in name or name in basenames  # a file named on its own, or a pattern
    name = name.rstrip("/")
    name = re.sub(r"<[^>]*>", "*", name)  # `tests/golden/<name>.svg`: its folder
    if "*" in name:
        name = os.path.dirname(name)
    return any(os.path.exists(os.path.join(ROOT, base, name)) for base in BASES)


def missing_names(doc, words, basenames):
    with open(doc, encoding="utf-8") as text:
        body = text.read()
    body = re.sub(r"```.*?```", "", body, flags=re.S)  # command blocks
    missing = []
    for token in sorted(set(re.findall(r"`([^`\n]+)`", body))):
        name = re.sub(r"\(.*\)$", "", token.strip())  # `Draw(...)`, `Flush()`
        if name.startswith(("-", ".")):
            continue  # an option or an extension
        if re.match(r"^\w[\w/]*\.\w+$", name) and not is_path(name.split(" ")[0]):
            name = name.replace("/", ".")  # a parameterised test: `EveryKind/Suite.Name`
        elif is_path(name.split(" ")[0]):
            name = name.split(" ")[0]  # a script and its arguments
        if is_path(name):
            if not path_exists(name, basenames):
                missing.append(token)
            continue
        parts = [p for p in re.split(r"::|\.", name) if p]
        if not parts or not all(IDENT.match(p) for p in parts):
            continue  # an option, a command, a value
        if len(parts) == 1 and not re.search(r"[A-Z_]", name[1:]) and name.islower():
            continue  # a plain lower-case word (`linear`, `cancel`) may be prose
        if name.endswith("_"):  # a prefix: `IDD_`
            if not any(w.startswith(name) for w in words):
                missing.append(token)
            continue
        if any(p.lstrip("~") not in words for p in parts):
            missing.append(token)
    return missing


def main():
    docs = sys.argv[1:] or [os.path.join(ROOT, "docs", "architecture.md")]
    words = source_words()
    files = subprocess.check_output(["git", "ls-files"], cwd=ROOT, text=True).split()
    basenames = {os.path.basename(f) for f in files}
    bad = 0
    for doc in docs:
        for name in missing_names(doc, words, basenames):
            print(f"{os.path.relpath(doc, ROOT)}: `{name}` names nothing in the code")
            bad += 1
    if bad:
        return 1
    print(f"docs: every name in {', '.join(os.path.relpath(d, ROOT) for d in docs)} exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
