#!/usr/bin/env python3
"""Zips the plain files the generator wrote ("<data>/files") into
"<data>/files.zip" with deflate at level 6, the level of the backups'
zlib streams, so that unzip and bsdtar extract the same files from the
same kind of data.

    make_zip.py <data folder>
"""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_zip.py <data folder>")
    root = os.path.join(sys.argv[1], "files")
    if not os.path.isdir(root):
        sys.exit("make_zip.py: no files folder in " + sys.argv[1])
    target = os.path.join(sys.argv[1], "files.zip")
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                z.write(path, os.path.relpath(path, root))
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
