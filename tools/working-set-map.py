#!/usr/bin/env python3
"""Where a key's working set lies: the lines file that
`terminal_bench --working-set FILE` writes, mapped to the program's
functions and objects.

  tools/working-set-map.py PROGRAM LINES-FILE [--inlined] [--top N]

For each function of PROGRAM: the code lines a key touches in it, the lines
its instructions would fill packed together, and the difference (lines
shared with code the key does not run); then the data lines by object, the
stack and the libraries apart. With --inlined (PROGRAM built with -g), the
bytes run a key are also given by the source function they were inlined
from, which is what a change to the code moves. PROGRAM must be the very
file measured: valgrind loads a position-independent program at 0x108000.
"""
import bisect
import collections
import subprocess
import sys

LOAD = 0x108000
STACK = 0x1000000000


def symbols(program):
    code, data = [], []
    listing = subprocess.run(['nm', '-C', '-S', '--defined-only', program],
                             capture_output=True, text=True, check=True).stdout
    for row in listing.splitlines():
        parts = row.split(' ', 3)
        if len(parts) != 4:
            continue
        entry = (int(parts[0], 16), int(parts[1], 16),
                 parts[3].replace('(anonymous namespace)::', ''))
        (code if parts[2] in 'tTwW' else data).append(entry)
    return sorted(code), sorted(data)


def finder(table):
    starts = [entry[0] for entry in table]

    def find(offset, span=1):
        i = bisect.bisect_right(starts, offset + span - 1) - 1
        while i >= 0 and table[i][0] + max(table[i][1], 1) <= offset:
            i -= 1
            if i >= 0 and offset - table[i][0] > 1 << 20:
                break
        if i >= 0 and table[i][0] <= offset + span - 1 < table[i][0] + max(table[i][1], 1) + span:
            return table[i][2]
        return None
    return find


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, lines_file = argv[1], argv[2]
    inlined = '--inlined' in argv
    top = int(argv[argv.index('--top') + 1]) if '--top' in argv else 40
    code, data = symbols(program)
    find_code, find_data = finder(code), finder(data)
    end = max(e[0] + e[1] for e in code + data)
    with open(lines_file) as f:
        heading = f.readline().strip()
        rows = [row.split() for row in f]
    keys = int(heading.split(',')[-1].split()[0])

    def place(address, find):
        if address >= STACK:
            return '[stack]'
        if not LOAD <= address < LOAD + end:
            return '[libraries]'
        return find(address - LOAD, 64) or '[%x]' % (address - LOAD)

    lines, packed, objects = (collections.defaultdict(float) for _ in range(3))
    run = []
    for row in rows:
        address = int(row[1], 16)
        if row[0] == 'code':
            lines[place(address, find_code)] += int(row[2]) / keys
        elif row[0] == 'data':
            objects[place(address, find_data)] += int(row[2]) / keys
        elif row[0] == 'instruction':
            name = place(address, lambda o, s: find_code(o))
            packed[name] += int(row[2]) * int(row[3]) / keys / 64
            if LOAD <= address < LOAD + end:
                run.append((address - LOAD, int(row[2]) * int(row[3]) / keys))
    print(heading)
    print('code: %.1f lines a key, %.1f packed; data: %.1f lines a key' %
          (sum(lines.values()), sum(packed.values()), sum(objects.values())))
    print('\n lines packed  waste  function')
    for name in sorted(lines, key=lambda n: -lines[n])[:top]:
        print('%6.1f %6.1f %6.1f  %s' % (lines[name], packed[name],
                                         lines[name] - packed[name], name[:90]))
    print('\n lines  object')
    for name in sorted(objects, key=lambda n: -objects[n])[:top]:
        print('%6.1f  %s' % (objects[name], name[:90]))
    if inlined and run:
        listing = subprocess.run(
            ['addr2line', '-f', '-i', '-C', '-e', program, '-a'] +
            ['%x' % offset for offset, _ in run],
            capture_output=True, text=True, check=True).stdout.splitlines()
        chains, i = [], 0
        while i < len(listing):
            if listing[i].startswith('0x'):
                chains.append([])
                i += 1
            else:
                chains[-1].append(listing[i].replace('(anonymous namespace)::', ''))
                i += 2
        by_source = collections.defaultdict(float)
        for (_, size), chain in zip(run, chains):
            by_source[chain[0].split('(')[0] if chain else '?'] += size
        print('\n bytes  source function (innermost, inlined or not)')
        for name in sorted(by_source, key=lambda n: -by_source[n])[:top]:
            print('%6.0f  %s' % (by_source[name], name[:90]))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
