#!/usr/bin/python3
"""Writes the seeds of fuzz_version into fuzz/seeds/fuzz_version/: the version resource the build
makes (whole, and without its translation), each as a section (first byte 0) and inside a small
ELF file (first byte 1; 64-bit little-endian and 32-bit big-endian).

Usage: /usr/bin/python3 fuzz/make_version_seeds.py
"""
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "seeds", "fuzz_version")
GENERATOR = os.path.join(ROOT, "resources", "version", "make-version-resource.py")
DESCRIPTION = os.path.join(ROOT, "resources", "version", "quillora-version.json")
SECTION = b".quillora.version"


def resource(*args):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "v.res")
        subprocess.run([sys.executable, GENERATOR, DESCRIPTION, path, *args], check=True)
        with open(path, "rb") as f:
            return f.read()


def elf(payload, wide, little):
    """An ELF file with three sections: none, the section names and the resource."""
    e = "<" if little else ">"
    names = b"\0.shstrtab\0" + SECTION + b"\0"
    header_size = 64 if wide else 52
    entry_size = 64 if wide else 40
    names_at = header_size
    payload_at = names_at + len(names)
    table_at = (payload_at + len(payload) + 7) & ~7
    ident = b"\x7fELF" + bytes([2 if wide else 1, 1 if little else 2, 1]) + bytes(9)
    if wide:
        header = ident + struct.pack(e + "HHIQQQIHHHHHH", 1, 62, 1, 0, 0, table_at, 0,
                                     header_size, 0, 0, entry_size, 3, 1)
    else:
        header = ident + struct.pack(e + "HHIIIIIHHHHHH", 1, 3, 1, 0, 0, table_at, 0,
                                     header_size, 0, 0, entry_size, 3, 1)

    def section(name, kind, offset, size):
        if wide:
            return struct.pack(e + "IIQQQQIIQQ", name, kind, 0, 0, offset, size, 0, 0, 1, 0)
        return struct.pack(e + "IIIIIIIIII", name, kind, 0, 0, offset, size, 0, 0, 1, 0)

    table = (bytes(entry_size) + section(1, 3, names_at, len(names)) +
             section(11, 1, payload_at, len(payload)))
    body = header + names + payload
    return body + bytes(table_at - len(body)) + table


def main():
    os.makedirs(OUT, exist_ok=True)
    full = resource()
    seeds = {
        "section_full": b"\0" + full,
        "section_no_translation": b"\0" + resource("--without-translation"),
        "elf64_le": b"\1" + elf(full, True, True),
        "elf32_be": b"\1" + elf(full, False, False),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
