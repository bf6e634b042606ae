#!/usr/bin/env python3
"""Exit 0 when every test that failed in a ctest log (run with --output-on-failure) failed only
because LeakSanitizer's tracer crashed, 1 otherwise (or when nothing failed)."""
import re
import sys

result = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\s*(\S.*?)\s+[\d.]+ sec$")
blocks = {}  # failed test -> its output
current = None
with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for line in log:
        m = result.match(line.rstrip("\n"))
        if m:
            current = m.group(1) if m.group(2) != "Passed" else None
            if current:
                blocks[current] = []
        elif line.startswith(("The following tests FAILED", "Label Time Summary", "Total Test time")):
            current = None
        elif current:
            blocks[current].append(line)

def tracer_only(out):
    text = "".join(out)
    return "Tracer caught signal" in text and "LeakSanitizer has encountered a fatal error" in text and \
        "ERROR: AddressSanitizer" not in text and "runtime error:" not in text and "[  FAILED  ]" not in text

sys.exit(0 if blocks and all(tracer_only(o) for o in blocks.values()) else 1)
