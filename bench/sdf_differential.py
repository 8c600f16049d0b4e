#!/usr/bin/env python3
"""Judges two probe outputs (bench/sdf_probe) over the SDF corpora against the tables the files
were written from (their .json sidecars), and prints every file read differently, then per seed,
writer and width mode how many files each build read right, refused, or read wrong with success
told.

    sdf_differential.py CORPUS OLD.out NEW.out

CORPUS holds one folder per corpus and seed ("roundtrip-SEED", "reports-SEED") of files with
their sidecars; OLD.out and NEW.out one probe line per file, as the probe prints them. A probe
line is matched to its file by the seed folder and the file name, so the corpus may be named
otherwise than the probes were given it (relative, absolute, through a link). A file without a
probe line in either output is counted apart, and the run then ends with status 1: its
verdicts would say nothing.

Verdicts:
  right       every value as written (text trimmed, numbers as numbers, dates and logicals
              equal), every name as the header line holds it, number, date and logical fields
              typed as written
  refused-ok  a file whose one-character field (written without a header word) holds a
              character, refused with a line where it does (read, it is right only with that
              column read as a field of its own, every value as written)
  refused     refused otherwise
  limit       read otherwise than written, as a limit README.md names allows (the round-trip
              test itself counts such a file as read wrong)
  wrong       read otherwise than written with success told (typed otherwise included)
"""
import collections
import json
import os
import sys


def key(path):
    """A corpus file by its seed folder and name, however the path to the corpus is spelled."""
    folder, name = os.path.split(os.path.normpath(path))
    return os.path.basename(folder) + "/" + name


def load(path):
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                d = json.loads(line)
                out[key(d.pop("file"))] = d
    return out


def number_equal(read, want, decimals):
    if not read or not want:
        return read == "" and want == ""
    try:
        a = float(read)
    except ValueError:
        return False
    return abs(a - float(want)) < 0.5 * 10 ** (-decimals) + 1e-9


def logical_equal(read, want):
    if not want:
        return read == ""
    return read != "" and (read in (".T.", "T")) == (want == ".T.")


def judge_roundtrip(side, probe):
    """The verdict and a short reason for a file of the round-trip corpus."""
    wordless = side["wordless"]
    if probe["status"] != "read":
        if wordless:
            return ("refused-ok", "") if probe["line"] in wordless else ("refused", "not a line with the character")
        return "refused", ""
    if wordless:
        # read back only with that column a field of its own (named as the reader likes)
        verdict, why = compare_roundtrip([f for f in side["fields"] if f["width"] > 0], probe["fields"])
        if verdict == "right":
            return verdict, why
        return ("limit" if side["in_limit"] else "wrong"), "read though a field without header word holds a character: " + why
    return compare_roundtrip([f for f in side["fields"] if f["word"] and f["width"] > 0], probe["fields"])


def compare_roundtrip(expected, fields):
    if len(fields) != len(expected):
        return "wrong", "%d fields for %d" % (len(fields), len(expected))
    for want, got in zip(expected, fields):
        name, ftype, _, _, values = got
        if want["word"] and name != want["name"]:
            return "wrong", "field named %s for %s" % (name, want["name"])
        if len(values) != len(want["values"]):
            return "wrong", "%d records for %d" % (len(values), len(want["values"]))
        for n, (v, w) in enumerate(zip(values, want["values"])):
            t = want["type"]
            same = number_equal(v, w, want["decimals"]) if t == "N" else logical_equal(v, w) if t == "L" else v == w
            if not same:
                return "wrong", "line %d field %s: %r for %r" % (n + 2, name, v, w)
    for want, got in zip(expected, fields):
        if want["type"] != "C" and any(want["values"]) and got[1] != want["type"]:
            return "wrong", "field %s typed %s for %s" % (got[0], got[1], want["type"])
    return "right", ""


def judge_report(side, probe):
    """The verdict for a report: read right, refused, read as a limit allows, or read wrong."""
    if probe["status"] != "read":
        return "refused", ""
    cells = side["cells"]
    fields = probe["fields"]
    if len(fields) != len(cells[0]):
        return "wrong", "%d fields for %d header words" % (len(fields), len(cells[0]))
    rows = len(cells) - 1
    read = [[f[4][r] if r < len(f[4]) else None for f in fields] for r in range(rows)]
    if any(len(f[4]) != rows for f in fields):
        return "wrong", "%d records for %d" % (len(fields[0][4]), rows)
    wrong = None
    for r in range(rows):
        if read[r] != cells[r + 1]:
            for c, (v, w) in enumerate(zip(read[r], cells[r + 1])):
                if v != w:
                    wrong = "line %d field %d (%s): %r for %r" % (r + 2, c + 1, cells[0][c], v, w)
                    break
            break
    if wrong is None:
        return "right", ""
    # the limits README.md names
    if side["by_bytes"]:
        return "limit", wrong
    centred = {tuple(x) for x in side["centred_beside_empty"]}
    for r in range(rows):
        allowed = list(cells[r + 1])
        if side["labels"] is not None:
            allowed[0] = side["labels"][r + 1]
        for f in range(len(allowed) - 1):
            blank = allowed[f].rfind(" ")
            if (r + 1, f) in centred and read[r][f] != allowed[f] and blank >= 0:
                allowed[f + 1] = allowed[f][blank + 1:]
                allowed[f] = allowed[f][:blank]
        if read[r] != allowed:
            return "wrong", wrong
    return "limit", wrong


VERDICTS = ["right", "refused-ok", "refused", "limit", "wrong"]


def main():
    corpus, old_path, new_path = sys.argv[1:4]
    old, new = load(old_path), load(new_path)
    tallies = collections.OrderedDict()  # (seed folder, writer, mode) -> {"old": Counter, "new": Counter}
    differences = []
    for folder in sorted(os.listdir(corpus)):
        base = os.path.join(corpus, folder)
        if not os.path.isdir(base):
            continue
        report = folder.startswith("reports")
        for name in sorted(os.listdir(base)):
            if not name.endswith(".json"):
                continue
            with open(os.path.join(base, name), encoding="utf-8") as f:
                side = json.load(f)
            path = folder + "/" + name[:-5] + (".txt" if report else ".sdf")
            key = (folder, side["writer"], side["mode"])
            row = tallies.setdefault(key, {"old": collections.Counter(), "new": collections.Counter()})
            verdicts = {}
            for which, out in (("old", old), ("new", new)):
                probe = out.get(path)
                if probe is None:
                    verdicts[which] = ("missing", "")
                else:
                    verdicts[which] = (judge_report if report else judge_roundtrip)(side, probe)
                row[which][verdicts[which][0]] += 1
            if path in old and path in new and old[path] != new[path]:
                differences.append((path, verdicts["old"], verdicts["new"], old.get(path), new.get(path)))

    print("Files read differently: %d" % len(differences))
    for path, vo, vn, po, pn in differences:
        print("  %s: %s -> %s%s" % (path, vo[0], vn[0], "  (" + vn[1] + ")" if vn[1] else ""))
        for tag, p in (("old", po), ("new", pn)):
            text = json.dumps(p, ensure_ascii=False)
            print("      %s %s" % (tag, text if len(text) < 400 else text[:400] + "..."))

    print()
    print("| corpus, seed | writer | width mode | files | read right | refused as due | refused | limit | read wrong, success told |")
    print("|---|---|---|---|---|---|---|---|---|")
    for (folder, writer, mode), row in tallies.items():
        o, n = row["old"], row["new"]
        cells = []
        for v in VERDICTS:
            cells.append(str(n[v]) if o[v] == n[v] else "%d -> %d" % (o[v], n[v]))
        print("| %s | %s | %s | %d | %s |" % (folder, writer, mode, sum(n.values()), " | ".join(cells)))
    missing = {w: sum(r[w]["missing"] for r in tallies.values()) for w in ("old", "new")}
    if missing["old"] or missing["new"]:
        print("\nFiles without a probe line: %d in %s, %d in %s (compared with nothing, in no verdict)"
              % (missing["old"], old_path, missing["new"], new_path))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
