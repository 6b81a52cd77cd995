#!/usr/bin/env python3
"""Checks every #include under src/ and every host library's CMake links against the rooms table
of docs/architecture.md. Exits 1 naming each edge the table does not allow.

  check-includes.py [--root DIR] [--links FILE] [--as SRC_PATH FILE]

--links FILE  lines "library: linked;libraries" written by CMake (build/<preset>/rooms/links.txt)
--as P FILE   also checks FILE as if it were src/P (used by the tests to show a refusal)
"""
import argparse
import os
import re
import sys

MARKER = "<!-- include-rules"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(doc_path):
    """Room -> (library, set of rooms it may include)."""
    with open(doc_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith(MARKER))
    except StopIteration:
        sys.exit(f"{doc_path}: no rooms table (a line starting with '{MARKER}')")
    rows = []
    for line in lines[start + 1:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or cells[0] in ("Room", "") or set(cells[0]) <= set("-"):
            continue
        rows.append(cells)
    if not rows:
        sys.exit(f"{doc_path}: the rooms table has no rows")
    engine_rooms = [r[0] for r in rows if r[0] == "engine" or r[0].startswith("engine/")]
    table = {}
    for room, library, _, allowed in rows:
        may = set()
        for name in filter(None, (a.strip() for a in allowed.split(","))):
            may.update(engine_rooms if name == "engine/*" else [name])
        table[room] = (library, may)
    for room, (_, may) in table.items():
        unknown = may - table.keys()
        if unknown:
            sys.exit(f"{doc_path}: room '{room}' may include unknown rooms {sorted(unknown)}")
    return table


def room_of(rel, table):
    """The room of a path relative to src/, or None when it is in no room of the table."""
    parts = rel.replace(os.sep, "/").split("/")
    if len(parts) >= 3 and f"{parts[0]}/{parts[1]}" in table:
        return f"{parts[0]}/{parts[1]}"
    if parts[0] == "engine" and len(parts) >= 3:
        return None  # a wing folder the table does not know
    return parts[0] if parts[0] in table else None


def check_file(path, rel, src, table, problems):
    here = room_of(rel, table)
    if here is None:
        problems.append(f"src/{rel}: in no room of the table")
        return
    allowed = table[here][1] | {here}
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(2)
            candidates = [os.path.normpath(os.path.join(src, target))]
            if m.group(1) == '"':
                candidates.insert(0, os.path.normpath(os.path.join(src, os.path.dirname(rel), target)))
            for cand in candidates:
                if os.path.isfile(cand) and os.path.commonpath([cand, src]) == src:
                    there = room_of(os.path.relpath(cand, src), table)
                    if there is not None and there not in allowed:
                        problems.append(f"src/{rel}:{number}: {here} may not include {there} ({target})")
                    break


def library_rooms(table):
    rooms = {lib: {room} for room, (lib, _) in table.items()}
    rooms["host_engine"] = {r for r in table if r == "engine" or r.startswith("engine/")}
    return rooms


def check_links(links_path, table, problems):
    rooms = library_rooms(table)
    with open(links_path, encoding="utf-8") as f:
        for line in f:
            if ":" not in line:
                continue
            lib, linked = (s.strip() for s in line.split(":", 1))
            if lib not in rooms or lib == "host_engine":
                continue
            (here,) = rooms[lib]
            allowed = table[here][1] | {here}
            for dep in filter(None, linked.split(";")):
                for there in sorted(rooms.get(dep, ())):
                    if there not in allowed:
                        problems.append(f"CMake: {lib} ({here}) may not link {dep} ({there})")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--links")
    parser.add_argument("--as", dest="pretend", nargs=2, action="append", default=[], metavar=("SRC_PATH", "FILE"))
    args = parser.parse_args()
    src = os.path.join(os.path.abspath(args.root), "src")
    table = read_table(os.path.join(args.root, "docs", "architecture.md"))
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                path = os.path.join(folder, name)
                check_file(path, os.path.relpath(path, src), src, table, problems)
    for rel, path in args.pretend:
        check_file(path, rel, src, table, problems)
    if args.links:
        check_links(args.links, table, problems)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} edge(s) the rooms table of docs/architecture.md does not allow")
        return 1
    print("includes and links keep to the rooms table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
