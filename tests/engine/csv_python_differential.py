"""CSV files as Python's csv module writes them, read by the program and by the csv module.

usage: csv_python_differential.py write DIR SEED FILES
       csv_python_differential.py check DIR

`write` makes DIR/fNNN.csv with csv.writer (";" or "," as separator, CR LF or LF as line end,
with or without a header line) of values that hold quotes, separators, CR, LF and CR LF at any
place, the first and the last included, in every column; DIR/fNNN.json holds what csv.reader
reads back and the settings. The program converts each file to DIR/fNNN.out.csv (";", every
value framed) and lists in DIR/warned.txt the files whose run warned that a lone quote was read
as a ditto mark though a frame would also give whole records (the limit the README names).
`check` reads every output with the csv module and compares it with the input's records: every
file must agree, or be one the run warned of. It prints each difference and exits 1 on any.
"""
import csv
import io
import json
import os
import random
import sys

LETTERS = "abcdefghXYZ"


def value(r, sep):
    if r.random() < 0.08:
        return ""
    pieces = [r.choice(LETTERS) for _ in range(r.randint(0, 4))]
    for _ in range(r.randint(0, 3)):
        extra = r.choice(['"', '"', sep, "\r", "\n", "\r\n", "\n", '""'])
        pieces.insert(r.randint(0, len(pieces)), extra)
    return "".join(pieces)


def write(folder, seed, files):
    os.makedirs(folder, exist_ok=True)
    for k in range(files):
        r = random.Random("%d-%d" % (seed, k))
        while True:
            sep = r.choice([";", ","])
            end = r.choice(["\r\n", "\n"])
            header = r.random() < 0.7
            columns = r.randint(1, 5)
            rows = [[value(r, sep) for _ in range(columns)] for _ in range(r.randint(1, 12))]
            # A record of one empty value is a line without data; the program reads none.
            rows = [row for row in rows if row != [""]] or [["a"] * columns]
            names = ["C%d" % (i + 1) for i in range(columns)]
            text = io.StringIO(newline="")
            writer = csv.writer(text, delimiter=sep, quotechar='"', lineterminator=end)
            if header:
                writer.writerow(names)
            writer.writerows(rows)
            read = list(csv.reader(io.StringIO(text.getvalue(), newline=""), delimiter=sep, quotechar='"'))
            if header:
                read = read[1:]
            # With LF as line end the writer leaves a CR unframed, which the reader then takes
            # for a line end of its own: such a file is not what was written, and is made anew.
            if read == rows:
                break
        name = os.path.join(folder, "f%03d" % k)
        with open(name + ".csv", "w", encoding="cp1252", newline="") as f:
            f.write(text.getvalue())
        with open(name + ".json", "w") as f:
            json.dump({"separator": sep, "header": header, "records": read}, f)


def check(folder):
    warned = set()
    if os.path.exists(os.path.join(folder, "warned.txt")):
        with open(os.path.join(folder, "warned.txt")) as f:
            warned = set(f.read().split())
    problems, agreeing, warnedDiffering = [], 0, 0
    names = sorted(n[:-5] for n in os.listdir(folder) if n.endswith(".json"))
    for name in names:
        with open(os.path.join(folder, name + ".json")) as f:
            given = json.load(f)
        out = os.path.join(folder, name + ".out.csv")
        if not os.path.exists(out):
            problems.append("%s: no output" % name)
            continue
        with open(out, encoding="cp1252", newline="") as f:
            got = list(csv.reader(f, delimiter=";", quotechar='"'))
        # The program trims blanks and writes a quote inside a framed value as an apostrophe.
        want = [[v.strip(" ").replace('"', "'") for v in row] for row in given["records"]]
        if got == want:
            agreeing += 1
        elif name in warned:
            warnedDiffering += 1
        else:
            problems.append("%s (separator %r, header %s): the program reads\n  %r\nthe csv module\n  %r"
                            % (name, given["separator"], given["header"], got, want))
    for p in problems:
        print(p)
    print("%d files agree, %d differ where the run warned, %d differ silently"
          % (agreeing, warnedDiffering, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        sys.exit(0)
    sys.exit(check(sys.argv[2]))
