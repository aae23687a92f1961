"""The includes of a source tree as the compiler resolves them, for the folder checks.

A quoted include is looked for in the including file's own folder first, then in the tree's
root (the one include path the build gives src/); an angle include only in the root. Paths
may hold `..`: the file found is the one the compiler would open. Includes that land outside
the tree (system and library headers) are not the tree's concern and are skipped. An include
inside a block comment or an `#if 0` block (up to its `#else`) is none: the compiler never
reads it.
"""

import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# A string or character literal (kept whole, so "a/*b" opens no comment) or a comment.
LITERAL_OR_COMMENT = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/',
                                re.S)
CONDITIONAL = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)')


def _without_comments(text):
    """The text with its block comments blanked (their line breaks kept)."""
    def blank(m):
        t = m.group(0)
        return '\n' * t.count('\n') if t.startswith('/*') else t
    return LITERAL_OR_COMMENT.sub(blank, text)


def live_lines(text):
    """The lines the preprocessor reads: outside block comments and `#if 0` blocks."""
    dead = []  # per open conditional: whether its current branch is left out
    for line in _without_comments(text).splitlines():
        m = CONDITIONAL.match(line)
        if m:
            directive, rest = m.group(1), m.group(2).split('//')[0].strip()
            if directive in ('if', 'ifdef', 'ifndef'):
                dead.append(directive == 'if' and rest in ('0', 'false'))
            elif directive in ('else', 'elif') and dead:
                # The branch after an `#if 0` is read; any other condition counts as read.
                dead[-1] = False
            elif directive == 'endif' and dead:
                dead.pop()
            continue
        if not any(dead):
            yield line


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
                text = f.read()
            if '#' in text:
                for line in live_lines(text):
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
