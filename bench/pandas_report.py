"""A product list as pandas' DataFrame.to_string(index=False) sets it: a running id, a product
name, a quantity, a price and a city, every column, header word included, right-aligned in its
width, one blank apart; the id widens on the way, as a running id does. Written twice: with one
bad line, in which a product name too long for its column runs over the blank before it into the
id column, so that no reading keeps the two apart, and without that line.
Usage: pandas_report.py <good file> <bad file> <data lines> [bad line number in the file, default 50]"""
import random
import sys

good, bad, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
bad_at = int(sys.argv[4]) if len(sys.argv) > 4 else 50
random.seed(64)
heads = ["id", "product", "qty", "price", "city"]
products = ["Desk Lamp", "Tea Pot", "Chair", "Printer X", "Mug", "Kettle", "Oak Shelf"]
cities = ["Rom", "Bonn", "Ulm", "New York", "Los Angeles", "Bad Ems"]


def row(i):
    return [str(i), "%s %d" % (random.choice(products), random.randint(1, 999)), str(random.randint(0, 9999)),
            "%d.%02d" % (random.randint(0, 9999), random.randint(0, 99)), random.choice(cities)]


rows = [row(i) for i in range(count)]
widths = [max(len(heads[c]), max(len(r[c]) for r in rows)) for c in range(len(heads))]


def line(cells):
    return " ".join(v.rjust(w) for v, w in zip(cells, widths))


lines = [line(heads)] + [line(r) for r in rows]
# The bad line replaces the data line at `bad_at`: a product name too long for its column,
# right-aligned as pandas sets it, runs over the blank before it into the id column.
cells = list(rows[bad_at - 2])
text = line(cells)
start = widths[0] + 1
name = cells[1] + " Deluxe"
lines[bad_at - 1] = text[: max(start + widths[1] - len(name), 0)] + name + text[start + widths[1]:]
with open(bad, "w", newline="") as f:
    f.write("".join(l + "\n" for l in lines))
# the same file without its bad line
with open(good, "w", newline="") as f:
    f.write("".join(l + "\n" for n, l in enumerate(lines, 1) if n != bad_at))
