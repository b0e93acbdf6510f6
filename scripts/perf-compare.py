#!/usr/bin/env python3
"""Figures of two builds side by side in one run (docs/performance.md): velpack decode against
gzip -dc, velpack encode, and whole unattended installations of the demo module and of a large
generated package (2,000 files, 100 MB, 10,000 registry values in one key) with the split of the
copy and registry-value phases. Every measurement is repeated ROUNDS times, the builds taking
turns, on the CPUs given (taskset); min and median are printed. Not part of ./test.

Usage: scripts/perf-compare.py OLD_BUILD NEW_BUILD [--rounds N] [--cpus 2,3] [--skip-install]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(args, stdout=None, env=None, cwd=None):
    result = subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, env=env, cwd=cwd)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(args), result.stderr.decode(errors="replace")))


def timed(args, cpus, out_path=None):
    out = open(out_path, "wb") if out_path else subprocess.DEVNULL
    start = time.perf_counter()
    result = subprocess.run(["taskset", "-c", cpus] + args, stdout=out, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if out_path:
        out.close()
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return elapsed


def summary(values):
    return min(values), statistics.median(values)


def samples(work):
    """Text (300 KB and 10 MB), a 2 MB executable and 2 MB of random bytes, as host files."""
    text = b""
    for base in ("/usr/share/common-licenses", "/usr/share/doc"):
        for directory, _, files in sorted(os.walk(base)):
            for name in sorted(files):
                if base.endswith("doc") and name != "copyright":
                    continue
                try:
                    with open(os.path.join(directory, name), "rb") as f:
                        text += f.read()
                except OSError:
                    pass
            if len(text) > 12 << 20:
                break
    while len(text) < 10 << 20:
        text += text
    executable = b""
    for path in ("/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/perl", "/bin/bash"):
        if os.path.exists(path) and os.path.getsize(path) >= 1 << 20:
            with open(path, "rb") as f:
                executable = f.read(2 << 20)
            break
    rng = random.Random(42)
    data = {
        "text 300 KB": text[:300 << 10],
        "text 10 MB": text[:10 << 20],
        "executable 2 MB": executable,
        "random 2 MB": rng.randbytes(2 << 20),
    }
    paths = {}
    for label, content in data.items():
        path = os.path.join(work, label.replace(" ", "-"))
        with open(path, "wb") as f:
            f.write(content)
        paths[label] = path
    return paths


def codec(old, new, cpus, rounds, work):
    paths = samples(work)
    print("== velpack decode against gzip -dc (whole processes; the same stream for both builds)")
    print("%-16s %-10s %12s %12s %16s" % ("sample", "program", "min ms", "median ms", "gzip/this (min, median)"))
    for label, path in paths.items():
        stream = path + ".lzh"
        run([os.path.join(new, "bin", "velpack"), "encode", path, stream])
        run(["sh", "-c", "gzip -6 -c '%s' > '%s.gz'" % (path, path)])
        times = {"gzip -dc": [], "old": [], "new": []}
        for _ in range(rounds):
            times["gzip -dc"].append(timed(["gzip", "-dc", path + ".gz"], cpus, path + ".out"))
            times["old"].append(timed([os.path.join(old, "bin", "velpack"), "decode", stream, path + ".out"], cpus))
            times["new"].append(timed([os.path.join(new, "bin", "velpack"), "decode", stream, path + ".out"], cpus))
        g_min, g_med = summary(times["gzip -dc"])
        for program, values in times.items():
            t_min, t_med = summary(values)
            print("%-16s %-10s %12.2f %12.2f %9.3f %6.3f" % (label, program, t_min * 1000, t_med * 1000,
                                                            g_min / t_min, g_med / t_med))
    print("== velpack encode (whole processes) and gzip -9")
    print("%-16s %-10s %10s %10s %12s %10s" % ("sample", "program", "min MB/s", "med MB/s", "bytes", "size/old"))
    for label in ("text 10 MB", "executable 2 MB"):
        path = paths[label]
        size_mb = os.path.getsize(path) / 1e6
        times = {"old": [], "new": [], "gzip -9": []}
        sizes = {}
        for _ in range(rounds):
            for program in ("old", "new"):
                out = "%s.%s.lzh" % (path, program)
                times[program].append(timed([os.path.join(old if program == "old" else new, "bin", "velpack"),
                                             "encode", path, out], cpus))
                sizes[program] = os.path.getsize(out)
            times["gzip -9"].append(timed(["gzip", "-9", "-c", path], cpus, path + ".9.gz"))
            sizes["gzip -9"] = os.path.getsize(path + ".9.gz")
        for program, values in times.items():
            t_min, t_med = summary(values)
            print("%-16s %-10s %10.1f %10.1f %12d %10.4f" % (label, program, size_mb / t_min, size_mb / t_med,
                                                            sizes[program], sizes[program] / sizes["old"]))


def machine(build, path):
    tool = os.path.join(build, "bin", "velmachine")
    run([tool, "init", path], stdout=subprocess.DEVNULL)
    run([tool, "add-host", path, "--release", "R15.0", "--id", "ACAD-1", "--location",
         "C:\\Program Files\\AutoCAD 2000", "--product", "AutoCAD 2000", "--language", "Deutsch", "--current"],
        stdout=subprocess.DEVNULL)
    run([tool, "add-core", path, "--release", "R15.0", "--id", "ACAD-1", "--location",
         "C:\\Program Files\\Velmorix", "--version", "4 7 0"], stdout=subprocess.DEVNULL)


def big_package(build, work):
    """The large package of scripts/perf.sh, but with its 10,000 values in one key."""
    big = os.path.join(work, "big-" + os.path.basename(os.path.normpath(build)) + "-" + str(abs(hash(build))))
    os.makedirs(big, exist_ok=True)
    package_dir = os.path.join(ROOT, "examples", "demo-module", "package")
    for name in ("lng.dat", "Acad.ver", "Core.ver", "Welcome.ger", "Copyright.ger", "Finish.ger", "banner.dat"):
        shutil.copy(os.path.join(package_dir, name), big)
    with open(os.path.join(big, "Module.ver"), "wb") as f:
        f.write(b"Groszmodul\r\n1 0 0 Win32 R15.0\r\n$(DEST_REG)\\DEFAULT_SET\\BIGMOD\r\n")
    with open(os.path.join(big, "Uninstal.txt"), "wb") as f:
        f.write(b"bigmod\\bigmod.uns\r\n; big module\r\n")
    with open(os.path.join(big, "Dirs.scr"), "wb") as f:
        f.write(b"0bigmod\r\n" + b"".join(b"0bigmod\\d%02d\r\n" % d for d in range(20)))
    with open(os.path.join(big, "RegTree.scr"), "wb") as f:
        f.write(b"0$(DEST_REG)\\DEFAULT_SET\\BIGMOD\r\n")
    rng = random.Random(7)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4000)]
    with open(os.path.join(big, "Copy.scr"), "wb") as copy:
        for i in range(2000):
            name = "f%04d.dat" % i
            data = bytearray()
            while len(data) < 52428:
                data += rng.choice(words) + (b"\r\n" if rng.random() < 0.1 else b" ")
            with open(os.path.join(big, name), "wb") as f:
                f.write(data[:52428])
            copy.write(b"2%s=bigmod\\d%02d\\%s\r\n" % (name.encode(), i % 20, name.encode()))
    with open(os.path.join(big, "Reg.scr"), "wb") as reg:
        for i in range(10000):
            reg.write(b"0$(DEST_REG)\\DEFAULT_SET\\BIGMOD=Value%05d;%d;%s\r\n" % (i, i, b"INT" if i % 2 else b"STR"))
    shutil.copy(os.path.join(build, "bin", "veluninstall"), os.path.join(big, "uninstall.exe"))
    out = os.path.join(work, os.path.basename(big) + "-setup")
    start = time.perf_counter()
    run([os.path.join(build, "bin", "velpack"), "build", "--stub", os.path.join(build, "bin", "velsetup"),
         "--out", out, big], stdout=subprocess.DEVNULL)
    return out, time.perf_counter() - start


def install(build, package, cpus, work):
    """Wall time of a whole unattended installation on a fresh machine, and its two phases."""
    m = tempfile.mkdtemp(dir=work)
    machine(build, m)
    shutil.copy(package, os.path.join(m, "drive_c", "Setup.exe"))
    fifo = os.path.join(m, "transcript")
    os.mkfifo(fifo)
    marks = []

    def reader():
        with open(fifo, "r", errors="replace") as f:
            for line in f:
                if line.startswith(("show 133 ", "end 133 ")):
                    marks.append(time.perf_counter())

    thread = threading.Thread(target=reader)
    thread.start()
    env = dict(os.environ, VELMORIX_MACHINE=m, TEMP="C:\\WINDOWS\\TEMP",
               VELMORIX_UI="script:" + os.path.join(ROOT, "scripts", "perf-answers.txt"), VELMORIX_TRANSCRIPT=fifo)
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", cpus, "./Setup.exe"], cwd=os.path.join(m, "drive_c"), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if thread.is_alive():
        try:  # a run that never opened its transcript: end the reader's wait
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
    thread.join()
    shutil.rmtree(m, ignore_errors=True)
    if len(marks) < 4:
        sys.exit("the installation with %s did not pass both phases" % build)
    return wall, marks[1] - marks[0], marks[3] - marks[2]


def installations(old, new, cpus, rounds, work):
    print("== whole installations (unattended), seconds")
    for label, maker in (("demo module", lambda b: (os.path.join(b, "demo", "demo-setup"), 0.0)),
                         ("large package", lambda b: big_package(b, work))):
        packages = {name: maker(build) for name, build in (("old", old), ("new", new))}
        if label == "large package":
            for name, (_, seconds) in packages.items():
                print("velpack build of the large package, %s: %.1f s" % (name, seconds))
        results = {"old": [], "new": []}
        for _ in range(rounds):
            for name, build in (("old", old), ("new", new)):
                results[name].append(install(build, packages[name][0], cpus, work))
        print("%-14s %-4s %18s %18s %18s" % (label, "", "whole (min, med)", "copy phase", "registry values"))
        for name, values in results.items():
            columns = ["%8.3f %8.3f" % summary([v[k] for v in values]) for k in range(3)]
            print("%-14s %-4s %s" % ("", name, "  ".join(columns)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpus", default="2,3")
    parser.add_argument("--skip-install", action="store_true")
    parser.add_argument("--skip-codec", action="store_true")
    args = parser.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    work = tempfile.mkdtemp(prefix="velperf-")
    try:
        if not args.skip_codec:
            codec(old, new, args.cpus, args.rounds, work)
        if not args.skip_install:
            installations(old, new, args.cpus, args.rounds, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
