#!/usr/bin/env python3
"""Writes the seeds of fuzz_setup_tables: for every build profile given, the
FILE resources the setup's resource generator makes for it, in the target's
parts form (fuzz/fuzz_parts.h: each part a little-endian uint32 length and
its bytes) and order: 111, 129, 130, 131, 126, 127, 128, 132, 134, the first
product icon, and the components to toggle.

Usage: setup_seeds.py OUTPUT_FOLDER PROFILE.json...
"""
import os
import struct
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "resources", "setup"))

import make_resources  # noqa: E402
import setup_tables as tables  # noqa: E402

ORDER = [111, 129, 130, 131, 126, 127, 128, 132, 134, 1536]


def resources(profile_path):
    """The FILE resources of one profile by id, as make_resources makes them."""
    profile = make_resources.load_profile(profile_path)
    # The tables the generator refuses (the damaged builds' profiles) are
    # seeds too: they are made without its checks.
    test = profile.setdefault("test", {})
    test["unchecked_components"] = True
    test["unchecked_products"] = True
    config = profile.get("config", {})
    res = make_resources.Resources()
    size = profile.get("test", {}).get("config_size", tables.CONFIG_SIZE)
    # Hostile names are seeds too: the record is made without the build's name check.
    res.file(111, "config.bin", tables.config_record(config, size, check_names=False))
    make_resources.add_languages(res, profile)
    make_resources.add_components(res, profile)
    make_resources.add_products(res, profile)
    make_resources.add_download_digests(res, profile)
    return {rid: data for kind, rid, _, data in res.entries if kind == "FILE"}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        try:
            files = resources(path)
        except (tables.ProfileError, KeyError, ValueError, OSError) as error:
            sys.exit("%s: %s" % (path, error))
        parts = [files.get(rid, b"") for rid in ORDER] + [bytes(range(8))]
        seed = b"".join(struct.pack("<I", len(p)) + p for p in parts)
        name = os.path.splitext(os.path.basename(path))[0]
        if "gui_tests" in path:
            name = "test_" + name
        with open(os.path.join(out, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
