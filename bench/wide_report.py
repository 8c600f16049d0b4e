"""A report of 1,100 columns as pandas' to_string(index=False) sets it: every column, header
word included, right-aligned in its width, one blank apart; integers, numbers with two
decimals and words. Written twice: as it is, and with one bad last line, in which one column's
value runs into the next one's, so that no column between the two is blank in every line.
Usage: wide_report.py <good file> <bad file> <data lines>"""
import random
import sys

good, bad, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
random.seed(59)
columns = 1100
words = ["Anna", "Bert", "Rom", "Bonn", "Ulm", "Oslo", "Lamp", "Mug", "Chair", "Kettle"]
heads = ["c%04d" % i for i in range(columns)]


def cell(c):
    k = c % 3
    if k == 0:
        return str(random.randint(0, 99999))
    if k == 1:
        return "%d.%02d" % (random.randint(-999, 9999), random.randint(0, 99))
    return random.choice(words)


rows = [[cell(c) for c in range(columns)] for _ in range(count)]
widths = [max(len(heads[c]), max(len(r[c]) for r in rows)) for c in range(columns)]


def line(cells):
    return " ".join(v.rjust(w) for v, w in zip(cells, widths))


text = line(heads) + "\r\n" + "".join(line(r) + "\r\n" for r in rows)
with open(good, "w", newline="") as f:
    f.write(text)
# The bad line: the value of a word column in the middle fills its column and runs over the
# blank after it into the next column's value, which fills its column too: with the header line
# alone no reading keeps the two apart.
last = [cell(c) for c in range(columns)]
middle = columns // 2 - (columns // 2) % 3 + 2
last[middle] = "X" * widths[middle]
last[middle + 1] = "9" * widths[middle + 1]
bad_line = line(last)
at = sum(widths[: middle + 1]) + middle
bad_line = bad_line[:at] + "X" + bad_line[at + 1 :]
with open(bad, "w", newline="") as f:
    f.write(text + bad_line + "\r\n")
