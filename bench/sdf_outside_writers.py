#!/usr/bin/env python3
"""Writes a corpus of SDF reports set by real outside programs, each from a table made up here,
with the table's cells beside it, so that bench/sdf_differential.sh and .py can judge the SDF
analysis on reports that no code of this project laid out. The same seed writes the same corpus
(as long as the programs print as they do now), so the corpus need not be kept.

    sdf_outside_writers.py OUTDIR SEED [COUNT]           (COUNT reports per writer, default 300)
    sdf_outside_writers.py --check OUTDIR SEED [COUNT]   (checks a corpus written so)

The first writes OUTDIR/reports-outside-SEED/ with WRITER-N.txt (the report as the program wrote
it) and WRITER-N.json (its sidecar, as the report test writes it: the writer, the charset, whether
the report is padded by bytes, and the cells, line 0 the header words, each value as the writer
printed it with its blanks trimmed; "plain" and "centred_beside_empty" are judged from where the
cells stand in the lines, as the report test judges them). Each report must show its table's
cells in order, blanks between; one that does not stops the run, as the writer then printed
otherwise than this script expects of it. --check takes 20 reports a writer at random, makes their
tables again from the seed and tells whether each sidecar holds that table's values (as the
writer shows them, and as numbers where they are numbers) and whether the report shows them, in
order, blanks between.

A table has 2 to 7 columns (names of one to three words, cities, streets ending in a house
number, products, notes, countries, running ids, quantities, years, prices and balances, some
negative, dates as 31.12.2024 or as 2024-12-31), 1 to 50 data lines, accents in some tables,
empty values in some where the writer shows them blank, and a header line in small letters,
capitals or both. Each writer's report is its own program's output, unchanged, except where
said below; the values are never chosen for how the analysis reads them. A table whose values
no reader could tell apart is made anew (a value of two blanks in a row, or with a blank at
either end; a column whose header word and values are all empty; two header words alike; a header word with a
blank in it; a data line all of whose values are empty, which some writers leave out and no
reader can tell from none); the writers' pools hold none of the others.

The writers (every one run for real; one whose program is missing is skipped, with a line on
standard error saying which):
  c_printf_1252, c_printf_utf8   a C program (compiled with gcc once a run) that measures each
                column with strlen and prints it with printf("%-*s"), "%*s", "%*d", "%*.2f"
                (an empty number as "%*s" of ""), header words aligned as their column or all
                left, one blank or two between columns; fed code page 1252 bytes (charset ANSI)
                or UTF-8 (it pads by bytes: "by_bytes" is true where a line holds a letter of
                more than one byte)
  python_format str.format or an f-string aligned with "<", ">" and "^", widths in characters
  pandas        DataFrame.to_string(index=False), header justified as pandas does or left;
                numbers as int64 and float64 (pandas prints a float column with the decimals
                its values need, at least one)
  r_print       print(df, row.names = FALSE), right = TRUE or FALSE, options(width = 10000)
                (R prints a double column with the decimals its values need, none if whole)
  miller, miller_right   mlr --icsv --opprint (and --right) of the table as CSV; Miller shows
                an empty value as "-", which the sidecar holds so
  column_t      column -t (-R for some columns, -o " " in some) of one-word values
  column_tab    column -t -s TAB of values of several words, some empty
  sqlite3       .headers on, .mode column of SELECT * (or printf('%.2f', ...) for prices); the
                dash line under the header words is deleted, as the program reads every line
                after the header line as a record (the line would be values of dashes)
  perl_format   format STDOUT_TOP / STDOUT with @<<< @>>> @||| @### @##.## fields, use utf8
                and a UTF-8 output layer (padded by characters)
  cobol         GnuCOBOL (cobc -x -free), DISPLAY of records of PIC X (some JUSTIFIED RIGHT),
                PIC 9(n), Z(n)9, -(n)9, -9(n).99 and -(n)9.99 fields, FILLERs of blanks between;
                the source in code page 1252 or UTF-8 (PIC X counts bytes: by_bytes as above)
  fortran       gfortran, write with Aw (adjustr for some text columns), Iw and Fw.2 edit
                descriptors, 1X or 2X between; the source in code page 1252 or UTF-8 (Aw
                counts bytes)
  awk           mawk (Debian's awk; gawk would count characters) printf "%-Ns", "%Ns", "%Nd",
                "%N.2f" with widths fixed in the program, the table fed as tab-separated lines
                in code page 1252 or UTF-8 (mawk counts bytes)

What needs installing (Debian): gcc, python3-pandas (for the python3 in /usr/bin where the
python3 running this has no pandas), r-base-core, miller, bsdextrautils (column), sqlite3, perl,
gnucobol3, gfortran, mawk. Subprocesses run with LC_ALL=C.UTF-8.
"""
import concurrent.futures
import csv
import decimal
import io
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

JOBS = 4
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")

# ---------------------------------------------------------------------------------------------
# Tables

# Every value here is writable in code page 1252, so that a table may go either way.
FIRST = ["Anna", "Ben", "Carla", "David", "Eva", "Frank", "Greta", "Hans", "Ines", "Jan", "Karl", "Lena", "Mia",
         "Noah", "Olga", "Paul", "Rosa", "Sven", "Tom", "Ute", "Li", "Bo", "Maria", "Peter", "John", "Mary", "Ahmed",
         "Yuki", "Omar", "Sara", "Ed", "Jean", "Ann"]
FIRST_ACC = ["José", "Zoë", "Jürgen", "Björn", "François", "Renée", "Søren", "Chloé", "Agnès", "Inés", "Jörg", "Åsa",
             "Núria", "Thérèse", "Andrés", "Ömer", "Žofia", "Šárka", "Loïc"]
LAST = ["Smith", "Meyer", "Garcia", "Rossi", "Novak", "Berg", "Jensen", "Brown", "Klein", "Wolf", "Lopez", "Kim",
        "Chen", "Silva", "Costa", "Weber", "Fischer", "Schmidt", "Park", "O'Brien", "Nowak", "Taylor", "Moreau"]
LAST_ACC = ["Müller", "Núñez", "Gonçalves", "Ødegaard", "Lefèvre", "Böhm", "Ibáñez", "Groß", "Jäger", "Sørensen",
            "Håkansson", "Peña", "Lemaître"]
CITY = ["Bonn", "Ulm", "Rom", "Oslo", "Paris", "Berlin", "Lyon", "Porto", "Graz", "Bern", "New York", "Los Angeles",
        "Bad Ems", "Rio de Janeiro", "Buenos Aires", "San Francisco", "Hong Kong", "Cape Town", "Frankfurt am Main",
        "Le Havre", "Leeds", "Turin", "Kiel"]
CITY_ACC = ["Zürich", "Málaga", "São Paulo", "Köln", "Genève", "Düsseldorf", "Kraków", "Göteborg", "Besançon",
            "München", "Bogotá", "Reykjavík", "Québec", "Ciudad Juárez", "Saint-Étienne", "Bad Tölz"]
STREET = ["Main Street", "Oak Avenue", "Rue de Rivoli", "Calle Mayor", "High Street", "Park Lane", "Baker Street",
          "Lindenweg", "Via Roma", "Kirchgasse", "Elm Road", "Rue du Bac", "Avenida Paulista", "Brunnenweg",
          "Canal Street", "Mill Lane"]
STREET_ACC = ["Hauptstraße", "Königsallee", "Gran Vía", "Bahnhofstraße", "Ringstraße", "Gänsemarkt",
              "Schloßweg", "Mühlenweg"]
PRODUCT = ["Desk Lamp", "Tea Pot", "Chair", "Oak Shelf", "Printer", "Mug", "Kettle", "Office Chair Pro", "Garden Hose",
           "USB Cable", "Coffee Grinder", "Wool Scarf", "Bike Lock", "Paper A4", "Stapler", "Monitor Stand", "Toaster",
           "Pen", "Notebook", "Lamp Shade XL"]
PRODUCT_ACC = ["Crème Brûlée Set", "Café Crème", "Lötkolben", "Kühlschrank", "Piñata", "Désodorisant", "Römertopf",
               "Smörgås Tray"]
NOTE = ["paid", "open", "on hold", "urgent", "back order", "shipped", "cancelled", "returned", "checked", "pending",
        "ok", "late", "in stock"]
NOTE_ACC = ["réglé", "geprüft", "bestätigt", "en cours", "über Nacht"]
COUNTRY = ["Germany", "France", "Spain", "Italy", "Norway", "United States", "New Zealand", "South Africa", "Japan",
           "Brazil", "Canada"]
COUNTRY_ACC = ["Österreich", "España", "Türkiye", "Côte d'Ivoire", "México", "Perú"]

# header words by kind: each one word
HEADS = [(w, "name") for w in ("name", "customer", "person", "client", "owner", "contact", "employee", "buyer")] + \
        [(w, "city") for w in ("city", "town", "place", "location")] + \
        [(w, "street") for w in ("street", "address")] + \
        [(w, "product") for w in ("product", "item", "article", "description", "goods")] + \
        [(w, "note") for w in ("note", "remark", "comment", "status", "state")] + \
        [(w, "country") for w in ("country", "nation")] + \
        [(w, "money") for w in ("price", "amount", "total", "balance", "cost", "net", "value", "sum", "fee")] + \
        [(w, "qty") for w in ("qty", "quantity", "units", "pieces", "stock", "change", "count")] + \
        [(w, "id") for w in ("id", "nr", "no", "code")] + \
        [("year", "year")] + \
        [(w, "date") for w in ("date", "born", "ordered", "shipped", "due", "since", "paid_on")]
TEXT_KINDS = {"name", "city", "street", "product", "note", "country", "date"}
SIGNED = {"balance", "net", "amount", "value", "change", "stock", "sum"}


class Profile:
    """What a writer's tables may hold."""

    def __init__(self, one_word=False, blank_text=True, blank_numbers=False, money_max=9999999):
        self.one_word = one_word
        self.blank_text = blank_text
        self.blank_numbers = blank_numbers
        self.money_max = money_max  # in cents


class Column:
    def __init__(self, header, kind, values):
        self.header = header
        self.kind = kind  # text kinds, "money" (values in cents), "qty", "id", "year" (ints)
        self.values = values  # None for an empty value

    @property
    def number(self):
        return self.kind in ("money", "qty", "id", "year")


def pool(rng, plain, accented, accents, one_word):
    choices = plain + (accented if accents else [])
    if one_word:
        choices = [c for c in choices if " " not in c]
    return rng.choice(choices)


def text_value(rng, kind, accents, one_word, date_style):
    if kind == "name":
        words = 1 if one_word else rng.choice([1, 2, 2, 2, 3])
        first = lambda: pool(rng, FIRST, FIRST_ACC, accents, True)
        last = lambda: pool(rng, LAST, LAST_ACC, accents, True)
        if words == 1:
            return rng.choice([first, last])()
        if words == 2:
            return first() + " " + last()
        return first() + " " + rng.choice([first, last])() + " " + last()
    if kind == "city":
        return pool(rng, CITY, CITY_ACC, accents, one_word)
    if kind == "street":
        return pool(rng, STREET, STREET_ACC, accents, one_word) + " " + str(rng.randint(1, 299))
    if kind == "product":
        return pool(rng, PRODUCT, PRODUCT_ACC, accents, one_word)
    if kind == "note":
        return pool(rng, NOTE, NOTE_ACC, accents, one_word)
    if kind == "country":
        return pool(rng, COUNTRY, COUNTRY_ACC, accents, one_word)
    if kind == "date":
        y, m, d = rng.randint(1950, 2030), rng.randint(1, 12), rng.randint(1, 28)
        return "%02d.%02d.%04d" % (d, m, y) if date_style == "dmy" else "%04d-%02d-%02d" % (y, m, d)
    raise ValueError(kind)


def make_table(rng, profile):
    ncols, nrows = rng.randint(2, 7), rng.randint(1, 50)
    accents = rng.random() < 0.4
    case = rng.choice(["lower", "upper", "title", "mixed"])
    empties = rng.random() < 0.35
    heads, used = [], set()
    while len(heads) < ncols:
        word, kind = rng.choice(HEADS)
        if profile.one_word and kind == "street":
            continue
        if word in used or (kind == "id" and any(k == "id" for _, k in heads)):
            continue
        used.add(word)
        heads.append((word, kind))
    columns = []
    for word, kind in heads:
        style = rng.choice(["lower", "upper", "title"]) if case == "mixed" else case
        header = word.upper() if style == "upper" else word.capitalize() if style == "title" else word
        date_style = rng.choice(["dmy", "iso"])
        blank = empties and ((kind in TEXT_KINDS and profile.blank_text) or
                             (kind in ("money", "qty") and profile.blank_numbers)) and rng.random() < 0.6
        signed = word in SIGNED and rng.random() < 0.7
        top = rng.choice([9, 99, 999, 9999, 99999])
        cents_top = min(rng.choice([999, 9999, 99999, 999999, 9999999]), profile.money_max)
        start = rng.randint(1, 5000)
        values = []
        for r in range(nrows):
            if blank and rng.random() < 0.25:
                values.append(None)
            elif kind == "money":
                v = rng.randint(0, cents_top)
                if rng.random() < 0.15:
                    v -= v % 100
                values.append(-v if signed and rng.random() < 0.3 else v)
            elif kind == "qty":
                v = rng.randint(0, top)
                values.append(-v if signed and rng.random() < 0.3 else v)
            elif kind == "id":
                start += rng.randint(1, 3)
                values.append(start)
            elif kind == "year":
                values.append(rng.randint(1900, 2030))
            else:
                values.append(text_value(rng, kind, accents, profile.one_word, date_style))
        columns.append(Column(header, kind, values))
    return columns


def money(cents, decimals=2):
    return str((decimal.Decimal(cents) / 100).quantize(decimal.Decimal(1).scaleb(-decimals)))


def needed_decimals(cents):
    return 0 if cents % 100 == 0 else 1 if cents % 10 == 0 else 2


def plain_value(column, v):
    """A value as most writers print it: prices with two decimals, an empty value empty."""
    if v is None:
        return ""
    return money(v) if column.kind == "money" else str(v)


def int_digits(cents):
    return len(str(abs(cents) // 100))


def ambiguous(cells):
    """A table no reader could read back as it is: values or header words no layout keeps apart."""
    head = cells[0]
    if len({h.lower() for h in head}) != len(head) or any(" " in h or not h for h in head):
        return True
    for line in cells:
        for v in line:
            if "  " in v or v != v.strip():
                return True
    if any(not any(line) for line in cells[1:]):
        return True  # a blank line: a record of empty values or none (column -t drops it)
    return any(all(not line[c] for line in cells) for c in range(len(head)))


# ---------------------------------------------------------------------------------------------
# Running programs

def run(args, data=None, cwd=None):
    p = subprocess.run(args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd, env=ENV)
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (args[0], p.returncode, p.stderr.decode("utf-8", "replace")[-2000:]))
    return p.stdout


def run_source(tmp, name, source, encoding_name, compile_args=None):
    """Writes `source` (lines) as `name` in a folder of its own under `tmp`, compiles it where
    `compile_args` is given (run in that folder; the program is then ./r) and runs it; returns
    what it printed."""
    d = tempfile.mkdtemp(dir=tmp)
    try:
        with open(os.path.join(d, name), "wb") as f:
            f.write(("\n".join(source) + "\n").encode(encoding_name))
        if compile_args is None:
            return run(["perl", name], cwd=d)
        run(compile_args + ["-o", "r", name], cwd=d)
        return run([os.path.join(d, "r")], cwd=d)
    finally:
        shutil.rmtree(d)


def parallel(fn, items):
    with concurrent.futures.ThreadPoolExecutor(JOBS) as ex:
        return list(ex.map(fn, items))


def encoding(charset):
    return "cp1252" if charset == "ANSI" else "utf-8"


def blen(text, charset):
    return len(text.encode(encoding(charset)))


# ---------------------------------------------------------------------------------------------
# Writers. Each has: profile, plan(rng, table) -> layout choices, shown(table, plan) -> the
# cells it prints (untrimmed values, line 0 the header words), render(items, tmp) -> the bytes
# of each report, and whether it pads by bytes.

class Writer:
    name = ""
    title = ""
    profile = Profile()
    by_bytes = False
    needs = []

    def missing(self):
        return [n for n in self.needs if shutil.which(n) is None]

    def charset(self, plan):
        return plan.get("charset", "UTF8")

    def shown(self, table, plan):
        return [[c.header for c in table]] + [[plain_value(c, c.values[r]) for c in table]
                                               for r in range(len(table[0].values))]


C_SOURCE = r"""
/* A report as a C program prints one: each column measured with strlen (bytes, as C counts),
   then printed with printf. argv[1]: blanks between columns; argv[2..]: per column
   TYPE VALUEALIGN HEADALIGN (s|d|f, l|r, l|r). Standard input: tab-separated lines, header first. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#define MAXL 64
#define MAXC 8
static char buf[MAXL][1024];
static char *cell[MAXL][MAXC];
int main(int argc, char **argv) {
    int sep = atoi(argv[1]), n = argc - 2, lines = 0, width[MAXC] = {0};
    while (lines < MAXL && fgets(buf[lines], sizeof buf[lines], stdin)) {
        char *p = buf[lines];
        p[strcspn(p, "\n")] = 0;
        for (int c = 0; c < n; ++c) {
            cell[lines][c] = p;
            p += strcspn(p, "\t");
            if (*p) *p++ = 0;
        }
        ++lines;
    }
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < n; ++c) {
            char tmp[64];
            int len = (int)strlen(cell[l][c]);
            if (l > 0 && argv[c + 2][0] == 'f' && *cell[l][c])
                len = snprintf(tmp, sizeof tmp, "%.2f", strtod(cell[l][c], NULL));
            else if (l > 0 && argv[c + 2][0] == 'd' && *cell[l][c])
                len = snprintf(tmp, sizeof tmp, "%d", atoi(cell[l][c]));
            if (len > width[c]) width[c] = len;
        }
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < n; ++c) {
            const char *v = cell[l][c];
            char type = argv[c + 2][0], align = argv[c + 2][l == 0 ? 2 : 1];
            if (c > 0) printf("%*s", sep, "");
            if (l > 0 && type == 'd' && *v)
                printf(align == 'l' ? "%-*d" : "%*d", width[c], atoi(v));
            else if (l > 0 && type == 'f' && *v)
                printf(align == 'l' ? "%-*.2f" : "%*.2f", width[c], strtod(v, NULL));
            else
                printf(align == 'l' ? "%-*s" : "%*s", width[c], v);
        }
        printf("\n");
    }
    return 0;
}
"""


class CPrintf(Writer):
    profile = Profile(blank_numbers=True)
    needs = ["gcc"]

    def __init__(self, charset):
        self.cs = charset
        self.name = "c_printf_" + ("1252" if charset == "ANSI" else "utf8")
        self.title = "C printf (gcc) in " + ("1252" if charset == "ANSI" else "UTF-8")
        self.by_bytes = charset == "UTF8"

    def plan(self, rng, table):
        header_left = rng.random() < 0.3
        formats = []
        for c in table:
            t = "f" if c.kind == "money" else "d" if c.number else "s"
            a = ("l" if rng.random() < 0.1 else "r") if c.number else ("r" if rng.random() < 0.15 else "l")
            formats.append(t + a + ("l" if header_left else a))
        return {"charset": self.cs, "sep": rng.choice([1, 2]), "formats": formats}

    def render(self, items, tmp):
        exe = os.path.join(tmp, "report_printf")
        if not os.path.exists(exe):
            with open(exe + ".c", "w") as f:
                f.write(C_SOURCE)
            run(["gcc", "-O1", "-o", exe, exe + ".c"])

        def one(item):
            table, plan = item
            rows = [[c.header for c in table]] + [[plain_value(c, c.values[r]) for c in table]
                                                  for r in range(len(table[0].values))]
            data = "".join("\t".join(r) + "\n" for r in rows).encode(encoding(plan["charset"]))
            return run([exe, str(plan["sep"])] + plan["formats"], data)
        return parallel(one, items)


class PythonFormat(Writer):
    name, title = "python_format", "Python str.format and f-strings"

    def plan(self, rng, table):
        cols = []
        header = rng.choice(["same", "same", "left", "centre"])
        for c in table:
            if c.number:
                a = rng.choice([">"] * 6 + ["^", "<"])
            else:
                a = rng.choice(["<"] * 5 + [">", "^", "^"])
            h = a if header == "same" else "<" if header == "left" else "^"
            shown = [plain_value(c, v) for v in c.values]
            width = max([len(c.header)] + [len(s) for s in shown]) + rng.choice([0, 0, 1, 2])
            cols.append((a, h, width, ".2f" if c.kind == "money" else "d" if c.number else ""))
        return {"cols": cols, "sep": rng.choice([1, 2]), "fstring": rng.random() < 0.5}

    def render(self, items, tmp):
        out = []
        for table, plan in items:
            sep = " " * plan["sep"]
            head = sep.join("{%d:%s%d}" % (i, h, w) for i, (a, h, w, t) in enumerate(plan["cols"]))
            body = sep.join("{%d:%s%d%s}" % (i, a, w, t) for i, (a, h, w, t) in enumerate(plan["cols"]))
            rows = [[(v / 100 if c.kind == "money" else v) if v is not None else "" for c, v in
                     zip(table, line)] for line in zip(*[c.values for c in table])]
            lines = [head.format(*[c.header for c in table])]
            if plan["fstring"]:
                code = compile("f" + repr(body.replace("{", "{r[").replace(":", "]:")), "<report>", "eval")
                lines += [eval(code, {}, {"r": r}) for r in rows]
            else:
                lines += [body.format(*r) for r in rows]
            out.append("".join(l + "\n" for l in lines).encode("utf-8"))
        return out


PANDAS_CODE = r"""
import json, sys
import pandas as pd
out = []
for t in json.load(sys.stdin):
    df = pd.DataFrame({c["header"]: pd.Series(c["values"], dtype=c["dtype"]) for c in t["columns"]})
    out.append(df.to_string(index=False, justify=t["justify"]) + "\n")
json.dump(out, sys.stdout)
"""


def python_with_pandas():
    for exe in (sys.executable, "/usr/bin/python3"):
        if exe and os.path.exists(exe) and subprocess.run([exe, "-c", "import pandas"], stderr=subprocess.DEVNULL,
                                                          stdout=subprocess.DEVNULL).returncode == 0:
            return exe
    return None


class Pandas(Writer):
    name, title = "pandas", "pandas to_string(index=False)"
    profile = Profile(money_max=9999999)

    def missing(self):
        return [] if python_with_pandas() else ["python3 with pandas (python3-pandas)"]

    def plan(self, rng, table):
        return {"justify": rng.choice([None, None, None, "left"])}

    def shown(self, table, plan):
        cols = []
        for c in table:
            if c.kind == "money":
                d = max(1, max(needed_decimals(v) for v in c.values))
                cols.append([money(v, d) for v in c.values])
            else:
                cols.append([plain_value(c, v) for v in c.values])
        return [[c.header for c in table]] + [list(r) for r in zip(*cols)]

    def render(self, items, tmp):
        tables = []
        for table, plan in items:
            cols = []
            for c in table:
                if c.kind == "money":
                    cols.append({"header": c.header, "dtype": "float64", "values": [v / 100 for v in c.values]})
                elif c.number:
                    cols.append({"header": c.header, "dtype": "int64", "values": c.values})
                else:
                    cols.append({"header": c.header, "dtype": "object", "values": [v or "" for v in c.values]})
            tables.append({"columns": cols, "justify": plan["justify"]})
        texts = json.loads(run([python_with_pandas(), "-c", PANDAS_CODE], json.dumps(tables).encode()))
        return [t.encode("utf-8") for t in texts]


def r_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class RPrint(Writer):
    name, title = "r_print", "R print(df, row.names = FALSE)"
    profile = Profile(money_max=9999999)
    needs = ["Rscript"]
    MARK = "@@@ outside report @@@"

    def plan(self, rng, table):
        return {"right": rng.random() < 0.7}

    def shown(self, table, plan):
        cols = []
        for c in table:
            if c.kind == "money":
                d = max(needed_decimals(v) for v in c.values)
                cols.append([money(v, d) for v in c.values])
            else:
                cols.append([plain_value(c, v) for v in c.values])
        return [[c.header for c in table]] + [list(r) for r in zip(*cols)]

    def render(self, items, tmp):
        script = ["options(width = 10000)"]
        for table, plan in items:
            cols = []
            for c in table:
                if c.kind == "money":
                    vals = ", ".join(repr(v / 100) for v in c.values)
                elif c.number:
                    vals = ", ".join("%dL" % v for v in c.values)
                else:
                    vals = ", ".join(r_string(v or "") for v in c.values)
                cols.append("%s = c(%s)" % (r_string(c.header), vals))
            script.append('cat("%s\\n")' % self.MARK)
            script.append("df <- data.frame(%s, check.names = FALSE, stringsAsFactors = FALSE)" % ", ".join(cols))
            script.append("print(df, row.names = FALSE, right = %s)" % ("TRUE" if plan["right"] else "FALSE"))
        path = os.path.join(tmp, "reports.R")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(script) + "\n")
        text = run(["Rscript", path]).decode("utf-8")
        parts = text.split(self.MARK + "\n")[1:]
        assert len(parts) == len(items), "R printed %d reports for %d" % (len(parts), len(items))
        return [p.encode("utf-8") for p in parts]


class Miller(Writer):
    needs = ["mlr"]

    def __init__(self, right):
        self.right = right
        self.name = "miller_right" if right else "miller"
        self.title = "Miller --opprint" + (" --right" if right else "")

    def plan(self, rng, table):
        return {}

    def shown(self, table, plan):
        cells = Writer.shown(self, table, plan)
        return [cells[0]] + [[v if v else "-" for v in line] for line in cells[1:]]

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            f = io.StringIO()
            w = csv.writer(f, lineterminator="\n")
            w.writerow([c.header for c in table])
            for r in range(len(table[0].values)):
                w.writerow([plain_value(c, c.values[r]) for c in table])
            return run(["mlr", "--icsv", "--opprint"] + (["--right"] if self.right else []) + ["cat"],
                       f.getvalue().encode("utf-8"))
        return parallel(one, items)


class Column_(Writer):
    needs = ["column"]

    def __init__(self, tab):
        self.tab = tab
        self.name = "column_tab" if tab else "column_t"
        self.title = "column -t -s TAB" if tab else "column -t"
        self.profile = Profile() if tab else Profile(one_word=True, blank_text=False)

    def plan(self, rng, table):
        right = [str(i + 1) for i, c in enumerate(table) if (c.number and rng.random() < 0.6) or rng.random() < 0.1]
        return {"right": right if rng.random() < 0.6 else [], "one_blank": rng.random() < 0.3}

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            sep = "\t" if self.tab else " "
            rows = [[c.header for c in table]] + [[plain_value(c, c.values[r]) for c in table]
                                                  for r in range(len(table[0].values))]
            args = ["column", "-t"] + (["-s", "\t"] if self.tab else [])
            if plan["right"]:
                args += ["-R", ",".join(plan["right"])]
            if plan["one_blank"]:
                args += ["-o", " "]
            return run(args, "".join(sep.join(r) + "\n" for r in rows).encode("utf-8"))
        return parallel(one, items)


def sql_string(s):
    return "'" + s.replace("'", "''") + "'"


class Sqlite(Writer):
    name, title = "sqlite3", "sqlite3 .mode column"
    profile = Profile(blank_numbers=True)
    needs = ["sqlite3"]

    def plan(self, rng, table):
        return {"printf": [c.kind == "money" and None not in c.values and rng.random() < 0.5 for c in table],
                "nulls": rng.random() < 0.5}

    def shown(self, table, plan):
        cols = []
        for c, p in zip(table, plan["printf"]):
            if c.kind == "money" and not p:
                cols.append(["" if v is None else repr(v / 100) for v in c.values])
            else:
                cols.append([plain_value(c, v) for v in c.values])
        return [[c.header for c in table]] + [list(r) for r in zip(*cols)]

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            types = ["REAL" if c.kind == "money" else "INTEGER" if c.number else "TEXT" for c in table]
            sql = [".headers on", ".mode column",
                   "CREATE TABLE t(%s);" % ", ".join('"%s" %s' % (c.header, t) for c, t in zip(table, types))]
            for r in range(len(table[0].values)):
                vals = []
                for c in table:
                    v = c.values[r]
                    if v is None:
                        vals.append("NULL" if c.number or plan["nulls"] else "''")
                    else:
                        vals.append(repr(v / 100) if c.kind == "money" else str(v) if c.number else sql_string(v))
                sql.append("INSERT INTO t VALUES(%s);" % ", ".join(vals))
            if any(plan["printf"]):
                sel = ", ".join("printf('%%.2f', \"%s\") AS \"%s\"" % (c.header, c.header) if p else '"%s"' % c.header
                                for c, p in zip(table, plan["printf"]))
            else:
                sel = "*"
            sql.append("SELECT %s FROM t;" % sel)
            out = run(["sqlite3", ":memory:"], ("\n".join(sql) + "\n").encode("utf-8"))
            lines = out.split(b"\n")
            # the dash line under the header words: no record
            assert set(lines[1].strip()) <= set(b"- "), lines[1]
            return b"\n".join(lines[:1] + lines[2:])
        return parallel(one, items)


def perl_string(s):
    return "'" + s.replace("\\", "\\\\").replace("'", "\\'") + "'"


class PerlFormat(Writer):
    name, title = "perl_format", "Perl format and write"
    needs = ["perl"]

    def plan(self, rng, table):
        header = rng.choice(["same", "same", "left"])
        cols = []
        for c in table:
            shown = [plain_value(c, v) for v in c.values]
            width = max([len(c.header), 2] + [len(s) for s in shown]) + rng.choice([0, 0, 1])
            if c.kind == "money":
                pic = "@" + "#" * (width - 4) + ".##" if width >= 5 else "@#.##"
                width = len(pic)
                head = "@" + (">" if header == "same" else "<") * (width - 1)
            elif c.number:
                pic = "@" + "#" * (width - 1)
                head = "@" + (">" if header == "same" else "<") * (width - 1)
            else:
                a = rng.choice(["<"] * 6 + [">", "|"])
                pic = "@" + a * (width - 1)
                head = "@" + (a if header == "same" else "<") * (width - 1)
            cols.append((head, pic))
        return {"cols": cols, "sep": rng.choice([1, 2])}

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            sep = " " * plan["sep"]
            n = len(table)
            src = ["use utf8;", "binmode STDOUT, ':encoding(UTF-8)';", "our @r;",
                   "format STDOUT_TOP =", sep.join(h for h, p in plan["cols"]),
                   ", ".join(perl_string(c.header) for c in table), ".",
                   "format STDOUT =", sep.join(p for h, p in plan["cols"]),
                   ", ".join("$r[%d]" % i for i in range(n)), ".", "$= = 100000;", "my @rows = ("]
            for r in range(len(table[0].values)):
                vals = []
                for c in table:
                    v = c.values[r]
                    vals.append(perl_string(v or "") if not c.number else money(v) if c.kind == "money" else str(v))
                src.append("  [%s]," % ", ".join(vals))
            src += [");", "for my $row (@rows) { @r = @$row; write; }"]
            return run_source(tmp, "r.pl", src, "utf-8")
        return parallel(one, items)


def cobol_string(s):
    return '"' + s.replace('"', '""') + '"'


class Cobol(Writer):
    name, title = "cobol", "GnuCOBOL DISPLAY of PIC fields"
    by_bytes = True
    needs = ["cobc"]

    def plan(self, rng, table):
        charset = rng.choice(["ANSI", "UTF8"])
        cols = []
        for c in table:
            hlen = len(c.header)
            neg = c.number and any(v is not None and v < 0 for v in c.values)
            spare = rng.choice([0, 0, 1])
            if c.kind == "money":
                digits = max(int_digits(v) for v in c.values)
                kind = rng.choice(["fixed", "float"])
                if kind == "fixed":  # -9(n).99
                    n = max(digits, hlen - 4, 1) + spare
                    cols.append(("-9(%d).99" % n, n + 4, ("fixed", n), True))
                else:  # -(k)9.99
                    k = max(digits, hlen - 4, 1) + spare
                    cols.append(("-(%d)9.99" % k, k + 4, ("floatmoney", k), True))
            elif c.number:
                digits = max(len(str(abs(v))) for v in c.values)
                choices = ["float"] + ([] if neg else ["zeros", "z"])
                kind = rng.choice(choices)
                if kind == "zeros":
                    n = max(digits, hlen) + spare
                    cols.append(("9(%d)" % n, n, ("zeros", n), True))
                elif kind == "z":
                    n = max(digits, hlen) + spare
                    cols.append(("Z(%d)9" % (n - 1) if n > 1 else "9", n, ("z", n), True))
                else:
                    k = max(digits, hlen - 1) + spare
                    cols.append(("-(%d)9" % k, k + 1, ("floatint", k), True))
            else:
                w = max([blen(c.header, charset)] + [blen(v or "", charset) for v in c.values]) + spare
                cols.append(("X(%d)" % w, w, ("text",), rng.random() < 0.1))
        return {"charset": charset, "cols": cols, "sep": [rng.choice([1, 1, 2]) for _ in table],
                "head_right": rng.random() < 0.7}

    def shown(self, table, plan):
        lines = [[c.header for c in table]]
        for r in range(len(table[0].values)):
            line = []
            for c, (pic, w, how, right) in zip(table, plan["cols"]):
                v = c.values[r]
                if how[0] == "text":
                    line.append(v or "")
                elif how[0] == "zeros":
                    line.append(str(v).zfill(how[1]))
                elif how[0] == "fixed":
                    line.append(("-" if v < 0 else "") + str(abs(v) // 100).zfill(how[1]) + "." + "%02d" % (abs(v) % 100))
                else:
                    line.append(plain_value(c, v))
            lines.append(line)
        return lines

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            src = ["IDENTIFICATION DIVISION.", "PROGRAM-ID. OUTREPORT.", "DATA DIVISION.", "WORKING-STORAGE SECTION.",
                   "01 HDR."]
            for i, (c, (pic, w, how, right)) in enumerate(zip(table, plan["cols"])):
                if i:
                    src.append("   05 FILLER PIC X(%d) VALUE SPACES." % plan["sep"][i])
                hr = right if how[0] == "text" else plan["head_right"]
                src.append("   05 H%d PIC X(%d)%s." % (i + 1, w, " JUSTIFIED RIGHT" if hr else ""))
            src.append("01 DET.")
            for i, (c, (pic, w, how, right)) in enumerate(zip(table, plan["cols"])):
                if i:
                    src.append("   05 FILLER PIC X(%d) VALUE SPACES." % plan["sep"][i])
                just = " JUSTIFIED RIGHT" if how[0] == "text" and right else ""
                src.append("   05 D%d PIC %s%s." % (i + 1, pic, just))
            src.append("PROCEDURE DIVISION.")
            src.append("   " + " ".join("MOVE %s TO H%d." % (cobol_string(c.header), i + 1) for i, c in enumerate(table)))
            src.append("   DISPLAY HDR.")
            for r in range(len(table[0].values)):
                moves = []
                for i, c in enumerate(table):
                    v = c.values[r]
                    lit = ("SPACES" if not v else cobol_string(v)) if not c.number else \
                        money(v) if c.kind == "money" else str(v)
                    moves.append("MOVE %s TO D%d." % (lit, i + 1))
                src.append("   " + " ".join(moves))
                src.append("   DISPLAY DET.")
            src.append("   STOP RUN.")
            return run_source(tmp, "r.cob", src, encoding(plan["charset"]), ["cobc", "-x", "-free"])
        return parallel(one, items)


def fortran_string(s):
    return "'" + s.replace("'", "''") + "'"


class Fortran(Writer):
    name, title = "fortran", "gfortran Aw Iw Fw.d"
    by_bytes = True
    needs = ["gfortran"]

    def plan(self, rng, table):
        charset = rng.choice(["ANSI", "UTF8"])
        header = rng.choice(["left", "right", "same"])
        cols = []
        for c in table:
            shown = [plain_value(c, v) for v in c.values]
            w = max([blen(c.header, charset)] + [blen(s, charset) for s in shown]) + rng.choice([0, 0, 1])
            desc = "F%d.2" % w if c.kind == "money" else "I%d" % w if c.number else "A%d" % w
            right = not c.number and rng.random() < 0.2  # adjustr
            if header == "same":
                hright = c.number or right
            else:
                hright = header == "right"
            cols.append((desc, w, right, hright))
        return {"charset": charset, "cols": cols, "sep": [rng.choice([1, 1, 2]) for _ in table]}

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            cs = plan["charset"]
            n = len(table[0].values)
            src = ["program outreport", "  implicit none", "  integer :: i"]
            for i, (c, (desc, w, right, hright)) in enumerate(zip(table, plan["cols"])):
                t = "real(8)" if c.kind == "money" else "integer" if c.number else "character(len=%d)" % w
                src.append("  %s :: c%d(%d)" % (t, i + 1, n))
            for r in range(n):
                for i, c in enumerate(table):
                    v = c.values[r]
                    lit = fortran_string(v or "") if not c.number else money(v) + "d0" if c.kind == "money" else str(v)
                    src.append("  c%d(%d) = %s" % (i + 1, r + 1, lit))

            def fmt(descs):
                parts = []
                for i, d in enumerate(descs):
                    if i:
                        parts.append("%dX" % plan["sep"][i])
                    parts.append(d)
                return "'(" + ",".join(parts) + ")'"
            heads = []
            for c, (desc, w, right, hright) in zip(table, plan["cols"]):
                # Aw sets a shorter string right-justified; one padded with blanks stands left
                pad = w - blen(c.header, cs) + len(c.header)
                heads.append(fortran_string(c.header if hright else c.header.ljust(pad)))
            src.append("  write(*,%s) %s" % (fmt(["A%d" % col[1] for col in plan["cols"]]), ", ".join(heads)))
            args = ["adjustr(c%d(i))" % (i + 1) if col[2] else "c%d(i)" % (i + 1) for i, col in enumerate(plan["cols"])]
            src.append("  do i = 1, %d" % n)
            src.append("    write(*,%s) %s" % (fmt([col[0] for col in plan["cols"]]), ", ".join(args)))
            src += ["  end do", "end program outreport"]
            return run_source(tmp, "r.f90", src, encoding(cs), ["gfortran", "-ffree-line-length-none"])
        return parallel(one, items)


class Awk(Writer):
    name, title = "awk", "awk (mawk) printf"
    profile = Profile(blank_numbers=True)
    by_bytes = True
    needs = ["mawk"]

    def plan(self, rng, table):
        charset = rng.choice(["ANSI", "UTF8"])
        header_left = rng.random() < 0.3
        cols = []
        for c in table:
            shown = [plain_value(c, v) for v in c.values]
            w = max([blen(c.header, charset)] + [blen(s, charset) for s in shown]) + rng.choice([0, 0, 1])
            right = c.number if rng.random() < 0.9 else not c.number
            cols.append((w, right, "left" if header_left else right))
        return {"charset": charset, "cols": cols, "sep": rng.choice([1, 2])}

    def render(self, items, tmp):
        def one(item):
            table, plan = item
            sep = " " * plan["sep"]
            hfmt = sep.join("%" + ("" if hr is True else "-") + str(w) + "s" for w, r, hr in plan["cols"])
            head = 'NR == 1 { printf "%s\\n", %s; next }' % (hfmt, ", ".join("$%d" % (i + 1) for i in range(len(table))))
            parts, args = [], []
            for i, (c, (w, right, hr)) in enumerate(zip(table, plan["cols"])):
                conversion = "%" + ("" if right else "-") + str(w) + (".2f" if c.kind == "money" else "d" if c.number else "s")
                if c.number and None in c.values:
                    parts.append("%s")
                    args.append('($%d == "" ? sprintf("%%%ds", "") : sprintf("%s", $%d))' % (i + 1, w, conversion, i + 1))
                else:
                    parts.append(conversion)
                    args.append("$%d" % (i + 1))
            body = '{ printf "%s\\n", %s }' % (sep.join(parts), ", ".join(args))
            rows = [[c.header for c in table]] + [[plain_value(c, c.values[r]) for c in table]
                                                  for r in range(len(table[0].values))]
            data = "".join("\t".join(r) + "\n" for r in rows).encode(encoding(plan["charset"]))
            return run(["mawk", "-F", "\t", head + "\n" + body], data)
        return parallel(one, items)


WRITERS = [CPrintf("ANSI"), CPrintf("UTF8"), PythonFormat(), Pandas(), RPrint(), Miller(False), Miller(True),
           Column_(False), Column_(True), Sqlite(), PerlFormat(), Cobol(), Fortran(), Awk()]

# ---------------------------------------------------------------------------------------------
# Where the cells stand in a report, and the limits the judge allows (as the report test judges)


def place(lines, cells):
    """Each cell's text in its line, in order, blanks between: [(field, start, end, words)] a
    line, columns in characters; None where a line does not hold the cells so."""
    if len(lines) != len(cells):
        return None
    placed = []
    for line, values in zip(lines, cells):
        at, here = 0, []
        for f, text in enumerate(values):
            if not text:
                continue
            while at < len(line) and line[at] == " ":
                at += 1
            if not line.startswith(text, at):
                return None
            here.append((f, at, at + len(text), " " in text))
            at += len(text)
            if at < len(line) and line[at] != " ":
                return None
        if line[at:].strip(" "):
            return None
        placed.append(here)
    return placed


def judge(cells, placed):
    """Whether the report is plain, and its centred values of several words beside an empty field."""
    n = len(cells[0])
    lo, hi, hstart, hend = [10 ** 9] * n, [0] * n, [0] * n, [0] * n
    for f, s, e, _ in placed[0]:
        hstart[f], hend[f] = s, e
    for line in placed:
        for f, s, e, _ in line:
            lo[f], hi[f] = min(lo[f], s), max(hi[f], e)
    bands = all(hi[f] < lo[f + 1] for f in range(n - 1))
    words, centred = True, []
    for l in range(1, len(placed)):
        line = placed[l]
        for i, (f, s, e, w) in enumerate(line):
            if not w:
                continue
            near = (i > 0 and line[i - 1][2] + 1 == s) or (i + 1 < len(line) and e + 1 == line[i + 1][1])
            lined = s == hstart[f] or e == hend[f]
            if near and not lined:
                words = False
            if not lined and f + 1 < n and not cells[l][f + 1]:
                centred.append([l, f])
    return bands and words, centred


def report_lines(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


# ---------------------------------------------------------------------------------------------

def items_of(writer, seed, count):
    """The writer's tables, layouts and cells for the seed: (number, table, plan, cells), and
    how many tables were made anew."""
    rng = random.Random("%s/%s" % (seed, writer.name))
    items, dropped = [], 0
    while len(items) < count:
        table = make_table(rng, writer.profile)
        plan = writer.plan(rng, table)
        cells = [[v.strip(" ") for v in line] for line in writer.shown(table, plan)]
        if ambiguous(writer.shown(table, plan)) or ambiguous(cells):
            dropped += 1
            continue
        items.append((len(items) + 1, table, plan, cells))
    return items, dropped


def write(outdir, seed, count):
    folder = os.path.join(outdir, "reports-outside-%s" % seed)
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for writer in WRITERS:
            missing = writer.missing()
            if missing:
                print("sdf_outside_writers: skipping %s: %s not installed" % (writer.name, ", ".join(missing)),
                      file=sys.stderr)
                continue
            items, dropped = items_of(writer, seed, count)
            texts = writer.render([(t, p) for _, t, p, _ in items], tmp)
            by_bytes_files = 0
            for (number, table, plan, cells), data in zip(items, texts):
                charset = writer.charset(plan)
                text = data.decode(encoding(charset))
                lines = report_lines(text)
                placed = place(lines, cells)
                if placed is None:
                    raise RuntimeError("%s #%d: the report does not show its table's cells:\n%s\n%s"
                                       % (writer.name, number, text, json.dumps(cells, ensure_ascii=False)))
                plain, centred = judge(cells, placed)
                by_bytes = writer.by_bytes and charset == "UTF8" and any(len(l.encode()) != len(l) for l in lines)
                by_bytes_files += by_bytes
                name = os.path.join(folder, "%s-%d" % (writer.name, number))
                with open(name + ".txt", "wb") as f:
                    f.write(data)
                side = {"writer": writer.title, "mode": "report", "charset": charset, "blank": 0, "plain": plain,
                        "by_bytes": by_bytes, "labels": None, "centred_beside_empty": centred, "cells": cells}
                with open(name + ".json", "w", encoding="utf-8") as f:
                    f.write(json.dumps(side, ensure_ascii=False) + "\n")
            print("sdf_outside_writers: %s: %d reports (%d padded by bytes), %d tables made anew"
                  % (writer.name, len(items), by_bytes_files, dropped), file=sys.stderr)
    return 0


def values_match(column, cell, value, writer):
    """A printed cell against the table's value, as a number where it is one."""
    if value is None:
        return cell == ("-" if isinstance(writer, Miller) else "")
    try:
        if column.kind == "money":
            return decimal.Decimal(cell) == decimal.Decimal(value) / 100
        if column.number:
            return int(cell) == value
    except (ValueError, decimal.InvalidOperation):
        return False
    return cell == value


def check(outdir, seed, count):
    folder = os.path.join(outdir, "reports-outside-%s" % seed)
    pick = random.Random("check/%s" % seed)
    bad = 0
    for writer in WRITERS:
        if not os.path.exists(os.path.join(folder, "%s-1.json" % writer.name)):
            print("%s: no reports" % writer.name)
            continue
        items, _ = items_of(writer, seed, count)
        ok = checked = 0
        for number, table, plan, _ in pick.sample(items, min(20, len(items))):
            name = os.path.join(folder, "%s-%d" % (writer.name, number))
            with open(name + ".json", encoding="utf-8") as f:
                side = json.load(f)
            want = [[v.strip(" ") for v in line] for line in writer.shown(table, plan)]
            problems = []
            if side["cells"] != want:
                problems.append("cells differ from the table's")
            if side["cells"][0] != [c.header for c in table]:
                problems.append("header words differ")
            for r in range(len(table[0].values)):
                for c, column in enumerate(table):
                    if not values_match(column, side["cells"][r + 1][c], column.values[r], writer):
                        problems.append("line %d field %d: %r for %r" % (r + 2, c + 1, side["cells"][r + 1][c],
                                                                         column.values[r]))
            with open(name + ".txt", "rb") as f:
                text = f.read().decode(encoding(side["charset"]))
            if place(report_lines(text), side["cells"]) is None:
                problems.append("the report does not show the cells")
            checked += 1
            if problems:
                bad += 1
                print("%s-%d: %s" % (writer.name, number, "; ".join(problems[:3])))
            else:
                ok += 1
        print("%s: %d of %d checked hold their table's values" % (writer.name, ok, checked))
    return 1 if bad else 0


def main(argv):
    checking = argv[:1] == ["--check"]
    args = argv[1:] if checking else argv
    if len(args) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    outdir, seed = args[0], args[1]
    count = int(args[2]) if len(args) > 2 else 300
    return check(outdir, seed, count) if checking else write(outdir, seed, count)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
