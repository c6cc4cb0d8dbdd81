# Writes count random property lists with python3's plistlib, in its XML
# form, as <folder>/NNNN.plist: a root dict of every kind of value, nested
# containers (empty ones too), text of every kind XML holds (beyond Latin-1,
# markup, line ends), numbers at their edges, data and dates. Within a dict no
# two keys share their first 31 characters as the engine holds them.
#   plistlib-random.py folder count seed
import datetime
import os
import plistlib
import random
import sys

# What text may hold: plistlib refuses the control characters.
PIECES = ['a', 'Z', '7', ' ', '\t', '\n', '\r\n', '<', '>', '&', '"', "'", ';', '#', ']]>', '<!--',
          '\u00e9', '\u00ff', '\u00a0', '\u20ac', '\u65e5', '\U0001f600', 'Key', '&amp;', '&#233;']


def text(rng, longest):
    return ''.join(rng.choice(PIECES) for _ in range(rng.randrange(longest + 1)))


def latin1_key(key):
    return ''.join(c if ord(c) < 256 else '?' for c in key.replace('\r\n', '\n'))[:31]


def value(rng, depth):
    kinds = ['string', 'integer', 'real', 'bool', 'data', 'date']
    if depth < 4:
        kinds += ['array', 'dict'] * 2
    kind = rng.choice(kinds)
    if kind == 'string':
        return text(rng, rng.choice([3, 12, 120]))
    if kind == 'integer':
        return rng.choice([0, 1, -1, rng.randrange(-1000, 1000), -(1 << 63), (1 << 64) - 1,
                           rng.randrange(-(1 << 63), 1 << 63)])
    if kind == 'real':
        return rng.choice([0.0, -0.0, 0.5, 1e300, -2.5e-300, float('inf'), float('-inf'),
                           rng.uniform(-1e6, 1e6)])
    if kind == 'bool':
        return rng.random() < 0.5
    if kind == 'data':
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 2, 3, 40, 100])))
    if kind == 'date':
        return datetime.datetime(rng.randrange(1, 10000), rng.randrange(1, 13), rng.randrange(1, 29),
                                 rng.randrange(24), rng.randrange(60), rng.randrange(60))
    if kind == 'array':
        return [value(rng, depth + 1) for _ in range(rng.randrange(5))]
    return dictionary(rng, depth + 1, rng.randrange(6))


def dictionary(rng, depth, size):
    entries = {}
    held = set()
    while len(entries) < size:
        key = text(rng, rng.choice([4, 8, 40]))
        if latin1_key(key) in held:
            continue
        held.add(latin1_key(key))
        entries[key] = value(rng, depth)
    return entries


folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
for n in range(count):
    with open(os.path.join(folder, '%04d.plist' % n), 'wb') as f:
        plistlib.dump(dictionary(rng, 0, rng.randrange(1, 12)), f, fmt=plistlib.FMT_XML, sort_keys=False)
