#!/usr/bin/env python3
"""scripts/check-sources on small checkouts: what it accepts and what it reports."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-sources")

ROOT_LIST = "project(t)\nadd_subdirectory(lib)\n"

# (case, files of the checkout, what the check must report; nothing = it passes)
CASES = [
    ("every file listed in its folder",
     {"lib/CMakeLists.txt": "add_library(lib\n    a.cpp\n    b.c)\n", "lib/a.cpp": "", "lib/b.c": ""},
     []),
    ("a file listed by a folder above it, relative to that folder",
     {"lib/CMakeLists.txt": "add_executable(t tests/deep/t.cpp)\n", "lib/tests/deep/t.cpp": ""},
     []),
    ("a quoted name under the folder's variable",
     {"lib/CMakeLists.txt": 'add_library(lib "${CMAKE_CURRENT_SOURCE_DIR}/a.cpp")\n',
      "lib/a.cpp": ""},
     []),
    ("a .cpp file in no list",
     {"lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "", "lib/new.cpp": ""},
     ["lib/new.cpp is in no source list (name it in lib/CMakeLists.txt)"]),
    ("a .c file in no list",
     {"lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "", "lib/helper.c": ""},
     ["lib/helper.c is in no source list (name it in lib/CMakeLists.txt)"]),
    ("a name that only a comment carries",
     {"lib/CMakeLists.txt": "# old.cpp moved away\nadd_library(lib a.cpp)\n", "lib/a.cpp": "",
      "lib/old.cpp": ""},
     ["lib/old.cpp is in no source list (name it in lib/CMakeLists.txt)"]),
    ("the same name in another folder does not count",
     {"lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "", "lib/tests/a.cpp": ""},
     ["lib/tests/a.cpp is in no source list (name it in lib/CMakeLists.txt)"]),
    ("a glob names no file",
     {"lib/CMakeLists.txt": 'file(GLOB s "*.cpp")\nadd_library(lib ${s})\n', "lib/a.cpp": ""},
     ["lib/a.cpp is in no source list (name it in lib/CMakeLists.txt)"]),
    ("a build folder nobody adds",
     {"lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "",
      "lib/fuzz/CMakeLists.txt": "add_executable(f f.cpp)\n", "lib/fuzz/f.cpp": ""},
     ["lib/fuzz/CMakeLists.txt is added by no add_subdirectory() above it"]),
    ("a build folder added from the root by its path",
     {"CMakeLists.txt": ROOT_LIST + "add_subdirectory(lib/fuzz)\n",
      "lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "",
      "lib/fuzz/CMakeLists.txt": "add_executable(f f.cpp)\n", "lib/fuzz/f.cpp": ""},
     []),
    ("ignored files are not the checkout's",
     {".gitignore": "/build/\n", "lib/CMakeLists.txt": "add_library(lib a.cpp)\n", "lib/a.cpp": "",
      "build/CMakeFiles/probe.cpp": ""},
     []),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        files = dict(files)
        files.setdefault("CMakeLists.txt", ROOT_LIST)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", root], check=True)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, [line.removeprefix("check-sources: ")
                                 for line in done.stderr.splitlines()]


class CheckSourcesTest(unittest.TestCase):
    def test_cases(self):
        for case, files, expected in CASES:
            with self.subTest(case):
                status, reported = run_check(files)
                self.assertEqual(reported, expected)
                self.assertEqual(status, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
