#!/usr/bin/env python3
"""Checks that no exported interface of a library depends on the width of
time_t or of file offsets, so that a caller built without 64-bit time and
offsets meets the same functions and records as the library itself.

    abi32.py LIBRARY [--headers DIR --entry HEADER --cc COMPILER [--cflags FLAGS]]

1. Every symbol the library exports is looked up in its debug information;
   the types of its parameters, its result or its object are followed through
   pointers, arrays, qualifiers, typedefs, function types and the members and
   bases of records, to the end.
2. With --headers: HEADER is preprocessed as a C caller would (COMPILER with
   FLAGS), and every line that comes from a file under DIR is searched.
Either fails on a type whose size or layout the C library makes depend on
_TIME_BITS or _FILE_OFFSET_BITS (time_t, off_t, struct stat and their kin).
A library without debug information cannot be checked: exit code 77.
"""
import argparse
import re
import subprocess
import sys

# Types whose layout follows _TIME_BITS or _FILE_OFFSET_BITS on i386.
TYPEDEFS = {
    "time_t", "__time_t", "__time64_t", "off_t", "__off_t", "off64_t", "__off64_t", "loff_t",
    "__loff_t", "ino_t", "__ino_t", "ino64_t", "__ino64_t", "blkcnt_t", "__blkcnt_t",
    "blkcnt64_t", "__blkcnt64_t", "fsblkcnt_t", "__fsblkcnt_t", "fsblkcnt64_t",
    "__fsblkcnt64_t", "fsfilcnt_t", "__fsfilcnt_t", "fsfilcnt64_t", "__fsfilcnt64_t", "rlim_t",
    "__rlim_t", "rlim64_t", "__rlim64_t", "fpos_t", "fpos64_t", "__fpos_t", "__fpos64_t",
    "__suseconds64_t",
}
RECORDS = {
    "stat", "stat64", "timespec", "__timespec64", "timeval", "__timeval64", "utimbuf",
    "__utimbuf64", "dirent", "dirent64", "itimerspec", "__itimerspec64", "itimerval",
    "__itimerval64", "timex", "__timex64", "ntptimeval", "timeb", "statfs", "statfs64",
    "statvfs", "statvfs64", "rusage", "__rusage64", "flock", "flock64", "_G_fpos_t",
    "_G_fpos64_t", "msqid_ds", "semid_ds", "shmid_ds", "sched_param", "utmp", "utmpx",
}
RECORD_TAGS = {"DW_TAG_structure_type", "DW_TAG_union_type", "DW_TAG_class_type"}
FOLLOWED = {"DW_TAG_pointer_type", "DW_TAG_reference_type", "DW_TAG_rvalue_reference_type",
            "DW_TAG_const_type", "DW_TAG_volatile_type", "DW_TAG_restrict_type",
            "DW_TAG_atomic_type", "DW_TAG_array_type", "DW_TAG_typedef",
            "DW_TAG_ptr_to_member_type"}

DIE_LINE = re.compile(r"^\s*<(\d+)><([0-9a-f]+)>: Abbrev Number: \d+(?: \((\w+)\))?")
ATTR_LINE = re.compile(r"^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:\s*(.*)$")
REF = re.compile(r"<0x([0-9a-f]+)>")
NAME = re.compile(r"^\([\w ]+\)\s*(?:\((?:indirect[^)]*|offset: 0x[0-9a-f]+)\):\s*)?(.*)$")


class Die:
    __slots__ = ("tag", "attrs", "children")

    def __init__(self, tag):
        self.tag = tag
        self.attrs = {}
        self.children = []

    def name(self):
        value = self.attrs.get("DW_AT_name")
        if value is None:
            return None
        m = NAME.match(value)
        return (m.group(1) if m else value).strip()

    def ref(self, attr):
        m = REF.search(self.attrs.get(attr, ""))
        return int(m.group(1), 16) if m else None


def read_dies(library):
    text = subprocess.run(["readelf", "--debug-dump=info", "--wide", library],
                          capture_output=True, text=True, check=True).stdout
    dies, stack, current = {}, [], None
    for line in text.splitlines():
        m = DIE_LINE.match(line)
        if m:
            depth, offset, tag = int(m.group(1)), int(m.group(2), 16), m.group(3)
            current = None
            del stack[depth:]
            if tag is None:  # the end of a list of children
                continue
            current = Die(tag)
            dies[offset] = current
            if 0 < depth <= len(stack) and stack[depth - 1] is not None:
                stack[depth - 1].children.append(offset)
            stack.extend([None] * (depth - len(stack)))
            stack.append(current)
            continue
        if current is not None:
            a = ATTR_LINE.match(line)
            if a:
                current.attrs[a.group(1)] = a.group(2)
    return dies


def exported_symbols(library):
    text = subprocess.run(["nm", "-D", "--defined-only", library],
                          capture_output=True, text=True, check=True).stdout
    return sorted({line.split()[-1] for line in text.splitlines() if line.strip()})


class Checker:
    def __init__(self, dies):
        self.dies = dies
        self.problems = []
        self.walked = set()
        self.definitions = {}
        self.by_symbol = {}
        for offset, d in dies.items():
            if d.tag in RECORD_TAGS and "DW_AT_declaration" not in d.attrs and d.name():
                self.definitions.setdefault((d.tag, d.name()), []).append(offset)
            if d.tag in ("DW_TAG_subprogram", "DW_TAG_variable"):
                for symbol in self.symbol_names(d):
                    self.by_symbol.setdefault(symbol, []).append(offset)

    def origin(self, d):
        """The declaration a definition completes or an instance stems from."""
        for attr in ("DW_AT_specification", "DW_AT_abstract_origin"):
            ref = d.ref(attr)
            if ref is not None and ref in self.dies:
                return self.dies[ref]
        return None

    def symbol_names(self, d):
        seen = 0
        while d is not None and seen < 8:
            for attr in ("DW_AT_linkage_name", "DW_AT_MIPS_linkage_name"):
                if attr in d.attrs:
                    yield NAME.match(d.attrs[attr]).group(1).strip()
            if "DW_AT_external" in d.attrs and d.name():
                yield d.name()
            d = self.origin(d)
            seen += 1

    def type_of(self, d):
        while d is not None:
            ref = d.ref("DW_AT_type")
            if ref is not None:
                return ref
            d = self.origin(d)
        return None

    def walk(self, offset, path):
        if offset is None or offset not in self.dies:
            return
        d = self.dies[offset]
        name = d.name()
        if (d.tag == "DW_TAG_typedef" and name in TYPEDEFS) or (
                d.tag in RECORD_TAGS and name in RECORDS):
            self.problems.append(" -> ".join(path + [name]))
            return
        if offset in self.walked:
            return
        self.walked.add(offset)
        here = path + [name] if name else path
        if d.tag in RECORD_TAGS:
            if "DW_AT_declaration" in d.attrs:
                for definition in self.definitions.get((d.tag, name), []):
                    self.walk(definition, path)
                return
            for child in d.children:
                c = self.dies[child]
                if c.tag in ("DW_TAG_member", "DW_TAG_inheritance"):
                    self.walk(c.ref("DW_AT_type"), here + [c.name() or "(base)"])
        elif d.tag == "DW_TAG_subroutine_type":
            self.walk(d.ref("DW_AT_type"), here + ["(result)"])
            for child in d.children:
                self.walk(self.dies[child].ref("DW_AT_type"), here + ["(parameter)"])
        elif d.tag in FOLLOWED:
            self.walk(d.ref("DW_AT_type"), here)

    def check_symbol(self, symbol):
        offsets = self.by_symbol.get(symbol, [])
        for offset in offsets:
            d = self.dies[offset]
            self.walk(self.type_of(d), [symbol])
            entries = [d]
            origin = self.origin(d)
            while origin is not None and len(entries) < 8:
                entries.append(origin)
                origin = self.origin(origin)
            for entry in entries:
                for child in entry.children:
                    c = self.dies[child]
                    if c.tag == "DW_TAG_formal_parameter":
                        self.walk(self.type_of(c), [symbol, c.name() or "(parameter)"])
        return bool(offsets)


def scan_headers(entry, folder, compiler, flags):
    text = subprocess.run([compiler, *flags, "-E", "-x", "c", entry],
                          capture_output=True, text=True, check=True).stdout
    problems, lines, inside, source = [], 0, False, ""
    marker = re.compile(r'^# \d+ "([^"]+)"')
    for line in text.splitlines():
        m = marker.match(line)
        if m:
            source = m.group(1)
            inside = source.startswith(folder.rstrip("/") + "/")
            continue
        if not inside or not line.strip():
            continue
        lines += 1
        words = re.findall(r"[A-Za-z_]\w*", line)
        for i, word in enumerate(words):
            if word in TYPEDEFS or (word in RECORDS and i > 0 and words[i - 1] in
                                    ("struct", "union")):
                problems.append(f"{source}: {line.strip()}")
    return problems, lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--headers")
    parser.add_argument("--entry")
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--cflags", default="-m32")
    args = parser.parse_args()

    dies = read_dies(args.library)
    if not dies:
        print(f"{args.library} has no debug information to check: skipped")
        return 77
    checker = Checker(dies)
    symbols = exported_symbols(args.library)
    unknown = []
    for symbol in symbols:
        # Type identities and names of the C++ run time carry no data of the type.
        if symbol.startswith(("_ZTI", "_ZTS")):
            continue
        if not checker.check_symbol(symbol):
            unknown.append(symbol)
    problems = list(checker.problems)
    for symbol in unknown:
        problems.append(f"{symbol}: not in the debug information, cannot be checked")
    print(f"{args.library}: {len(symbols)} exported symbols, {len(checker.walked)} types followed")
    if args.headers:
        found, lines = scan_headers(args.entry, args.headers, args.cc, args.cflags.split())
        problems += found
        print(f"{args.entry}: {lines} lines from {args.headers} searched")
    for problem in problems:
        print("depends on the width of time or offsets:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
