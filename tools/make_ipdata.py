#!/usr/bin/env python3
"""Makes the country database "IPData.dat" from an IPv4 range table.

By default the table is the IPv4 numeric CSV (first,last,code per line) of the npm package
@ip-location-db/geo-whois-asn-country, fetched with `npm pack` into a temporary folder; with
--csv a local file of the same form is used instead. The output is a signed 32-bit
little-endian record count followed by one 12-byte record per CSV line, in CSV order: first and
last address (unsigned 32-bit little-endian, inclusive) and the code in lower case, padded with
zero bytes to 4 bytes.

The file starts with records for the special-purpose blocks (private networks, loopback,
link-local, shared address space, multicast, reserved) with no code: the first record that holds
an address wins, so a server on a home or club network shows no flag, whatever the table says
of those blocks.

When the table came from the npm package, the tool also writes IPData.NOTICE.md beside the
output with the package's version and licence.

    tools/make_ipdata.py                          # writes resources/IPData.dat and its notice
    tools/make_ipdata.py --csv ranges.csv --output /tmp/IPData.dat
"""

import argparse
import csv
import datetime
import glob
import io
import json
import os
import struct
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "@ip-location-db/geo-whois-asn-country"
CSV_NAME = "geo-whois-asn-country-ipv4-num.csv"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "resources", "IPData.dat")


# Added to the notice while the package's README carries its caution about the npm releases.
CAUTION = """
This version's README warns that the npm releases are deprecated and that their data has known
errors. The table is good enough for a flag beside a server's name, not for anything that needs
a precise location.
"""


# Blocks that belong to no country (IANA special-purpose registry), as (first, last) addresses.
def _block(prefix, bits):
    a, b, c, d = (int(part) for part in prefix.split("."))
    first = a << 24 | b << 16 | c << 8 | d
    return first, first + (1 << (32 - bits)) - 1


SPECIAL_BLOCKS = [
    _block("0.0.0.0", 8),
    _block("10.0.0.0", 8),
    _block("100.64.0.0", 10),
    _block("127.0.0.0", 8),
    _block("169.254.0.0", 16),
    _block("172.16.0.0", 12),
    _block("192.0.0.0", 24),
    _block("192.168.0.0", 16),
    _block("198.18.0.0", 15),
    _block("224.0.0.0", 4),
    _block("240.0.0.0", 4),
]


class TableError(Exception):
    pass


def fetch_package(folder):
    """Runs `npm pack` in folder; returns (package.json contents, README text, CSV text)."""
    result = subprocess.run(["npm", "pack", "--silent", PACKAGE], cwd=folder, check=True,
                            stdout=subprocess.PIPE, text=True)
    tarballs = glob.glob(os.path.join(folder, "*.tgz"))
    if len(tarballs) != 1:
        raise TableError("npm pack made no single tarball: " + result.stdout.strip())
    with tarfile.open(tarballs[0], "r:gz") as archive:
        meta = json.load(archive.extractfile("package/package.json"))
        readme = archive.extractfile("package/README.md")
        readme = readme.read().decode("utf-8", "replace") if readme else ""
        member = archive.extractfile("package/" + CSV_NAME)
        if member is None:
            raise TableError(f"{CSV_NAME} is missing from {PACKAGE} {meta.get('version')}")
        text = member.read().decode("ascii")
    return meta, readme, text


def parse_ranges(text, source):
    """The (first, last, code bytes) rows of a first,last,code CSV text."""
    rows = []
    for line_number, fields in enumerate(csv.reader(io.StringIO(text)), start=1):
        if not fields or all(not field.strip() for field in fields):
            continue
        where = f"{source}:{line_number}"
        if len(fields) != 3:
            raise TableError(f"{where}: expected first,last,code, got {fields!r}")
        try:
            first, last = int(fields[0]), int(fields[1])
        except ValueError:
            raise TableError(f"{where}: addresses must be numbers, got {fields!r}") from None
        if not 0 <= first <= last <= 0xFFFFFFFF:
            raise TableError(f"{where}: not an IPv4 range: {first}..{last}")
        code = fields[2].strip().lower()
        if not code.isascii() or not 1 <= len(code) <= 4 or "\0" in code:
            raise TableError(f"{where}: a code must be 1 to 4 ASCII characters, got {code!r}")
        rows.append((first, last, code.encode("ascii")))
    if not rows:
        raise TableError(f"{source}: no ranges")
    if len(rows) > 0x7FFFFFFF:
        raise TableError(f"{source}: too many ranges for a 32-bit count")
    return rows


def encode_table(rows):
    parts = [struct.pack("<i", len(rows))]
    parts.extend(struct.pack("<II4s", first, last, code) for first, last, code in rows)
    return b"".join(parts)


def write_file(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def notice_text(meta, readme, rows, output_name):
    version = meta.get("version", "unknown")
    today = datetime.date.today().isoformat()
    return f"""# {output_name}

The IPv4-to-country table that Tarnwick ships as "{output_name}".

- Source: the npm package `{PACKAGE}`, version {version},
  file `{CSV_NAME}` (GeoFeed, WHOIS and ASN data merged by sapics/ip-location-db).
- Generated: {today}, {len(rows)} ranges, codes in lower case.
- Licence of the data: Creative Commons Attribution 4.0 International (CC BY 4.0),
  https://creativecommons.org/licenses/by/4.0/, as the package's README states. (Its
  package.json names CC0-1.0; the data's own licence, the stricter one, is followed here.)

Attribution, as the data's licence asks: the WHOIS and ASN data are statistics provided by the
Number Resource Organization (NRO), https://www.nro.net/, licensed under CC BY 4.0
(Copyright Holder: Number Resource Organization). The ranges were converted to this program's
binary format (count, then first address, last address and code per record); no range was
changed otherwise. Records for the special-purpose blocks (private networks, loopback,
link-local, shared address space, multicast, reserved) come first and carry no code, so those
addresses show no country whatever the data says of them.
{CAUTION if "[!CAUTION]" in readme else ""}
To regenerate (needs Python 3 and npm with access to the npm registry):

    tools/make_ipdata.py

which fetches the latest version of the package with `npm pack` and rewrites this file and
`{output_name}`. `tools/make_ipdata.py --csv FILE --output PATH` converts a local
first,last,code CSV instead.
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--csv", help="a local first,last,code CSV instead of the npm package")
    parser.add_argument("--output", default=DEFAULT_OUTPUT,
                        help="where to write the file (default: resources/IPData.dat)")
    args = parser.parse_args()

    try:
        if args.csv:
            with open(args.csv, encoding="ascii") as source:
                rows = parse_ranges(source.read(), args.csv)
            meta = None
        else:
            with tempfile.TemporaryDirectory() as folder:
                meta, readme, text = fetch_package(folder)
            rows = parse_ranges(text, f"{PACKAGE}/{CSV_NAME}")
    except (OSError, UnicodeDecodeError, TableError, subprocess.CalledProcessError) as error:
        print(f"make_ipdata: {error}", file=sys.stderr)
        return 1

    rows = [(first, last, b"") for first, last in SPECIAL_BLOCKS] + rows
    write_file(args.output, encode_table(rows))
    print(f"wrote {len(rows)} ranges to {args.output}")
    if meta is not None:
        name = os.path.basename(args.output)
        notice = os.path.join(os.path.dirname(os.path.abspath(args.output)),
                              os.path.splitext(name)[0] + ".NOTICE.md")
        write_file(notice, notice_text(meta, readme, rows, name).encode("utf-8"))
        print(f"wrote {notice}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
