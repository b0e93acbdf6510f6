#!/usr/bin/env python3
"""Checks that the seam's headers can stand beside the system's <windows.h>.

The native backend includes both in one file, so the seam's headers (and what they include of
ours) must declare no name that <windows.h> declares too. Two checks, with the mingw-w64 compiler:
  1. one translation unit that includes <windows.h> and then every header of platform/ui/seam
     compiles (-fsyntax-only, C++20): no type, function or constant clashes;
  2. no identifier of those headers is a macro of <windows.h> (a macro would silently rename our
     name in that file only: WindowKind::MessageBox would become MessageBoxA there).
Usage: seam-beside-windows.py COMPILER SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile


def run(compiler, args, text):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        return subprocess.run([compiler, *args, path], capture_output=True, text=True)
    finally:
        os.unlink(path)


def macros(compiler, root, text):
    r = run(compiler, ["-std=c++20", "-dM", "-E", "-I", root], text)
    if r.returncode != 0:
        sys.exit("cannot preprocess:\n" + r.stderr)
    return {m.group(1) for m in re.finditer(r"^#define\s+([A-Za-z_]\w*)", r.stdout, re.M)}


def identifiers(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\])*"', " ", text)
    text = re.sub(r"^\s*#\s*(include|pragma)[^\n]*", " ", text, flags=re.M)
    return set(re.findall(r"[A-Za-z_]\w*", text))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    compiler, root = sys.argv[1], os.path.abspath(sys.argv[2])
    seam = os.path.join(root, "platform", "ui", "seam")
    headers = sorted(f for f in os.listdir(seam) if f.endswith(".h"))
    includes = "".join(f'#include "platform/ui/seam/{h}"\n' for h in headers)

    faults = []
    unit = "#include <windows.h>\n" + includes + "int main() { return 0; }\n"
    r = run(compiler, ["-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror", "-I", root], unit)
    if r.returncode != 0:
        faults.append("the seam's headers do not compile after <windows.h>:\n" + r.stderr)

    # The macros <windows.h> adds to those of the standard headers the seam uses.
    standard = "#include <cstdint>\n#include <memory>\n#include <string>\n#include <vector>\n"
    added = macros(compiler, root, standard + "#include <windows.h>\n") - macros(compiler, root, standard)
    # Everything the seam's headers bring of ours (the window types of platform/win included).
    ours = set()
    r = run(compiler, ["-std=c++20", "-M", "-I", root], includes)
    for dep in r.stdout.replace("\\\n", " ").split():
        if dep.startswith(root + "/platform/") and dep.endswith(".h"):
            for name in sorted(identifiers(dep) & added):
                faults.append(f"{os.path.relpath(dep, root)}: '{name}' is a macro of <windows.h>")
            ours.add(dep)
    if not ours:
        faults.append("no header of platform/ui/seam found")

    for f in faults:
        print(f)
    if not faults:
        print(f"{len(ours)} headers of the seam compile beside <windows.h>, no name is one of its macros")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
