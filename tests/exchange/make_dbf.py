#!/usr/bin/python3
"""Writes a dBase table for the tests with python3-dbf, a writer independent of ours.

make_dbf.py PATH KIND LAYOUT ROWS [--codepage NAME] [--driver BYTE] [--deleted I,J,...]

KIND     db3 (dBase III), db4 (dBase III written, then marked dBase IV), vfp (Visual FoxPro)
LAYOUT   fields as python3-dbf takes them, e.g. "OS C(2); STREDISKO C(20)"
ROWS     JSON list of rows; a row is a list of values: text, number, true/false, null,
         or a date as {"date": "YYYY-MM-DD"}
--codepage  cp852, cp437, cp1250, kamenicky or utf8 (default cp852)
--driver    language-driver byte written into the header afterwards (0: says nothing)
--deleted   0-based rows marked deleted
"""
import codecs
import datetime
import json
import sys

import dbf

# Kamenický (KEYBCS2): Czech and Slovak letters at 0x80..0xAF, code page 437 above. Python has no codec
# for it, so the test writes its own from the published layout.
KAMENICKY_HIGH = "ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ¼§«»"


def kamenicky_table():
    chars = [chr(i) for i in range(128)]
    chars += list(KAMENICKY_HIGH)
    chars += [bytes([b]).decode("cp437") for b in range(0xB0, 0x100)]
    return "".join(chars)


def search(name):
    if name != "kamenicky":
        return None
    decoding = kamenicky_table()
    encoding = codecs.charmap_build(decoding)
    return codecs.CodecInfo(
        name="kamenicky",
        encode=lambda text, errors="strict": codecs.charmap_encode(text, errors, encoding),
        decode=lambda data, errors="strict": codecs.charmap_decode(data, errors, decoding),
    )


codecs.register(search)
dbf.code_pages[0x68] = ("kamenicky", "Kamenicky (Czech) MS-DOS")
# UTF-8 has no language-driver byte of dBase; GDAL names it in a .cpg file and writes 0 in the header.
dbf.code_pages[0xF0] = ("utf8", "UTF-8")

DRIVERS = {"cp852": 0x64, "cp437": 0x01, "cp1250": 0xC8, "kamenicky": 0x68, "utf8": 0x00}


def main():
    args = sys.argv[1:]
    options = {}
    while len(args) > 4:
        value = args.pop()
        options[args.pop()] = value
    path, kind, layout, rows = args
    codepage = options.get("--codepage", "cp852")
    table = dbf.Table(
        path,
        layout,
        dbf_type="vfp" if kind == "vfp" else "db3",
        codepage=codepage,
    )
    table.open(dbf.READ_WRITE)
    for row in json.loads(rows):
        values = []
        for v in row:
            if isinstance(v, dict):
                v = datetime.date.fromisoformat(v["date"])
            values.append(v)
        table.append(tuple(values))
    deleted = [int(i) for i in options.get("--deleted", "").split(",") if i != ""]
    for i in deleted:
        dbf.delete(table[i])
    table.close()
    with open(path, "r+b") as f:
        if kind == "db4":
            f.seek(0)
            f.write(bytes([0x04]))
        f.seek(29)
        if "--driver" in options:
            f.write(bytes([int(options["--driver"], 0)]))
        else:
            f.write(bytes([DRIVERS[codepage]]))


if __name__ == "__main__":
    main()
