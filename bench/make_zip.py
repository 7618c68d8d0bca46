#!/usr/bin/env python3
"""Packs the plain files the generator wrote ("<data>/files") the way the
tools we compare with read them:

- "<data>/files.zip": deflate at level 6, the level of the backups' zlib
  streams, for unzip and bsdtar;
- "<data>/files.tar.bz2": a tar of the same files cut into 1 MiB pieces,
  each its own bzip2 stream at level 9 (a multi-stream .bz2, as the
  backups' bzip2 segments are), for lbzip2 and tar.

    make_zip.py <data folder>
"""
import bz2
import io
import os
import sys
import tarfile
import zipfile

PIECE = 1 << 20


def sorted_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            yield path, os.path.relpath(path, root)


def write_zip(root, target):
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for path, name in sorted_files(root):
            z.write(path, name)
    os.replace(target + ".part", target)


def write_tar_bz2(root, target):
    tar = io.BytesIO()
    with tarfile.open(fileobj=tar, mode="w", format=tarfile.GNU_FORMAT) as t:
        for path, name in sorted_files(root):
            t.add(path, name)
    data = tar.getvalue()
    with open(target + ".part", "wb") as out:
        for at in range(0, len(data), PIECE):
            out.write(bz2.compress(data[at:at + PIECE], 9))
    os.replace(target + ".part", target)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_zip.py <data folder>")
    root = os.path.join(sys.argv[1], "files")
    if not os.path.isdir(root):
        sys.exit("make_zip.py: no files folder in " + sys.argv[1])
    write_zip(root, os.path.join(sys.argv[1], "files.zip"))
    write_tar_bz2(root, os.path.join(sys.argv[1], "files.tar.bz2"))


if __name__ == "__main__":
    main()
