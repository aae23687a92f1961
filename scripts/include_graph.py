"""The includes of a source tree as the compiler resolves them, for the folder checks.

A quoted include is looked for in the including file's own folder first, then in the tree's
root (the one include path the build gives src/); an angle include only in the root. Paths
may hold `..`: the file found is the one the compiler would open. Includes that land outside
the tree (system and library headers) are not the tree's concern and are skipped.
"""

import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def _inside(root, path):
    real = os.path.realpath(path)
    if real != root and real.startswith(root + os.sep):
        return os.path.relpath(real, root).replace(os.sep, '/')
    return None


def resolve(src_dir, source_path, quote, name):
    """The tree-relative path of the header the include opens, or None when it is outside."""
    bases = ([os.path.dirname(source_path)] if quote == '"' else []) + [src_dir]
    for base in bases:
        # Not normalised first: "a/../b.h" opens only where a exists, as the compiler finds it.
        candidate = os.path.join(base, name)
        if os.path.isfile(candidate):
            return _inside(os.path.realpath(src_dir), candidate)
    return None


def folder_of(relative):
    """The top folder of a tree-relative path, or None for a file at the root."""
    parts = relative.split('/')
    return parts[0] if len(parts) > 1 else None


def includes(src_dir):
    """(source, include as written, header) for each include of the tree resolving inside it."""
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            source = os.path.relpath(path, src_dir).replace(os.sep, '/')
            with open(path, encoding='utf-8', errors='replace') as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = resolve(src_dir, path, m.group(1), m.group(2))
                    if header is not None:
                        written = m.group(1) + m.group(2) + ('>' if m.group(1) == '<' else '"')
                        yield source, written, header


def folder_links(src_dir):
    """(source, include as written, source's folder, header's folder) for each include that
    crosses from one top folder of the tree to another."""
    for source, written, header in includes(src_dir):
        start, end = folder_of(source), folder_of(header)
        if start is not None and end is not None and start != end:
            yield source, written, start, end
