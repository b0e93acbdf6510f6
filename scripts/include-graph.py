#!/usr/bin/env python3
"""The include graph of platform/: reports circles and arrows that run back up a layer.

Faults (exit code 1, one line each):
  - a circle of headers (a.h includes b.h, which includes a.h again, however far round);
  - a circle of modules that passes through the seam or through the class library (platform/afx):
    a module is X.h and X.cpp of one folder together, as a reader sees a class, with an arrow to
    each module one of its files includes;
  - a leaf header (LEAVES) that includes anything of ours but another leaf;
  - an arrow from a folder to a folder it must not depend on (LAYERS).
Circles of modules elsewhere (in platform/win: the host-file helpers take WinFile.h's constants
while the file functions are built on them; the running-object table writes class ids with
WinCom's text conversions while WinCom's active objects are kept in it) are listed as notes and
do not fail the check.
Usage: include-graph.py [SOURCE_DIR] [--dot]   (--dot prints the module graph in Graphviz form)
"""
import os
import re
import sys

# Folders of platform/ from the bottom up, and the folders each may include.
# A folder not named here may include none of platform/ (a new folder must say where it stands).
LAYERS = {
    "platform/win": {"platform/win"},
    # The native Win32 side of the same API implements its headers.
    "platform/win/native": {"platform/win/native", "platform/win"},
    "platform/ui/seam": {"platform/ui/seam", "platform/win"},
    "platform/afx": {"platform/afx", "platform/ui/seam", "platform/win"},
    "platform/ui/script": {"platform/ui/script", "platform/ui/seam", "platform/win"},
    "platform/ui/console": {"platform/ui/console", "platform/ui/seam", "platform/win"},
    "platform/ui/gui": {"platform/ui/gui", "platform/ui/seam", "platform/win"},
    # The native backend sees the seam alone (beside the system's <windows.h>).
    "platform/ui/win32": {"platform/ui/win32", "platform/ui/seam"},
    # The one file that picks a backend knows the drivers of every backend.
    "platform/ui": {"platform/ui", "platform/ui/seam", "platform/ui/script", "platform/ui/console",
                    "platform/ui/gui", "platform/ui/win32", "platform/win"},
}

# Headers that everything may include and that include nothing of ours but each other.
LEAVES = {
    "platform/win/WinTypes.h",
    "platform/win/WindowTypes.h",
    "platform/win/WinUserTypes.h",
}

# Folders where no circle of modules may pass: a lower layer there reaches a higher one only
# through an interface it defines itself (the window table through WindowObject, CWnd through
# CWndClasses), never by including it.
STRICT_CIRCLES = ("platform/ui/seam/", "platform/afx/")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def files(root):
    """{file: set of included paths} for every .h/.cpp below platform/."""
    graph = {}
    base = os.path.join(root, "platform")
    for folder, dirs, names in os.walk(base):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in names:
            if os.path.splitext(name)[1] not in (".h", ".cpp"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                graph[os.path.relpath(path, root)] = set(INCLUDE.findall(f.read()))
    return graph


def modules(root):
    """{module: set of included paths} for every .h/.cpp below platform/."""
    graph = {}
    base = os.path.join(root, "platform")
    for folder, dirs, files in os.walk(base):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            path = os.path.join(folder, name)
            module = os.path.relpath(os.path.join(folder, stem), root)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            graph.setdefault(module, set()).update(INCLUDE.findall(text))
    return graph


def arrows(graph):
    """{module: set of modules it includes} (only includes of platform/ modules that exist)."""
    result = {}
    for module, includes in graph.items():
        targets = set()
        for inc in includes:
            target = os.path.splitext(inc)[0]
            if target in graph and target != module:
                targets.add(target)
            elif target == module:
                pass  # X.cpp includes X.h
        result[module] = targets
    return result


def circles(edges):
    """The strongly connected sets of more than one node (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main(argv):
    root = "."
    dot = False
    for a in argv[1:]:
        if a == "--dot":
            dot = True
        else:
            root = a
    graph = modules(root)
    edges = arrows(graph)
    if dot:
        print("digraph platform {")
        for m in sorted(edges):
            for t in sorted(edges[m]):
                print(f'  "{m}" -> "{t}";')
        print("}")
        return 0
    faults, notes = [], []
    headers = files(root)
    header_edges = {f: {i for i in inc if i in headers and i != f} for f, inc in headers.items()}
    for group in circles(header_edges):
        faults.append("circle of headers: " + " -> ".join(group))
    for group in circles(edges):
        line = "circle of modules: " + " -> ".join(group)
        if any(m.startswith(STRICT_CIRCLES) for m in group):
            faults.append(line)
        else:
            notes.append(line)
    for leaf in sorted(LEAVES):
        for inc in sorted(headers.get(leaf, ())):
            if inc.startswith("platform/") and inc not in LEAVES:
                faults.append(f"leaf: {leaf} includes {inc}")
    for module, includes in sorted(graph.items()):
        folder = os.path.dirname(module)
        allowed = LAYERS.get(folder)
        for inc in sorted(includes):
            if not inc.startswith("platform/"):
                continue
            target = os.path.dirname(inc)
            if allowed is None or target not in allowed:
                faults.append(f"upward: {module} includes {inc}")
    for n in notes:
        print("note: " + n)
    for f in faults:
        print(f)
    if not faults:
        print(f"include graph of platform/: {len(edges)} modules, no circle of headers, none through the seam "
              "or the class library, no arrow back up")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
