#!/usr/bin/env python3
"""The build graph and the includes agree.

Reads the libraries of the top CMakeLists.txt (varn_component: a name, the
source folders it is built from, the libraries it depends on) and every
#include "..." of src/. An include that reaches a folder of another library
must reach one that the including library depends on, directly or through
its dependencies; and no library may depend on itself through others.

Libraries with no terminal (the suite's rules, the user tool) reach no
library of the interactive program (varn_prog_*), no terminal and no
widgets (varn_terminal, varn_platform), through any of their DEPS.

  check_layers.py SOURCE_DIR          fails (status 1) on a wrong-way include
  check_layers.py SOURCE_DIR --list   lists folder -> folder includes
"""
import pathlib
import re
import sys


def components(cmake_text):
    """{library: (folders, dependencies)} from the varn_component calls."""
    found = {}
    for call in re.finditer(r"varn_component\(([^)]*)\)", cmake_text):
        words = call.group(1).split()
        name, section = words[0], None
        dirs, deps = [], []
        for word in words[1:]:
            if word in ("DIRS", "DEPS", "EXCLUDE"):
                section = word
            elif section == "DIRS":
                dirs.append(word)
            elif section == "DEPS" and word.startswith("varn_"):
                deps.append(word)
        found[name] = (dirs, deps)
    return found


# Libraries that must build without a terminal, and what they may not reach.
NO_TERMINAL = ("varn_suite", "varn_user_tool")
INTERACTIVE = ("varn_terminal", "varn_platform")


def reachable(graph, start):
    seen, todo = set(), list(graph.get(start, ()))
    while todo:
        node = todo.pop()
        if node not in seen:
            seen.add(node)
            todo.extend(graph.get(node, ()))
    return seen


def includes(src):
    """(file, its folder, included header's folder) for each include of src/."""
    pattern = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.relative_to(src).as_posix()
        for header in pattern.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = header.rsplit("/", 1)[0] if "/" in header else folder
            yield path.relative_to(src.parent).as_posix(), folder, target, header


def main():
    root = pathlib.Path(sys.argv[1])
    libraries = components((root / "CMakeLists.txt").read_text())
    if "--list" in sys.argv[2:]:
        pairs = sorted({(f, t) for _, f, t, _ in includes(root / "src") if f != t})
        for folder, target in pairs:
            print(f"{folder} -> {target}")
        return 0

    owner = {d: name for name, (dirs, _) in libraries.items() for d in dirs}
    graph = {name: deps for name, (_, deps) in libraries.items()}
    faults = []
    for name in graph:
        if name in reachable(graph, name):
            faults.append(f"{name} depends on itself through its DEPS")
    for name in NO_TERMINAL:
        for dep in sorted(reachable(graph, name)):
            if dep.startswith("varn_prog_") or dep in INTERACTIVE:
                faults.append(f"{name} has no terminal, but depends on {dep}")
    for path, folder, target, header in includes(root / "src"):
        here, there = owner.get(folder), owner.get(target)
        if here is None or there is None or here == there:
            continue
        if there not in reachable(graph, here):
            faults.append(f"{path} includes {header}, but {here} does not depend on {there}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
