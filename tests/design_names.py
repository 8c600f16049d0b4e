#!/usr/bin/env python3
"""Checks that every file and every code name DESIGN.md gives in backticks is in the tree.

What counts as a name (the convention DESIGN.md's own opening states):
- a path: a span with a "/" or one that ends in a file ending of the tree (".h", ".cpp",
  ".sh", ...) is a file or folder named from the root (`engine/lineio.h`, `bench/`); a "*"
  in it is a wildcard that must match at least one file (`mainwindow/dtamirvano_*.cpp`);
- a code name: a C++ identifier, optionally qualified with "::" and followed by "()"
  (`win::replaceFileWith`, `DBSERVER::keepCount`, `OWNER()`, `kBlockBytes`); each of its
  parts must occur as a whole word in the sources, scripts or build files;
- anything else is quoted text, not checked: a span with a blank, "=", a quote or a "<...>"
  placeholder, one that begins with "/" or "-", or with "." and holds no "/" (commands,
  options, keys, system paths, file endings, messages).
Markdown files are not searched, so a name that lives only in the documents fails. A line of
DESIGN.md longer than 1,500 characters fails too: the document is read as a map of short items.
Usage: design_names.py <source root>
"""
import glob
import os
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".cmake", ".txt", ".sh", ".py", ".supp",
                  ".json", ".conf", ".qrc", ".in")
PATH_ENDINGS = SOURCE_ENDINGS + (".md", ".mcf", ".ini", ".dbf", ".csv", ".sdf")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(\(\))?")
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
MAX_LINE = 1500


def is_build_dir(path, files):
    return "CMakeCache.txt" in files


def source_words(root):
    words = set()
    for path, dirs, files in os.walk(root):
        if is_build_dir(path, files):
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if d == ".ci" or not (d.startswith(".") or d.startswith("build"))]
        for name in files:
            # The documents, and this check with its examples, prove no name.
            if name.endswith(".md") or os.path.join(path, name) == os.path.abspath(__file__):
                continue
            if not (name.endswith(SOURCE_ENDINGS) or name == "run"):
                continue
            try:
                with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                    words.update(WORD.findall(f.read()))
            except OSError:
                pass
    return words


def kind(span):
    if not span or any(c in span for c in " =\"'<>") or span[0] in "/-":
        return None
    if "/" in span:
        return "path"
    if span[0] == ".":
        return None
    if span.endswith(PATH_ENDINGS):
        return "path"
    if IDENTIFIER.fullmatch(span):
        return "name"
    return None


def path_exists(root, span):
    if "*" in span:
        return bool(glob.glob(os.path.join(root, span)))
    return os.path.exists(os.path.join(root, span))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    with open(os.path.join(root, "DESIGN.md"), encoding="utf-8") as f:
        text = f.read()
    # Code spans of one line; fenced blocks hold no names.
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    words = source_words(root)
    missing = []
    checked = {"path": 0, "name": 0}
    seen = set()
    for number, line in enumerate(text.split("\n"), 1):
        if len(line) > MAX_LINE:
            missing.append(f"DESIGN.md:{number}: a line of {len(line)} characters (at most {MAX_LINE})")
        for span in re.findall(r"`([^`]+)`", line):
            k = kind(span)
            if k is None or span in seen:
                continue
            seen.add(span)
            checked[k] += 1
            if k == "path" and not path_exists(root, span):
                missing.append(f"DESIGN.md:{number}: file not in the tree: {span}")
            elif k == "name":
                parts = span.removesuffix("()").split("::")
                absent = [p for p in parts if p not in words]
                if absent:
                    missing.append(f"DESIGN.md:{number}: name not in the sources: {span} ({', '.join(absent)})")
    for line in missing:
        print(line)
    print(f"DESIGN.md: {checked['path']} files and {checked['name']} code names checked, "
          f"{len(missing)} faults")
    if checked["path"] == 0 or checked["name"] == 0:
        print("DESIGN.md names no file or no code name: the convention was not followed")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
