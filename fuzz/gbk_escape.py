#!/usr/bin/env python3
"""Rewrites C++ sources for a compiler that keeps narrow literals in UTF-8 (clang has no
-fexec-charset=GB18030): every non-ASCII character of an ordinary narrow string or character literal
becomes octal escapes of its GB18030 (= GBK) bytes, so the object code holds the same bytes as a
gcc build with -fexec-charset=GB18030. Comments, u8/u/U/L literals and everything else stay as written.

  gbk_escape.py IN OUT           one file
  gbk_escape.py --tree SRC DST   copies the whole source tree SRC to DST (every folder but the
                                 hidden ones and the build folders, build*), rewriting .h/.cpp files
                                 and copying the rest; a file left unchanged in DST is not touched,
                                 so rebuilds stay incremental. The whole tree, never a list of its
                                 folders: a source any target of the build names is always there.
"""
import os
import shutil
import sys

SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')
PREFIXES = {'u8', 'u', 'U', 'L', 'R', 'u8R', 'uR', 'UR', 'LR'}


def octal(text):
    return ''.join('\\%03o' % b for b in text.encode('gb18030'))


def escape_body(body):
    """The body of an ordinary literal with its non-ASCII characters as octal escapes. Escapes of
    the source stay as they are; an octal escape is never longer than three digits, so the
    characters after it are never read into it."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\' and i + 1 < len(body):
            out.append(body[i:i + 2])
            i += 2
        elif ord(c) > 0x7F:
            out.append(octal(c))
            i += 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def escape_raw(body):
    """A raw literal's characters as the body of an ordinary literal."""
    out = []
    for c in body:
        if c == '\\':
            out.append('\\\\')
        elif c == '"':
            out.append('\\"')
        elif c == '\n':
            out.append('\\n')
        elif c == '\t':
            out.append('\\t')
        elif c == '?':
            out.append('\\?')
        elif ord(c) > 0x7F:
            out.append(octal(c))
        else:
            out.append(c)
    return ''.join(out)


def quoted_end(src, start, quote):
    """The index after the closing quote of a literal whose opening quote is at `start`."""
    i = start + 1
    while i < len(src):
        if src[i] == '\\':
            i += 2
            continue
        if src[i] == quote or src[i] == '\n':
            return i + 1
        i += 1
    return i


def rewrite(src):
    out = []
    i = 0
    n = len(src)
    while i < n:
        c = src[i]
        if src.startswith('//', i):
            end = src.find('\n', i)
            end = n if end < 0 else end
            out.append(src[i:end])
            i = end
        elif src.startswith('/*', i):
            end = src.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(src[i:end])
            i = end
        elif c.isalpha() or c == '_':
            j = i
            while j < n and (src[j].isalnum() or src[j] == '_'):
                j += 1
            word = src[i:j]
            if word in PREFIXES and j < n and src[j] in '"\'':
                if word.endswith('R') and src[j] == '"':
                    open_paren = src.find('(', j)
                    delim = src[j + 1:open_paren]
                    close = src.find(')' + delim + '"', open_paren)
                    body = src[open_paren + 1:close]
                    end = close + len(delim) + 2
                    if word == 'R' and any(ord(ch) > 0x7F for ch in body):
                        out.append('"' + escape_raw(body) + '"')
                    else:
                        out.append(src[i:end])
                else:
                    end = quoted_end(src, j, src[j])
                    out.append(src[i:end])  # a u8, u, U or L literal keeps its characters
                i = end
            else:
                out.append(word)
                i = j
        elif c.isdigit() or (c == '.' and i + 1 < n and src[i + 1].isdigit()):
            # A pp-number, digit separators (1'000) and exponent signs included.
            j = i + 1
            while j < n:
                if src[j] in '+-' and src[j - 1] in 'eEpP':
                    j += 1
                elif src[j].isalnum() or src[j] in '_.':
                    j += 1
                elif src[j] == '\'' and j + 1 < n and (src[j + 1].isalnum() or src[j + 1] == '_'):
                    j += 1
                else:
                    break
            out.append(src[i:j])
            i = j
        elif c in '"\'':
            end = quoted_end(src, i, c)
            out.append(c + escape_body(src[i + 1:end - 1]) + c)
            i = end
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def rewrite_file(source, target):
    if source.endswith(SUFFIXES):
        with open(source, encoding='utf-8') as f:
            text = rewrite(f.read())
        data = text.encode('utf-8')
    else:
        with open(source, 'rb') as f:
            data = f.read()
    if os.path.exists(target):
        with open(target, 'rb') as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(target) or '.', exist_ok=True)
    with open(target, 'wb') as f:
        f.write(data)
    shutil.copymode(source, target)


def rewrite_tree(src_root, dst_root):
    src_root = os.path.abspath(src_root)
    dst_root = os.path.abspath(dst_root)
    for folder, dirs, files in os.walk(src_root):
        # Hidden folders, build folders and the copy itself (when it lies inside the tree) stay out.
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))
                   and os.path.join(folder, d) != dst_root]
        for name in files:
            source = os.path.join(folder, name)
            rewrite_file(source, os.path.join(dst_root, os.path.relpath(source, src_root)))


def main(argv):
    if len(argv) == 4 and argv[1] == '--tree':
        rewrite_tree(argv[2], argv[3])
    elif len(argv) == 3:
        rewrite_file(argv[1], argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
