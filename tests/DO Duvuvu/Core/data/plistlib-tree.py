# Prints each property list named on the command line (a folder stands for
# the files in it, in name order) as python3's plistlib reads it, in the terms
# the engine's tree keeps: a line "== N" before the N-th file, then one line
# per node, "depth type [key] = [value]", text as Latin-1 with '?' for
# characters beyond it, keys cut to 31 bytes and text values to 254,
# backslash, tab and line ends shown escaped; numbers and dates in one
# canonical form, data as Base64.
# A file plistlib refuses gives "error" and the reason instead.
import base64
import datetime
import os
import plistlib
import sys


def latin1(text):
    return ''.join(c if ord(c) < 256 else '?' for c in text)


# Backslash, tab and the line ends written out, one line a node.
def shown(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')


def dump(obj, depth, key, out):
    if isinstance(obj, bool):
        kind, value = 'boolean', 'true/' if obj else 'false/'
    elif isinstance(obj, int):
        kind, value = 'integer', str(obj)
    elif isinstance(obj, float):
        kind, value = 'real', '%.17g' % obj
    elif isinstance(obj, str):
        kind, value = 'string', latin1(obj)[:254]
    elif isinstance(obj, bytes):
        kind, value = 'data', base64.b64encode(obj).decode('ascii')
    elif isinstance(obj, datetime.datetime):
        # strftime's %Y leaves years before 1000 unpadded.
        kind, value = 'date', '%04d-%02d-%02dT%02d:%02d:%02dZ' % (
            obj.year, obj.month, obj.day, obj.hour, obj.minute, obj.second)
    elif isinstance(obj, dict):
        kind, value = 'dict', ''
    elif isinstance(obj, list):
        kind, value = 'array', ''
    else:
        kind, value = type(obj).__name__, repr(obj)
    out.append('%d %s [%s] = [%s]\n' % (depth, kind, shown(latin1(key)[:31]), shown(value)))
    if isinstance(obj, dict):
        for k, v in obj.items():
            dump(v, depth + 1, k, out)
    elif isinstance(obj, list):
        for v in obj:
            dump(v, depth + 1, '', out)


paths = []
for arg in sys.argv[1:]:
    if os.path.isdir(arg):
        paths.extend(os.path.join(arg, name) for name in sorted(os.listdir(arg)))
    else:
        paths.append(arg)

out = []
for n, path in enumerate(paths):
    out.append('== %d\n' % n)
    try:
        with open(path, 'rb') as f:
            dump(plistlib.load(f, fmt=plistlib.FMT_XML), 0, '', out)
    except Exception as e:
        out.append('error %s\n' % latin1(repr(e)))
sys.stdout.buffer.write(''.join(out).encode('latin-1'))
