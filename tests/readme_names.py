#!/usr/bin/env python3
"""Checks that what README.md names exists, so that a user who follows it finds what it says.

- Files: every path README.md gives, in a code span or in an indented command line, that starts
  with one of the tree's top folders (`scripts/`, `examples/`, `bench/`, ...) is in the tree; a
  "<...>" placeholder or a "*" in it must match at least one file. Paths under the folders that
  the build and the example make (`build/`, `build-sanitize/`, `examples/out/`) are not looked
  for, nor is anything after "#" on a command line. A bare script name (`fuzz.sh`) must be the
  name of a script somewhere in the tree.
- Links and pictures: every relative link target is a file of the tree, and every "#anchor" is
  the anchor of one of README.md's headings (as GitHub makes them). A picture is a PNG file of
  at most 100 KB, so the repository carries no large screenshot.
- Environment variables: README.md writes each as `$NAME` (or `$NAME/...`) or `NAME=value`.
  Each must be read: by the program (its C++ sources outside tests/ hold "NAME", as getenv and
  the like take it) or by a script of the tree (`$NAME` or `${NAME` in a .sh file or .ci/run).
  Variables the libraries read for the program count as read where the sources call such a
  reader: the locale's (LANG, LC_ALL, LC_MESSAGES, LANGUAGE) through `QLocale::system()`, the
  temporary folder's (TMPDIR) through `temp_directory_path()` or `QDir::tempPath()`.
- The first screen: the two commands a new user needs, `bash examples/convert.sh` and
  `bash scripts/test.sh`, stand within README.md's first 30 lines.
Usage: readme_names.py <source root>
"""
import glob
import os
import re
import sys

TOP_FOLDERS = ("app", "bench", "cmake", "docs", "engine", "examples", "functions", "fuzz",
               "graphics", "mainwindow", "platform", "scripts", "tests", "ui", "widgets", ".ci")
MADE_BY_RUNS = ("build/", "build-sanitize/", "examples/out/")
# Variables a library reads, and the calls through which the program has it read them.
READ_BY_LIBRARIES = {
    "LANG": ("QLocale::system()",), "LC_ALL": ("QLocale::system()",),
    "LC_MESSAGES": ("QLocale::system()",), "LANGUAGE": ("QLocale::system()",),
    "TMPDIR": ("temp_directory_path()", "QDir::tempPath()"),
}
FIRST_SCREEN = 30
FIRST_COMMANDS = ("bash examples/convert.sh", "bash scripts/test.sh")
MAX_PICTURE = 100 * 1024
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c")
PATH_TOKEN = re.compile(r"[A-Za-z0-9_.<>*/\-]+")
ENV_FORMS = re.compile(r"^\$\{?([A-Z][A-Z0-9_]*)|^([A-Z][A-Z0-9_]*)=")


def tree_files(root):
    """Every file of the tree, build folders and hidden folders (but .ci) left out."""
    files = []
    for path, dirs, names in os.walk(root):
        if "CMakeCache.txt" in names:
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if d == ".ci" or not (d.startswith(".") or d.startswith("build"))]
        files.extend(os.path.join(path, n) for n in names)
    return files


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"[`*_\[\]()]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def named_paths(text):
    """(line number, path) for every tree path in code spans and indented command lines."""
    found = []
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        pieces = re.findall(r"`([^`]+)`", line)
        if line.startswith("    ") and line.strip():
            pieces.append(line.split("#", 1)[0])
        for piece in pieces:
            for token in PATH_TOKEN.findall(piece):
                token = token.rstrip(".")
                if "/" in token and token.split("/", 1)[0] in TOP_FOLDERS:
                    found.append((number, token))
                elif "/" not in token and token.endswith(".sh"):
                    found.append((number, token))
    return found


def path_exists(root, token, basenames):
    if "/" not in token:
        return token in basenames
    if token.startswith(MADE_BY_RUNS):
        return True
    pattern = re.sub(r"<[^>]*>", "*", token)
    if "*" in pattern:
        return bool(glob.glob(os.path.join(root, pattern)))
    return os.path.exists(os.path.join(root, token))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    text = read(os.path.join(root, "README.md"))
    if not text:
        print("README.md is missing or empty")
        return 1
    files = tree_files(root)
    basenames = {os.path.basename(f) for f in files}
    faults = []
    counts = {"files": 0, "links": 0, "pictures": 0, "variables": 0}

    # The first screen.
    first = "\n".join(text.split("\n")[:FIRST_SCREEN])
    for command in FIRST_COMMANDS:
        if command not in first:
            faults.append(f"README.md: `{command}` is not within the first {FIRST_SCREEN} lines")

    # Fenced blocks hold commands too; the checks read them as indented lines.
    text = re.sub(r"^```[^\n]*\n(.*?)^```", lambda m: "\n".join("    " + l for l in m.group(1).split("\n")),
                  text, flags=re.S | re.M)

    seen = set()
    for number, token in named_paths(text):
        if token in seen:
            continue
        seen.add(token)
        counts["files"] += 1
        if not path_exists(root, token, basenames):
            faults.append(f"README.md:{number}: file not in the tree: {token}")

    anchors = {slug(h) for h in re.findall(r"^#+\s+(.*)$", text, flags=re.M)}
    # A link's text may run over a line end.
    for link in re.finditer(r"(!?)\[[^\]]*\]\(([^)\s]+)\)", text):
        bang, target = link.groups()
        number = text.count("\n", 0, link.start()) + 1
        if re.match(r"^[a-z]+:", target):
            continue
        counts["pictures" if bang else "links"] += 1
        if target.startswith("#"):
            if target[1:] not in anchors:
                faults.append(f"README.md:{number}: no heading has the anchor {target}")
            continue
        path = os.path.join(root, target.split("#", 1)[0])
        if not os.path.isfile(path):
            faults.append(f"README.md:{number}: link to a file not in the tree: {target}")
        elif bang:
            with open(path, "rb") as f:
                head = f.read(8)
            if head != b"\x89PNG\r\n\x1a\n":
                faults.append(f"README.md:{number}: picture is not a PNG file: {target}")
            if os.path.getsize(path) > MAX_PICTURE:
                faults.append(f"README.md:{number}: picture of {os.path.getsize(path)} bytes "
                              f"(at most {MAX_PICTURE}): {target}")

    program = "\n".join(read(f) for f in files
                        if f.endswith(SOURCE_ENDINGS)
                        and not os.path.relpath(f, root).startswith("tests" + os.sep))
    scripts = "\n".join(read(f) for f in files
                        if f.endswith(".sh") or os.path.relpath(f, root) == os.path.join(".ci", "run"))
    variables = set()
    for number, line in enumerate(text.split("\n"), 1):
        for span in re.findall(r"`([^`]+)`", line):
            match = ENV_FORMS.match(span)
            if not match:
                continue
            name = match.group(1) or match.group(2)
            if name in variables:
                continue
            variables.add(name)
            counts["variables"] += 1
            by_program = f'"{name}"' in program or any(call in program for call in READ_BY_LIBRARIES.get(name, ()))
            by_script = re.search(r"\$\{?" + re.escape(name) + r"\b", scripts) is not None
            if not (by_program or by_script):
                faults.append(f"README.md:{number}: environment variable read by nothing: {name}")

    for fault in faults:
        print(fault)
    print(f"README.md: {counts['files']} files, {counts['links']} links, {counts['pictures']} pictures "
          f"and {counts['variables']} environment variables checked, {len(faults)} faults")
    if counts["files"] == 0 or counts["variables"] == 0:
        print("README.md names no file or no environment variable: the checks found nothing to check")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
