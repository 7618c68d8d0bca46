#!/usr/bin/env python3
"""Makes the embedded resources of one QorSetup build from its build
profile: every FILE resource, the icons and bitmaps, and the .rc that
carries them together with the string table and the dialogs.

Usage: make_resources.py PROFILE.json OUTPUT_FOLDER [ID=FILE ...]
(each ID=FILE: a built program or library carried as FILE resource ID)

The .rc is OUTPUT_FOLDER/setup.rc; the files it names lie beside it. A
profile may name a "base" profile (a path relative to itself) whose
settings it extends; "config" is merged field by field. See README.md for
the profile's keys.
"""
import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))

import setup_images  # noqa: E402
import setup_tables as tables  # noqa: E402
from imaging import write  # noqa: E402

LANG_ROOT = os.path.join(HERE, "lang")


def load_profile(path):
    with open(path, encoding="utf-8") as f:
        profile = json.load(f)
    base = profile.pop("base", None)
    if base is None:
        return profile
    merged = load_profile(os.path.join(os.path.dirname(path), base))
    config = dict(merged.get("config", {}))
    config.update(profile.pop("config", {}))
    merged.update(profile)
    merged["config"] = config
    return merged


def read_lang_file(code, kind):
    """lang/<code>/<kind>.txt, or None when the language has no such file."""
    path = os.path.join(LANG_ROOT, code, kind + ".txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def language_text(profile, code, kind):
    """A language's welcome or licence text: the profile's own text, else
    the language's file, else the English file."""
    inline = profile.get("texts", {}).get(code, {})
    if kind in inline:
        return inline[kind]
    text = read_lang_file(code, kind)
    return text if text is not None else read_lang_file("en", kind) or ""


def language_strings(profile, code):
    """A language file (English|translation lines) for code; the profile
    may give its pairs as an object."""
    inline = profile.get("texts", {}).get(code, {})
    if "strings" in inline:
        pairs = inline["strings"]
        return "".join("%s|%s\n" % (escape(k), escape(v)) for k, v in pairs.items())
    return read_lang_file(code, "strings") or ""


def escape(text):
    """A text as a language-file field: backslash, bar, caret and line
    breaks escaped."""
    out = text.replace("\\", "\\\\").replace("|", "\\|").replace("^", "\\^")
    return out.replace("\r", "\\r").replace("\n", "\\n")


def language_names(profile):
    names = profile.get("language_names", "names.txt")
    if isinstance(names, dict):
        return tables.language_names(names.items())
    with open(os.path.join(LANG_ROOT, names), encoding="utf-8") as f:
        return tables.utf16_text(f.read())


class Resources:
    def __init__(self):
        self.entries = []  # (type, id, file name, bytes)

    def add(self, kind, rid, name, data):
        if any(e[0] == kind and e[1] == rid for e in self.entries):
            raise tables.ProfileError("%s %d given twice" % (kind, rid))
        self.entries.append((kind, rid, name, data))

    def file(self, rid, name, data):
        self.add("FILE", rid, name, data)


def add_languages(res, profile):
    codes = profile.get("languages", [])
    if not codes:
        return
    test = profile.get("test", {})
    res.file(129, "LangsData.bin", tables.language_table(codes, test.get("language_count")))
    res.file(130, "LangNames.txt", language_names(profile))
    for i, code in enumerate(codes):
        res.file(tables.WELCOME_BASE + i, "welcome_%s.txt" % code,
                 tables.utf16_text(language_text(profile, code, "welcome")))
        res.file(tables.LICENCE_BASE + i, "licence_%s.txt" % code,
                 tables.utf16_text(language_text(profile, code, "licence")))
        res.file(tables.STRINGS_BASE + i, "strings_%s.txt" % code, tables.utf16_text(language_strings(profile, code)))


def add_single_language(res, profile):
    code = profile.get("single_language")
    if code:
        res.file(119, "single_%s.txt" % code, tables.utf16_text(language_strings(profile, code)))
    ansi = profile.get("ansi_texts")
    if ansi:
        res.file(113, "welcome_ansi.txt", tables.ansi_text(language_text(profile, ansi, "welcome")))
        res.file(112, "licence_ansi.txt", tables.ansi_text(language_text(profile, ansi, "licence")))


def add_package(res, profile):
    config = profile["config"]
    package = profile.get("package")
    cab = config.get("CabFileName", "")
    if package == "cab":
        res.file(103, "package.cab", tables.minimal_cab("readme.txt", b"QOR Backup device package\r\n"))
        res.file(104, "install.ini", tables.appmgr_ini(config.get("ProductName", ""), cab))
    elif package == "sis":
        res.file(103, "package.sis", b"QOR test Symbian package\r\n")
    elif package is not None:
        raise tables.ProfileError("package: cab, sis or none")


def add_components(res, profile):
    components = profile.get("components")
    if not components:
        return
    items = components["items"]
    types = components.get("screen_types", [])
    check = not profile.get("test", {}).get("unchecked_components", False)
    res.file(126, "components.bin", tables.components_table(items, check))
    if types:
        res.file(127, "screen_types.bin", tables.screen_type_names(types))
        res.file(128, "space.bin", tables.space_table(items, len(types)))
        res.file(132, "screen_sizes.bin", tables.screen_sizes(types))
    for i, item in enumerate(items):
        if item.get("package"):
            res.file(tables.COMPONENT_PACKAGE_BASE + i, "component_%d.cab" % i,
                     tables.minimal_cab("component%d.txt" % i, item["name"].encode("utf-8")))
        if item.get("carry_ini"):
            res.file(tables.COMPONENT_INI_BASE + i, "component_%d.ini" % i,
                     tables.appmgr_ini(item["name"], item.get("package", "")))


def add_products(res, profile):
    products = profile.get("products")
    if products is None:
        return
    check = not profile.get("test", {}).get("unchecked_products", False)
    res.file(131, "products.bin", tables.products_table(products, check))
    for i, product in enumerate(products):
        res.file(tables.PRODUCT_ICON_BASE + i, "product_%d.ico" % i, setup_images.product_icon_bytes(i))
        if product.get("carry_package"):
            res.file(tables.PRODUCT_PACKAGE_BASE + i, "product_%d.cab" % i,
                     tables.minimal_cab("product%d.txt" % i, product["name"].encode("utf-8")))
        if product.get("carry_ini"):
            res.file(tables.PRODUCT_INI_BASE + i, "product_%d.ini" % i,
                     tables.appmgr_ini(product["name"], product.get("package", "")))


def add_download_digests(res, profile):
    rows = profile.get("download_digests")
    if rows is not None:
        res.file(134, "download_digests.bin", tables.download_digests(rows))


def cut_files(res, sizes):
    """Cuts FILE resources to the sizes given by id, for damaged builds."""
    for rid, size in sizes.items():
        found = [i for i, (kind, eid, _, _) in enumerate(res.entries) if kind == "FILE" and eid == int(rid)]
        if not found:
            raise tables.ProfileError("test: cut_files names FILE %s, which the build lacks" % rid)
        kind, eid, name, data = res.entries[found[0]]
        res.entries[found[0]] = (kind, eid, name, data[:size])


def rc_text(res, profile_path):
    lines = [
        "// Generated by resources/setup/make_resources.py from %s; edit that file." % os.path.basename(profile_path),
        "#include <windows.h>",
        "#include <commctrl.h>",
        "#include \"resources/setup/resource.h\"",
        "#include \"resources/setup/strings.rc\"",
        "",
        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US",
        "",
        "#include \"resources/setup/dialogs.rc\"",
        "",
    ]
    digest = hashlib.sha256()
    for kind, rid, name, data in res.entries:
        lines.append("%d %s \"%s\"" % (rid, kind, name))
        digest.update(name.encode() + data)
    # Changes when any file changes, so that the .rc is compiled again.
    lines.insert(1, "// Content %s" % digest.hexdigest())
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    profile_path, out = sys.argv[1], sys.argv[2]
    carried = [arg.split("=", 1) for arg in sys.argv[3:]]
    try:
        profile = load_profile(profile_path)
        config = profile.get("config", {})
        res = Resources()
        test = profile.get("test", {})
        res.file(111, "config.bin", tables.config_record(config, test.get("config_size", tables.CONFIG_SIZE),
                                                         not test.get("unchecked_names", False)))
        add_languages(res, profile)
        add_single_language(res, profile)
        add_package(res, profile)
        add_components(res, profile)
        add_products(res, profile)
        add_download_digests(res, profile)
        for kind, rid, name, data in setup_images.images():
            res.add(kind, rid, name, data)
        for rid, path in carried:
            with open(path, "rb") as f:
                res.file(int(rid), "carried_%s.bin" % rid, f.read())
        cut_files(res, test.get("cut_files", {}))
    except (tables.ProfileError, KeyError, ValueError, OSError) as error:
        sys.exit("%s: %s" % (profile_path, error))
    os.makedirs(out, exist_ok=True)
    for _, _, name, data in res.entries:
        write(os.path.join(out, name), data)
    write(os.path.join(out, "setup.rc"), rc_text(res, profile_path).encode("utf-8"))


if __name__ == "__main__":
    main()
