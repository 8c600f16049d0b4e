#!/usr/bin/env python3
"""Runs the quick examples of README.md as a user copies them, and checks what they write.

The commands are read from README.md itself: the first indented block after the line that
begins with "Quick examples", every line of it that starts with `build/app/mirvano`. Each runs
as it stands, in a fresh folder that holds a copy of examples/ and the folder examples/out/
that examples/convert.sh makes, the program's path put for `build/app/mirvano`. Each output a
command names must have a check here, so a command changed in README.md without its check
fails, as does a check whose command is gone. The dBase outputs are read with dbfread, the CSV
outputs with Python's csv module.
Usage: readme_examples.py <source root> <program>
"""
import csv
import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PROGRAM = "build/app/mirvano"
SKIP = 77


def quick_examples(readme):
    """The batch commands of the indented block after the "Quick examples" line."""
    lines = readme.split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith("Quick examples")), None)
    if start is None:
        return None
    commands, seen_block = [], False
    for line in lines[start + 1:]:
        if line.startswith("    ") and line.strip():
            seen_block = True
            command = line.split("#", 1)[0].strip()
            if command.startswith(PROGRAM + " "):
                commands.append(command)
        elif seen_block and line.strip():
            break
    return commands


def dbf_records(path):
    import dbfread
    return [dict(r) for r in dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict")]


def csv_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


PEOPLE = [  # examples/people.csv as the batch reads it
    ("Jürgen Müller", "Köln", 1234.5, 12, datetime.date(1970, 2, 1), True),
    ("Zoë Ångström", "Malmö", 99.95, 3, datetime.date(1985, 11, 15), False),
    ("Renée Weiß", "Düsseldorf", -17.25, 0, datetime.date(2000, 2, 29), True),
    ("Ole Sørensen", "Århus", 0.1, 7, datetime.date(1999, 12, 31), False),
    ("Ana Muñoz", "Málaga", 45000.0, 125, datetime.date(1977, 7, 7), True),
]
FIELDS = ["NAME", "CITY", "AMOUNT", "QUANTITY", "BORN", "MEMBER"]


def people_table(path, order):
    records = dbf_records(path)
    got = [tuple(r[f] for f in FIELDS) for r in records]
    want = [PEOPLE[i] for i in order]
    assert got == want, f"{path}: {got}\n  expected {want}"


def check_people_dbf(path):
    people_table(path, range(len(PEOPLE)))


def check_sorted_dbf(path):
    # By BORN, the oldest first.
    people_table(path, sorted(range(len(PEOPLE)), key=lambda i: PEOPLE[i][4]))


def check_members_csv(path):
    rows = csv_rows(path)
    assert rows[0] == FIELDS, f"{path}: header line {rows[0]}"
    # The filter MEMBER .AND. AMOUNT > 50 leaves Jürgen and Ana, in the table's order.
    assert [r[0] for r in rows[1:]] == ["Jürgen Müller", "Ana Muñoz"], f"{path}: {rows}"
    assert rows[1] == ["Jürgen Müller", "Köln", "1234.50", "12", "01.02.1970", ".T."], f"{path}: {rows[1]}"


def check_stock_csv(path):
    rows = csv_rows(path)
    want = [["ITEM", "QTY", "PRICE", "SOLD"],
            ["Tea Pot", "2", "24.90", "04.03.2024"],
            ["Cup", "12", "3.50", "01.03.2024"],
            ["Saucer", "12", "2.75", "01.03.2024"],
            ["Sugar Bowl", "1", "12.00", "28.02.2024"]]
    assert rows == want, f"{path}: {rows}\n  expected {want}"


CHECKS = {
    "examples/out/people.dbf": check_people_dbf,
    "examples/out/members.csv": check_members_csv,
    "examples/out/stock.csv": check_stock_csv,
    "examples/out/by_birth.dbf": check_sorted_dbf,
}


def main():
    root, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.access(program, os.X_OK):
        print(f"the program is not built: {program}")
        return SKIP
    try:
        import dbfread  # noqa: F401
    except ImportError:
        print("python3-dbfread is not installed (scripts/setup.sh installs it)")
        return SKIP
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        commands = quick_examples(f.read())
    if not commands:
        print("README.md: no line begins with \"Quick examples\", or no batch command follows it")
        return 1
    faults = []
    outputs = [shlex.split(c)[2] for c in commands]
    for output in outputs:
        if output not in CHECKS:
            faults.append(f"README.md: the quick example writing {output} has no check here")
    for output in CHECKS:
        if output not in outputs:
            faults.append(f"no quick example of README.md writes {output}, which is checked here")
    work = tempfile.mkdtemp(prefix="readme-examples-")
    try:
        shutil.copytree(os.path.join(root, "examples"), os.path.join(work, "examples"),
                        ignore=shutil.ignore_patterns("out"))
        os.makedirs(os.path.join(work, "examples", "out"))
        os.makedirs(os.path.join(work, "home"))
        env = {k: v for k, v in os.environ.items() if k not in ("APPDATA", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")}
        env.update(HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
        for command, output in zip(commands, outputs):
            args = shlex.split(command)
            args[0] = program
            run = subprocess.run(args, cwd=work, env=env, capture_output=True, text=True, timeout=120)
            told = [l for l in run.stderr.split("\n") if l.startswith(("warning:", "error:"))]
            if run.returncode != 0 or told:
                faults.append(f"{command}: status {run.returncode}, said: {run.stderr.strip()!r}")
                continue
            check = CHECKS.get(output)
            if check:
                try:
                    check(os.path.join(work, output))
                    print(f"ok: {command}")
                except (AssertionError, OSError, ValueError) as e:
                    faults.append(f"{command}: {e}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for fault in faults:
        print(fault)
    print(f"README.md: {len(commands)} quick examples run, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
