#!/usr/bin/env python3
"""The build graph and the includes agree, and files go through their seam.

Reads the libraries of the top CMakeLists.txt (varn_component: a name, the
source folders it is built from, the libraries it depends on) and every
#include "..." of src/. An include that reaches a folder of another library
must reach one that the including library depends on, directly or through
its dependencies; and no library may depend on itself through others.
The widgets (src/widgets) need no Platform: none of their files includes
platform/platform.h, and their library does not depend on the one that
holds it; they take the screen, the keyboard and what else they use.

With --graph, the build graph that CMake wrote (build/link_graph.txt: each
target and the libraries it links) is held to three rules more:
- no library below the suite's rules (varn_suite and every library it links,
  directly or not) links a library of the terminal, the keyboard, the tone,
  the widgets, curses or the interactive program;
- the checker and the tools (varnpas-check, varnpas-user,
  varnpas-demo-suite, and every target that links the checker's or a tool's
  library: their tests, their benchmarks) link nothing of these, directly or
  not;
- the widgets' library (varn_widgets) links the platform's (varn_platform)
  neither directly nor through another;
- the subsystems that the main menu wires in (the password screens and the
  mouse adapter, which the subsystem table stands for, the context help,
  handed to the password browser as its F1 key, and the error procedures,
  made the platform's error policy) are linked, of the program's libraries,
  by the main menu alone: the others reach them through what the wiring
  gave them (the error handling needs no mouse library).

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

  check_layers.py SOURCE_DIR [--graph FILE]   fails (status 1) on a wrong-way
                                              include, a widget that reaches
                                              Platform, a raw file call or a
                                              fault of the build graph
  check_layers.py SOURCE_DIR --list           lists folder -> folder includes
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


# The tools with no terminal, and the libraries whose users are tools too.
TOOLS = ("varnpas-check", "varnpas-user", "varnpas-demo-suite")
TOOL_LIBRARIES = ("varn_check", "varn_user_tool")
# What no library of those may link: the terminal, its input and output,
# the widgets, and the interactive program.
UI_LIBRARIES = ("varn_terminal", "varn_keyboard", "varn_tone", "varn_platform", "varn_widgets", "varn_session")


# The widgets, and the library that holds Platform, which they do without.
WIDGETS_LIBRARY, PLATFORM_LIBRARY = "varn_widgets", "varn_platform"
WIDGETS_FOLDER, PLATFORM_HEADER = "widgets", "platform/platform.h"


# The subsystems the main menu wires in, and the one library that does.
WIRED_SUBSYSTEMS = ("varn_prog_passwords", "varn_prog_mouse", "varn_prog_help", "varn_prog_error_handling")
WIRING_LIBRARY = "varn_prog_main_menu"


def is_interactive(library):
    name = library.rsplit("/", 1)[-1]
    return library in UI_LIBRARIES or library.startswith("varn_prog_") or "curses" in name


def link_graph(text):
    """{target: [libraries it links]} from link_graph.txt."""
    graph = {}
    for line in text.splitlines():
        parts = line.split("\t")
        if len(parts) == 3:
            graph[parts[0]] = [lib for lib in parts[2].split(";") if lib]
    return graph


def graph_faults(graph):
    """The faults of the build graph against the two rules of --graph."""
    required = ("varn_suite", WIDGETS_LIBRARY) + TOOLS
    faults = [f"the build graph has no target {t}" for t in required if t not in graph]
    below_suite = {"varn_suite"} | reachable(graph, "varn_suite") if "varn_suite" in graph else set()
    for library in sorted(below_suite):
        for linked in graph.get(library, ()):
            if is_interactive(linked):
                faults.append(f"{library} is below the suite's rules, but links {linked}")
    tools = set(TOOLS) | {t for t, links in graph.items() if any(l in TOOL_LIBRARIES for l in links)}
    for tool in sorted(tools & graph.keys()):
        # Where the tool's links first reach something interactive.
        for via in sorted({tool} | reachable(graph, tool)):
            if is_interactive(via):
                continue
            for linked in graph.get(via, ()):
                if is_interactive(linked):
                    faults.append(f"{tool} has no terminal, but {via} links {linked}")
    if WIDGETS_LIBRARY in graph:
        for via in sorted({WIDGETS_LIBRARY} | reachable(graph, WIDGETS_LIBRARY)):
            if PLATFORM_LIBRARY in graph.get(via, ()):
                faults.append(f"{WIDGETS_LIBRARY} needs no Platform, but {via} links {PLATFORM_LIBRARY}")
    for library in sorted(graph):
        if not library.startswith("varn_prog_") or library == WIRING_LIBRARY:
            continue
        for subsystem in WIRED_SUBSYSTEMS:
            if subsystem != library and subsystem in reachable(graph, library):
                faults.append(f"{library} links {subsystem}, which only {WIRING_LIBRARY} wires in")
    return faults


def widget_faults(src, libraries):
    """Where the widgets' sources or their library's DEPS reach Platform."""
    owner = {d: name for name, (dirs, _) in libraries.items() for d in dirs}
    graph = {name: deps for name, (_, deps) in libraries.items()}
    faults = []
    widgets = owner.get(WIDGETS_FOLDER)
    holder = owner.get(PLATFORM_HEADER.rsplit("/", 1)[0])
    if widgets and holder and (widgets == holder or holder in reachable(graph, widgets)):
        faults.append(f"{widgets} depends on {holder}, which holds Platform: widgets need no Platform")
    for path, folder, _, header in includes(src):
        if (folder == WIDGETS_FOLDER or folder.startswith(WIDGETS_FOLDER + "/")) and header == PLATFORM_HEADER:
            faults.append(f"{path} includes {header}: widgets need no Platform")
    return faults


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
    if "--graph" in sys.argv[2:]:
        graph_file = pathlib.Path(sys.argv[sys.argv.index("--graph") + 1])
        faults.extend(graph_faults(link_graph(graph_file.read_text())))
    for path, folder, target, header in includes(root / "src"):
        here, there = owner.get(folder), owner.get(target)
        if here is None or there is None or here == there:
            continue
        if there not in reachable(graph, here):
            faults.append(f"{path} includes {header}, but {here} does not depend on {there}")
    faults.extend(widget_faults(root / "src", libraries))
    for call in raw_file_calls(root / "src"):
        faults.append(f"{call}: a raw file call outside the file seam (src/platform/files)")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
