"""Times python-docx building the Word report of a history folder, as the baseline of the
reports benchmark. Prints one line per variant: "<name> <median ms> <runs>".

usage: docx_python_bench.py FOLDER OUTPUT RUNS
"""
import os
import re
import statistics
import sys
import time

from docx import Document
from docx.shared import Mm, RGBColor

PATTERN = re.compile(r"^(\d{3,})\t")


def find_listing_each_time(folder, seq):
    if not os.path.exists(folder):
        return None
    for name in os.listdir(folder):
        if name.startswith(seq + "_") and name.lower().endswith(".png"):
            return os.path.join(folder, name)
    return None


def make_find_listing_once(folder):
    first = {}
    for name in os.listdir(folder):
        prefix, underscore, _ = name.partition("_")
        if underscore and name.lower().endswith(".png"):
            first.setdefault(prefix, os.path.join(folder, name))
    return lambda _folder, seq: first.get(seq)


def build(folder, output, find):
    document = Document()
    seen = False
    with open(os.path.join(folder, "history.txt"), encoding="utf-8") as history:
        for line in history:
            line = line.rstrip("\r\n")
            match = PATTERN.match(line)
            if not match:
                continue
            seen = True
            document.add_heading("  ".join(line.split("\t")), level=1)
            image = find(folder, match.group(1))
            if image and os.path.exists(image):
                document.add_picture(image, width=Mm(150))
            else:
                run = document.add_paragraph().add_run("（画像が見つかりません）")
                run.italic = True
                run.font.color.rgb = RGBColor(150, 150, 150)
    if not seen:
        document.add_paragraph("条件に一致する履歴はありません。")
    document.save(output)


def main():
    folder, output, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    variants = [
        # The folder listed for every record, as the report's lookup is described.
        ("listing-per-record", lambda: build(folder, output, find_listing_each_time)),
        # The folder listed once: python-docx's own cost.
        ("listing-once", lambda: build(folder, output, make_find_listing_once(folder))),
    ]
    for name, variant in variants:
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            variant()
            times.append((time.perf_counter() - start) * 1000)
        print(f"{name} {statistics.median(times):.1f} {runs}", flush=True)


main()
