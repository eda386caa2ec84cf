#!/usr/bin/env python3
"""Which ctest entries of a build folder can be left out because nothing they use changed since
they last passed there.

  test-cache.py select BUILD_DIR [CTEST_FILTER...]   prints the exclusion regex for ctest -E, or
                                                     the word ALL when every entry is unchanged
  test-cache.py record BUILD_DIR CTEST_STATUS         notes the entries of that run that passed

An entry's fingerprint is its command, environment and working folder; the content of every file
or folder that they name (the test program, its launcher, its script); and what every entry may
use besides: the build's own programs and data that are not test programs (the recorder, the
fixture windows, the language data, the extension), every file of the clone that is not C++
source (scripts, test data, CMake files, suppressions), and the installed Debian packages. A
C++ change reaches an entry through the programs it builds, and builds are reproducible: a file
that is only touched, or changed in a comment, links the same programs and reruns nothing.

A fresh build folder has no record, so it runs everything; so does TOREBINA_TEST_ALL=1.
"""

import hashlib
import json
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
RECORD = "Testing/torebina-passed.json"
PENDING = "Testing/torebina-pending.json"
# The build's programs that are tests themselves; each counts only for its own entries.
TEST_PROGRAM = re.compile(r".*_tests?$")
# Not read by any test: the build's own records, the package staging, the benchmarks.
SKIPPED_DIRS = {"CMakeFiles", "Testing", "_CPack_Packages", ".cmake", "bench"}

_hashes = {}


def file_hash(path):
    path = Path(path)
    key = str(path)
    if key not in _hashes:
        digest = hashlib.sha1()
        if path.is_dir():
            for child in sorted(path.rglob("*")):
                if child.is_file():
                    digest.update(str(child.relative_to(path)).encode())
                    digest.update(file_hash(child).encode())
        else:
            with open(path, "rb") as f:
                digest.update(hashlib.file_digest(f, "sha1").digest())
        _hashes[key] = digest.hexdigest()
    return _hashes[key]


def build_outputs(build):
    """The build's programs that are not tests, and its data folders."""
    found = []
    for dirpath, dirnames, filenames in os.walk(build):
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIPPED_DIRS and not d.endswith("_autogen"))
        for name in sorted(filenames):
            path = Path(dirpath, name)
            if os.access(path, os.X_OK) and not TEST_PROGRAM.match(name):
                found.append(path)
    for folder in ("share", "gnome-extension", "data"):
        if (build / folder).is_dir():
            found.append(build / folder)
    return found


def shared_fingerprint(build):
    digest = hashlib.sha1()
    for path in build_outputs(build):
        digest.update(f"{path.relative_to(build)} {file_hash(path)}\n".encode())
    tracked = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode().split("\0")
    for name in sorted(tracked):
        path = ROOT / name
        if name and not name.endswith((".cpp", ".h")) and path.is_file():
            digest.update(f"{name} {file_hash(path)}\n".encode())
    packages = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\n"],
                              capture_output=True).stdout
    digest.update(packages)
    return digest.hexdigest()


def entries(build, ctest_filter):
    listing = subprocess.run(
        ["ctest", "--test-dir", str(build), "--show-only=json-v1", *ctest_filter],
        check=True, capture_output=True).stdout
    return json.loads(listing)["tests"]


def entry_fingerprint(test, build, shared):
    properties = {p["name"]: p["value"] for p in test.get("properties", [])
                  if p["name"] in ("ENVIRONMENT", "WORKING_DIRECTORY")}
    digest = hashlib.sha1(json.dumps([test.get("command"), properties, shared]).encode())
    words = list(test.get("command") or [])
    for variable in properties.get("ENVIRONMENT", []):
        words.append(variable.partition("=")[2])
    for word in words:
        path = Path(word)
        # The build folder itself (the package's entry) is what the shared part covers.
        if (path.is_absolute() and path.exists() and not str(path).startswith("/usr/") and
                not (path.is_dir() and build.is_relative_to(path.resolve()))):
            digest.update(f"{word} {file_hash(path)}\n".encode())
    return digest.hexdigest()


def ctest_escape(name):
    return re.sub(r"([\\^$.|?*+()\[\]{}])", r"\\\1", name)


def load(path):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError):
        return {}


def select(build, ctest_filter):
    tests = entries(build, ctest_filter)
    if os.environ.get("TOREBINA_TEST_ALL") == "1":
        passed = {}
    else:
        passed = load(build / RECORD)
    shared = shared_fingerprint(build)
    fingerprints = {t["name"]: entry_fingerprint(t, build, shared) for t in tests}
    unchanged = sorted(n for n, f in fingerprints.items() if passed.get(n) == f)
    (build / PENDING).parent.mkdir(parents=True, exist_ok=True)
    (build / PENDING).write_text(json.dumps(
        {n: f for n, f in fingerprints.items() if n not in unchanged}))
    if unchanged:
        print(f"{len(unchanged)} of {len(tests)} entries unchanged since they passed here, "
              f"left out (TOREBINA_TEST_ALL=1 runs them)", file=sys.stderr)
    if tests and len(unchanged) == len(tests):
        print("ALL")
    elif unchanged:
        print("^(" + "|".join(ctest_escape(n) for n in unchanged) + ")$")


def record(build, status):
    pending_path = build / PENDING
    ran = load(pending_path)
    failed_log = build / "Testing/Temporary/LastTestsFailed.log"
    failed = set()
    if status != 0:
        # Written by this run only if it is newer than the selection; otherwise nothing is known.
        if (not failed_log.exists() or not pending_path.exists() or
                failed_log.stat().st_mtime < pending_path.stat().st_mtime):
            failed = set(ran)
        else:
            failed = {line.partition(":")[2].strip()
                      for line in failed_log.read_text().splitlines()}
    passed = load(build / RECORD)
    for name, fingerprint in ran.items():
        if name in failed:
            passed.pop(name, None)
        else:
            passed[name] = fingerprint
    (build / RECORD).write_text(json.dumps(passed, indent=0, sort_keys=True))
    pending_path.unlink(missing_ok=True)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "select":
        select(Path(sys.argv[2]).resolve(), sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "record":
        record(Path(sys.argv[2]).resolve(), int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
