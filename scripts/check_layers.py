#!/usr/bin/env python3
"""The build graph and the includes agree, and files go through their seam.

Reads the libraries of the top CMakeLists.txt (varn_component: a name, the
source folders it is built from, the libraries it depends on) and every
#include "..." of src/. An include that reaches a folder of another library
must reach one that the including library depends on, directly or through
its dependencies; and no library may depend on itself through others.

Libraries with no terminal (the suite's rules, the user tool) reach no
library of the interactive program (varn_prog_*), no terminal and no
widgets (varn_terminal, varn_platform), through any of their DEPS.

Every file the program opens, reads, writes, syncs, renames or removes goes
through the file seam (src/platform/files: file_io, TempFile, LowFiles), so
that failures are reported alike and the fault plan reaches every call. A
raw file call anywhere else in src/ is a fault: a system call written
global (::open, ::pread, ::close ...), one of the calls only the system
offers called bare (pread, fdatasync, unlink, mkstemp ...), a bare open,
read, write or close in a file that includes the system's declarations of
them, the C library's file functions and file streams, and std::filesystem's
removals and renames. The terminal (src/platform/terminal, and the user
tool's password prompt) keeps its own reads and writes of the tty; the
locks are fcntl calls on descriptors the seam opened, which this rule
leaves alone.

  check_layers.py SOURCE_DIR          fails (status 1) on a wrong-way include
                                      or a raw file call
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


# The folders, and files, that may call the system for files themselves:
# the seam, and the terminal's reads and writes of the tty (the user tool
# reads its password from the terminal with echo off).
SEAM_FOLDERS = ("platform/files", "platform/terminal")
TERMINAL_FILES = ("user_tool/password_input.cpp",)

# Calls that only the system and the C library offer: raw wherever they
# appear, bare or global.
SYSTEM_ONLY_CALLS = {
    "openat", "openat2", "creat", "pread", "pread64", "preadv", "preadv2", "readv",
    "pwrite", "pwrite64", "pwritev", "pwritev2", "writev", "fsync", "fdatasync",
    "sync_file_range", "syncfs", "renameat", "renameat2", "unlink", "unlinkat", "linkat",
    "symlink", "symlinkat", "mkstemp", "mkostemp", "mkstemps", "tmpfile", "fopen", "fdopen",
    "freopen", "ftruncate", "copy_file_range", "sendfile",
}
# Names the program also gives to its own functions (DbfTable::open,
# LowFiles::read ...): raw when written global (::open), or bare in a file
# that includes the system's declarations with as many arguments as the
# system's call takes (its own calls of these names take others).
SHARED_NAMES = {"open": (2, 3), "read": (3,), "write": (3,), "close": (1,), "rename": (2,),
                "remove": (1,), "link": (2,), "truncate": (2,), "sync": (0,)}
SYSTEM_HEADERS = re.compile(r"^\s*#\s*include\s*<(unistd\.h|fcntl\.h|stdio\.h|cstdio)>", re.M)
# What may stand before a bare name that is called, not declared.
CALL_CONTEXT = {"return", "throw", "co_return", "else", "do", "case"}
FILE_STREAMS = re.compile(r"\bstd::(basic_)?(i|o)?fstream\b|\bstd::(basic_)?filebuf\b")
FILESYSTEM_CHANGES = re.compile(
    r"\b(?:std::filesystem|fs)::(remove|remove_all|rename|copy|copy_file|resize_file|"
    r"create_symlink|create_hard_link|create_directory_symlink)\s*\(")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")


def code_only(text):
    """text with comments, string and character literals blanked (lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c == "'" and i > 0 and text[i - 1].isdigit():
            out.append(c)  # a digit separator (2'100'000'101)
            i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(code, open_paren):
    """How many arguments the call whose '(' is at open_paren passes."""
    depth, commas, empty = 0, 0, True
    for ch in code[open_paren:]:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                break
        elif ch == "," and depth == 1:
            commas += 1
        elif not ch.isspace() and depth >= 1:
            empty = False
    return 0 if empty else commas + 1


def raw_calls(code, system_headers):
    """(offset, text) of each raw file call in code (comments and literals blanked)."""
    for m in FILE_STREAMS.finditer(code):
        yield m.start(), m.group(0)
    for m in FILESYSTEM_CHANGES.finditer(code):
        yield m.start(), m.group(0).rstrip("( ")
    for m in CALL.finditer(code):
        name, at = m.group(1), m.start(1)
        if name not in SYSTEM_ONLY_CALLS and name not in SHARED_NAMES:
            continue
        before = code[:at].rstrip()
        if before.endswith(".") or before.endswith("->"):
            continue  # a member's call
        if before.endswith("::"):
            qualifier = re.search(r"(\w*)\s*::$", before).group(1)
            if qualifier == "":
                yield at, "::" + name
            elif qualifier == "std" and name in ("remove", "rename", "fopen", "tmpfile", "freopen"):
                # std::remove of <algorithm> takes a range; of <cstdio>, a name.
                if name != "remove" or arguments(code, m.end() - 1) == 1:
                    yield at, "std::" + name
            continue
        if name in SYSTEM_ONLY_CALLS:
            yield at, name
            continue
        if not system_headers:
            continue
        word = re.search(r"([A-Za-z_]\w*)$", before)
        if word and word.group(1) not in CALL_CONTEXT:
            continue  # a declaration of the program's own function
        if before.endswith("~") or before.endswith("&") or before.endswith("*"):
            continue
        if arguments(code, m.end() - 1) in SHARED_NAMES[name]:
            yield at, name


def raw_file_calls(src):
    """'path:line: text' for each raw file call outside the seam folders."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.relative_to(src).as_posix()
        if any(folder == f or folder.startswith(f + "/") for f in SEAM_FOLDERS):
            continue
        if path.relative_to(src).as_posix() in TERMINAL_FILES:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        code = code_only(text)
        for at, call in raw_calls(code, SYSTEM_HEADERS.search(text) is not None):
            line = code.count("\n", 0, at) + 1
            yield f"{path.relative_to(src.parent).as_posix()}:{line}: {call}"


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
    for call in raw_file_calls(root / "src"):
        faults.append(f"{call}: a raw file call outside the file seam (src/platform/files)")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
