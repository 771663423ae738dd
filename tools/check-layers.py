#!/usr/bin/env python3
"""Holds every #include of the programs' code to the layer map.

usage: check-layers.py SOURCE_DIR [LAYERS_FILE]

The map (cmake/layers.txt) lists each folder after the folders it uses, so
it has no cycle as long as every folder names only folders above its own
line. A folder's code may include its own headers, the platform's interface
headers (the ones at platform/ no folder owns) and the headers of the
folders its line names. A folder may name more than it includes: a folder
that calls the platform's interface names the folder implementing it, so
that it links it. Exits 1 naming each breach.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_map(path):
    uses, owners, order = {}, {}, []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        owned = re.match(r"^#\s*owns:\s*(\S+)\s+(\S+)\s*$", line)
        if owned:
            owners[owned.group(1)] = owned.group(2)
            continue
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, _, rest = line.partition(":")
        folder = folder.strip()
        uses[folder] = [name for name in rest.split() if "::" not in name]
        order.append((folder, number))
    return uses, owners, order


def owner_of(header, owners, folders):
    if header in owners:
        return owners[header]
    folder = os.path.dirname(header)
    return folder if folder in folders else None


def main():
    source = sys.argv[1]
    layers = sys.argv[2] if len(sys.argv) > 2 else os.path.join(source, "cmake", "layers.txt")
    uses, owners, order = read_map(layers)
    problems = []

    seen = set()
    for folder, number in order:
        for used in uses[folder]:
            if used not in uses:
                problems.append(f"{layers}:{number}: {folder} uses {used}, which has no line of its own")
            elif used not in seen:
                problems.append(f"{layers}:{number}: {folder} uses {used}, which is not below it")
        seen.add(folder)

    for folder in uses:
        directory = os.path.join(source, folder)
        if not os.path.isdir(directory):
            problems.append(f"{layers}: {folder} is not a folder")
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            for number, line in enumerate(open(os.path.join(source, path), encoding="utf-8", errors="replace"), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                if not os.path.exists(os.path.join(source, header)):
                    header = os.path.normpath(os.path.join(folder, header))
                    if not os.path.exists(os.path.join(source, header)):
                        continue
                target = owner_of(header, owners, uses)
                if target is None or target == folder:
                    continue
                if target == "platform":
                    continue
                if target not in uses[folder]:
                    problems.append(f"{path}:{number}: includes {header}, but {folder} does not use {target}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
