#!/usr/bin/env python3
"""Writes core/support/unicode_tables.inc: the letters, the decimal digits and the lower case of the
capital and title-case letters, from the Unicode database of the Python that runs it.

Usage: python3 tools/unicode-tables/make_unicode_tables.py   (with a Python whose database is the wanted
Unicode version; the file names it)
"""

import sys
import unicodedata
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent.parent / "core" / "support" / "unicode_tables.inc"
# Lowered to two code points, the only such capital: written out by the code, not the table.
CAPITAL_I_WITH_DOT = 0x130


def ranges(wanted):
    """[first, last] of each run of code points whose category is in wanted."""
    runs, start = [], None
    for cp in range(sys.maxunicode + 2):
        inside = cp <= sys.maxunicode and unicodedata.category(chr(cp)) in wanted
        if inside and start is None:
            start = cp
        elif not inside and start is not None:
            runs.append((start, cp - 1))
            start = None
    return runs


def lower_pairs():
    pairs = []
    for cp in range(sys.maxunicode + 1):
        if unicodedata.category(chr(cp)) not in ("Lu", "Lt") or cp == CAPITAL_I_WITH_DOT:
            continue
        lower = chr(cp).lower()
        assert len(lower) == 1, f"U+{cp:04X} lowers to {len(lower)} code points"
        if ord(lower) != cp:
            pairs.append((cp, ord(lower)))
    return pairs


def table(name, kind, rows):
    lines = [f"constexpr {kind} {name}[] = {{"]
    row = "  "
    for first, second in rows:
        item = f"{{0x{first:X}, 0x{second:X}}}, "
        if len(row) + len(item) > 112:
            lines.append(row.rstrip())
            row = "  "
        row += item
    lines.append(row.rstrip())
    lines.append("};")
    return "\n".join(lines)


def main():
    parts = [
        f"// Written by tools/unicode-tables/make_unicode_tables.py from Unicode {unicodedata.unidata_version}; "
        "do not edit.",
        "// Letters (categories Lu, Ll, Lt, Lm, Lo), as [first, last] runs.",
        table("kLetters", "CodeRange", ranges({"Lu", "Ll", "Lt", "Lm", "Lo"})),
        "// Decimal digits (category Nd), as [first, last] runs.",
        table("kDecimalDigits", "CodeRange", ranges({"Nd"})),
        "// Capital and title-case letters and their lower case, where it differs (U+0130 left out).",
        table("kLowerCase", "CaseMapping", lower_pairs()),
    ]
    OUT.write_text("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
