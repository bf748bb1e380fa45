#!/usr/bin/env python3
"""The layer check's build-graph rules find what they are for: each case is a
sound graph with one fault put in, and the check must name it."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import check_layers  # noqa: E402

SOUND = {
    "varn_core": [],
    "varn_files": ["varn_core"],
    "varn_db": ["varn_files"],
    "varn_terminal": ["varn_core", "/usr/lib/libncursesw.so"],
    "varn_keyboard": ["varn_core"],
    "varn_platform": ["varn_terminal", "varn_keyboard", "varn_db"],
    "varn_widgets": ["varn_keyboard", "varn_db"],
    "varn_suite": ["varn_db"],
    "varn_prog_screen_layout": ["varn_platform", "varn_widgets", "varn_suite"],
    "varn_prog_mouse": ["varn_platform"],
    "varn_prog_passwords": ["varn_prog_screen_layout"],
    "varn_prog_error_handling": ["varn_prog_screen_layout"],
    "varn_prog_help": ["varn_prog_screen_layout"],
    "varn_prog_main_menu": ["varn_prog_passwords", "varn_prog_mouse", "varn_prog_error_handling", "varn_prog_help"],
    "varnpas": ["varn_prog_main_menu"],
    "varn_check": ["varn_suite"],
    "varnpas-check": ["varn_check"],
    "test_check": ["varn_check", "GTest::gtest"],
    "varn_user_tool": ["varn_suite"],
    "varnpas-user": ["varn_user_tool"],
    "varnpas-demo-suite": ["varn_suite"],
}

CASES = [
    # (what, target, library added to its links, text the fault holds)
    ("the suite links the widgets", "varn_suite", "varn_platform", "varn_suite is below the suite's rules, but links varn_platform"),
    ("a library below the suite links curses", "varn_db", "/usr/lib/libncursesw.so", "varn_db is below the suite's rules, but links /usr/lib/libncursesw.so"),
    ("the checker links the main menu", "varn_check", "varn_prog_main_menu", "varnpas-check has no terminal, but varn_check links varn_prog_main_menu"),
    ("the checker's tests link the terminal", "test_check", "varn_terminal", "test_check has no terminal, but test_check links varn_terminal"),
    ("the demo-suite maker links the main menu", "varnpas-demo-suite", "varn_prog_main_menu", "varnpas-demo-suite has no terminal, but varnpas-demo-suite links varn_prog_main_menu"),
    ("the widgets link the platform", "varn_widgets", "varn_platform", "varn_widgets needs no Platform, but varn_widgets links varn_platform"),
    ("the widgets reach the platform through another", "varn_keyboard", "varn_platform", "varn_widgets needs no Platform, but varn_keyboard links varn_platform"),
    ("the error handling links the mouse adapter", "varn_prog_error_handling", "varn_prog_mouse", "varn_prog_error_handling links varn_prog_mouse, which only varn_prog_main_menu wires in"),
    ("the screens reach the password screens", "varn_prog_screen_layout", "varn_prog_passwords", "varn_prog_screen_layout links varn_prog_passwords, which only varn_prog_main_menu wires in"),
    ("the password screens link the help", "varn_prog_passwords", "varn_prog_help", "varn_prog_passwords links varn_prog_help, which only varn_prog_main_menu wires in"),
    ("the user tool links the keyboard", "varn_user_tool", "varn_keyboard", "varnpas-user has no terminal, but varn_user_tool links varn_keyboard"),
]


def main():
    failed = 0
    sound = check_layers.graph_faults(SOUND)
    if sound:
        print(f"the sound graph has faults: {sound}")
        failed += 1
    for what, target, added, expected in CASES:
        graph = {t: list(links) for t, links in SOUND.items()}
        graph[target].append(added)
        faults = check_layers.graph_faults(graph)
        if expected not in faults:
            print(f"{what}: expected {expected!r} among {faults}")
            failed += 1
    missing = dict(SOUND)
    del missing["varnpas-check"]
    if "the build graph has no target varnpas-check" not in check_layers.graph_faults(missing):
        print("a graph without the checker passes")
        failed += 1
    missing = dict(SOUND)
    del missing["varn_widgets"]
    if "the build graph has no target varn_widgets" not in check_layers.graph_faults(missing):
        print("a graph without the widgets passes")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
