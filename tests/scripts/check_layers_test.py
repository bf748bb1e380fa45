#!/usr/bin/env python3
"""scripts/check_layers.py fails on a raw file call outside the file seam,
and on widgets that reach Platform.

  check_layers_test.py SOURCE_DIR

First a small tree of its own, one line per case, each a raw call that must
be named (file and line) or a use of the same names that must not be; then
the real tree with two raw calls planted in it, and the widgets made to
reach Platform (an include of its header, their library depending on the
one that holds it), which must fail naming each, while the tree as it is
passes.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

CMAKE = """
varn_component(varn_core DIRS platform/values)
varn_component(varn_files DIRS platform/files DEPS varn_core)
varn_component(varn_terminal DIRS platform/terminal DEPS varn_core)
varn_component(varn_db DIRS platform/db DEPS varn_files)
"""

# (file, line, the raw call reported there or None)
CASES = [
    ("platform/db/raw.cpp", "  ::pread(fd, b, n, 0);", "::pread"),
    ("platform/db/raw.cpp", "  if (::close(fd) != 0) return;", "::close"),
    ("platform/db/raw.cpp", "  fdatasync(fd);", "fdatasync"),
    ("platform/db/raw.cpp", "  int fd = ::open(path, O_RDONLY);", "::open"),
    ("platform/db/raw.cpp", "  (void)::rename(a, b);", "::rename"),
    ("platform/db/raw.cpp", "  ::unlink(name);", "::unlink"),
    ("platform/db/raw.cpp", "  fd = mkstemp(pattern);", "mkstemp"),
    ("platform/db/raw.cpp", "  std::ifstream in(file);", "std::ifstream"),
    ("platform/db/raw.cpp", "  std::filesystem::remove(p);", "std::filesystem::remove"),
    ("platform/db/raw.cpp", "  fs::rename(a, b);", "fs::rename"),
    ("platform/db/raw.cpp", "  std::remove(path.c_str());", "std::remove"),
    ("platform/db/raw.cpp", "  const ssize_t n = write(fd, bytes, size);", "write"),
    ("platform/db/raw.cpp", "  return read(fd, out, size);", "read"),
    ("platform/db/raw.cpp", "  close(fd);", "close"),
    # The program's own functions of these names, members, comments, text.
    ("platform/db/raw.cpp", "  table->read(buffer);", None),
    ("platform/db/raw.cpp", "  auto t = DbfTable::open(file, false);", None),
    ("platform/db/raw.cpp", "  int64_t read(int handle, char* buffer, int64_t count);", None),
    ("platform/db/raw.cpp", "  return open(file);", None),
    ("platform/db/raw.cpp", "  close();", None),
    ("platform/db/raw.cpp", "  auto end = std::remove(v.begin(), v.end(), 0);", None),
    ("platform/db/raw.cpp", "  // ::unlink(name) would leave the file open on a share", None),
    ("platform/db/raw.cpp", '  const char* text = "::open(";', None),
    ("platform/db/raw.cpp", "  /* fdatasync(fd); */", None),
    ("platform/db/raw.cpp", "  file_io::sync(fd, path);", None),
    ("platform/db/raw.cpp", "  constexpr off_t kLock = 2'100'000'101; ::fsync(fd);", "::fsync"),
    # No system header: a bare read or close is the program's own.
    ("platform/db/own.cpp", "  read(buffer, count, at);", None),
    ("platform/db/own.cpp", "  close(handle);", None),
    # The seam and the terminal make the calls themselves.
    ("platform/files/file_io.cpp", "  ::pwrite(fd, b, n, 0);", None),
    ("platform/terminal/tty.cpp", "  ::write(STDOUT_FILENO, b, n);", None),
]


def run(root):
    result = subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)
    return result.returncode, result.stderr


def own_tree(work):
    root = work / "own"
    (root / "src").mkdir(parents=True)
    (root / "CMakeLists.txt").write_text(CMAKE)
    files = {}
    for name, line, _ in CASES:
        files.setdefault(name, ["#include <unistd.h>"] if name != "platform/db/own.cpp" else ["#include <string>"])
        files[name].append(line)
    for name, lines in files.items():
        path = root / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("\n".join(lines) + "\n")
    expected = set()
    for name, line, call in CASES:
        if call is not None:
            expected.add(f"src/{name}:{files[name].index(line) + 1}: {call}")
    status, err = run(root)
    found = {line.split(": a raw file call")[0] for line in err.splitlines() if "a raw file call" in line}
    faults = []
    if status != 1:
        faults.append(f"own tree: status {status}, expected 1")
    for missed in sorted(expected - found):
        faults.append(f"own tree: not reported: {missed}")
    for wrong in sorted(found - expected):
        faults.append(f"own tree: reported wrongly: {wrong}")
    return faults


def planted_tree(work, source):
    root = work / "real"
    root.mkdir()
    shutil.copy(source / "CMakeLists.txt", root / "CMakeLists.txt")
    shutil.copytree(source / "src", root / "src")
    faults = []
    status, err = run(root)
    if status != 0:
        faults.append(f"the tree as it is fails: {err.strip()}")
    table = root / "src/platform/db/dbf_table.cpp"
    table.write_text(table.read_text() + "\nvoid leave_open(int fd) { ::close(fd); }\n")
    help_file = root / "src/help/context_help.cpp"
    help_file.write_text("#include <unistd.h>\n" + help_file.read_text() + "\nvoid flush(int fd) { fdatasync(fd); }\n")
    form = root / "src/widgets/form.cpp"
    form.write_text('#include "platform/platform.h"\n' + form.read_text())
    cmake = root / "CMakeLists.txt"
    cmake.write_text(cmake.read_text().replace("DIRS widgets DEPS", "DIRS widgets DEPS varn_platform", 1))
    status, err = run(root)
    if status != 1:
        faults.append(f"planted tree: status {status}, expected 1")
    for planted in ("src/platform/db/dbf_table.cpp", "src/help/context_help.cpp"):
        if planted not in err:
            faults.append(f"planted tree: the raw call in {planted} is not reported: {err.strip()}")
    for planted in ("src/widgets/form.cpp includes platform/platform.h: widgets need no Platform",
                    "varn_widgets depends on varn_platform, which holds Platform: widgets need no Platform"):
        if planted not in err:
            faults.append(f"planted tree: not reported: {planted}: {err.strip()}")
    return faults


def main():
    source = pathlib.Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        faults = own_tree(pathlib.Path(work)) + planted_tree(pathlib.Path(work), source)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

if __name__ == "__main__":
    sys.exit(main())
