"""What the build links into the library file: its object files, read from
the link command that the build tree's ninja file holds for it."""
import pathlib
import shlex
import subprocess

LIBRARY_TARGET = "quorza_library"
LIBRARY_FILE = "libs/quorza_v111e.library"


def linked_objects(build_dir):
    build_dir = pathlib.Path(build_dir)
    commands = subprocess.run(["ninja", "-C", str(build_dir), "-t", "commands", LIBRARY_TARGET],
                              capture_output=True, text=True, check=True).stdout.splitlines()
    link = next((c for c in reversed(commands) if LIBRARY_FILE in c), None)
    if link is None:
        raise SystemExit(f"{build_dir}: no link command for {LIBRARY_FILE}")
    objects = [build_dir / word for word in shlex.split(link) if word.endswith(".o")]
    if not objects:
        raise SystemExit(f"{build_dir}: the link of {LIBRARY_FILE} names no object files")
    return objects


def library_file(build_dir):
    return pathlib.Path(build_dir) / LIBRARY_FILE
