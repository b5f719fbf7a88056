#!/usr/bin/env python3
"""Writes Quillora's version resource from its description (quillora-version.json).

The output is the binary tree Windows keeps as a program's version resource: VS_VERSIONINFO
holding the fixed file information, one StringFileInfo string table for the translation and
a VarFileInfo\\Translation value. Every number is little-endian, every key and text UTF-16,
and every node starts on a 32-bit boundary. The build stores the result in a section of the
executable.

With --rc it writes the same resource as a resource script instead, for the Windows resource
compiler, which puts a real VERSIONINFO resource into the executable; --icon adds the
program's icon to that script.

  make-version-resource.py DESCRIPTION OUTPUT [--without KEY]... [--without-translation]
                           [--rc] [--icon ICO]

--without drops one string and --without-translation the VarFileInfo block; the tests use
them to make the damaged resources they read.
"""

import argparse
import json
import struct
import sys


def pad4(data: bytes) -> bytes:
    return data + b"\0" * (-len(data) % 4)


def node(key: str, value: bytes = b"", text: bool = False, children=()) -> bytes:
    body = pad4(struct.pack("<HHH", 0, 0, 0) + (key + "\0").encode("utf-16-le")) + value
    if children:
        body = pad4(body) + b"".join(pad4(child) for child in children)
    if len(body) > 0xFFFF:
        sys.exit(f"version resource: node {key!r} is longer than 65535 bytes")
    value_length = len(value) // 2 if text else len(value)
    return struct.pack("<HHH", len(body), value_length, 1 if text else 0) + body[6:]


def text_value(text: str) -> bytes:
    return (text + "\0").encode("utf-16-le")


def version_numbers(text: str) -> tuple:
    parts = [int(p) for p in text.split(".")]
    if len(parts) != 4 or any(not 0 <= p <= 0xFFFF for p in parts):
        sys.exit(f"version resource: {text!r} is not four numbers of 0..65535")
    return (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])


def fixed_file_info(description: dict) -> bytes:
    file_ms, file_ls = version_numbers(description["file_version"])
    product_ms, product_ls = version_numbers(description["product_version"])
    return struct.pack(
        "<13I",
        0xFEEF04BD,  # signature
        0x00010000,  # structure version 1.0
        file_ms, file_ls, product_ms, product_ls,
        0x3F,  # flags mask
        0,  # flags: no debug, pre-release or patched build
        0x00040004,  # VOS_NT_WINDOWS32
        file_type(description),
        0, 0, 0)  # subtype, date


def file_type(description: dict) -> int:
    return {"app": 0x1, "dll": 0x2}[description.get("file_type", "app")]


def rc_text(text: str) -> str:
    return '"' + text.replace('"', '""') + '"'


def build_rc(description: dict, without: set, without_translation: bool, icon: str) -> str:
    language = int(str(description["language"]), 0)
    codepage = int(description["codepage"])
    file_version = ",".join(description["file_version"].split("."))
    product_version = ",".join(description["product_version"].split("."))
    version_numbers(description["file_version"])
    version_numbers(description["product_version"])
    lines = [
        "// Written by resources/version/make-version-resource.py from " + description["_name"],
        "#pragma code_page(65001)",
        f"LANGUAGE 0x{language & 0x3FF:02X}, 0x{language >> 10:X}",
    ]
    if icon:
        lines.append("1 ICON " + rc_text(icon.replace("\\", "/")))
    lines += [
        "1 VERSIONINFO",
        f"FILEVERSION {file_version}",
        f"PRODUCTVERSION {product_version}",
        "FILEFLAGSMASK 0x3F",
        "FILEFLAGS 0x0",
        "FILEOS 0x40004",
        f"FILETYPE 0x{file_type(description):X}",
        "FILESUBTYPE 0x0",
        "BEGIN",
        '  BLOCK "StringFileInfo"',
        "  BEGIN",
        f'    BLOCK "{language:04X}{codepage:04X}"',
        "    BEGIN",
    ]
    for key, value in description["strings"].items():
        if key not in without:
            lines.append(f"      VALUE {rc_text(key)}, {rc_text(value)}")
    lines += ["    END", "  END"]
    if not without_translation:
        lines += ['  BLOCK "VarFileInfo"', "  BEGIN",
                  f'    VALUE "Translation", 0x{language:04X}, {codepage}', "  END"]
    lines.append("END")
    return "\n".join(lines) + "\n"


def build(description: dict, without: set, without_translation: bool) -> bytes:
    language = int(str(description["language"]), 0)
    codepage = int(description["codepage"])
    block = f"{language:04X}{codepage:04X}"
    strings = [node(key, text_value(value), text=True)
               for key, value in description["strings"].items() if key not in without]
    children = [node("StringFileInfo", text=True, children=[node(block, text=True, children=strings)])]
    if not without_translation:
        translation = node("Translation", struct.pack("<HH", language, codepage))
        children.append(node("VarFileInfo", text=True, children=[translation]))
    return node("VS_VERSION_INFO", fixed_file_info(description), children=children)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("description")
    parser.add_argument("output")
    parser.add_argument("--without", action="append", default=[], metavar="KEY")
    parser.add_argument("--without-translation", action="store_true")
    parser.add_argument("--rc", action="store_true")
    parser.add_argument("--icon", default="")
    args = parser.parse_args()
    with open(args.description, encoding="utf-8") as f:
        description = json.load(f)
    if args.rc:
        description["_name"] = args.description.replace("\\", "/").rsplit("/", 1)[-1]
        text = build_rc(description, set(args.without), args.without_translation, args.icon)
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        return
    data = build(description, set(args.without), args.without_translation)
    with open(args.output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
