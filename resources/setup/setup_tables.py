"""The binary and text files a QorSetup build carries as FILE resources:
the configuration record, the language table and names, UTF-16 texts and
language files, the component and extra-product tables, a minimal CAB and
its application-manager ini file. Layouts are those the setup reads
(setup/setup_config.h, setup/language_table.h and the components and
products readers); integers are little-endian.
"""
import struct

CONFIG_SIZE = 5732
TEXT_CHARS = 256

# Field: (offset, kind) with kind "text" (256 UTF-16 units) or "int".
CONFIG_FIELDS = {
    "ProductName": (0, "text"),
    "ProductId": (2560, "int"),
    "CabFileName": (2564, "text"),
    "InstallFolderName": (3076, "text"),
    "HasDesktopPart": (3588, "int"),
    "UseSingleLocalization": (3592, "int"),
    "DesktopPartSelectable": (3596, "int"),
    "ShowShortcutOptions": (3600, "int"),
    "DesktopPartName": (3604, "text"),
    "CheckActiveSyncVersion": (4116, "int"),
    "HideWebLinks": (4656, "int"),
    "MultiLanguage": (4660, "int"),
    "WelcomeTitle": (4664, "text"),
    "LanguageRegRoot": (5176, "int"),
    "LanguageRegKey": (5180, "text"),
    "SkipToInstall": (5700, "int"),
    "ScreenSizeFlagA": (5704, "int"),
    "ScreenSizeFlagB": (5708, "int"),
    "SkipActiveSyncChecks": (5712, "int"),
    "AutoDetectLanguage": (5716, "int"),
    "Target": (5720, "int"),
    "SymbianPlatforms": (5724, "int"),
}

WELCOME_BASE = 768
LICENCE_BASE = 1024
STRINGS_BASE = 1280
COMPONENT_PACKAGE_BASE = 256
COMPONENT_INI_BASE = 512
PRODUCT_ICON_BASE = 1536
PRODUCT_PACKAGE_BASE = 1792
PRODUCT_INI_BASE = 2048


class ProfileError(Exception):
    pass


def fixed_text(text, chars, what):
    """text as UTF-16LE in a NUL-terminated field of chars units."""
    data = text.encode("utf-16-le")
    if len(data) // 2 >= chars:
        raise ProfileError("%s: %r is longer than %d characters" % (what, text, chars - 1))
    return data + b"\0" * (chars * 2 - len(data))


def put(buffer, offset, data):
    buffer[offset:offset + len(data)] = data


RESERVED_DEVICE_NAMES = {"con", "prn", "aux", "nul"}


def is_safe_file_name(name):
    """Whether name may be one component of a file name on Windows, as the
    setup checks it (foundation's IsSafePathComponent): not empty, not "."
    or "..", no backslash, slash, colon or control character, no trailing
    dot or space, and no reserved device name (also with an extension)."""
    if name in ("", ".", "..") or name[-1] in ". ":
        return False
    if any(c in "\\/:" or ord(c) < 0x20 for c in name):
        return False
    base = name.split(".", 1)[0].rstrip(" ").lower()
    if base in RESERVED_DEVICE_NAMES:
        return False
    return not (len(base) == 4 and base[:3] in ("com", "lpt") and base[3] in "123456789\u00b9\u00b2\u00b3")


def config_record(fields, size=CONFIG_SIZE, check_names=True):
    """The record from a dict of field names; unnamed fields stay zero. A
    size other than the full one cuts or pads the record (test builds).
    The product name, which becomes a registry key and a folder, must be a
    safe file name unless check_names is off (damaged test builds)."""
    if check_names and not is_safe_file_name(fields.get("ProductName", "")):
        raise ProfileError("config: ProductName %r is no safe file name" % fields.get("ProductName", ""))
    record = bytearray(CONFIG_SIZE)
    for name, value in fields.items():
        if name not in CONFIG_FIELDS:
            raise ProfileError("config: no field %s" % name)
        offset, kind = CONFIG_FIELDS[name]
        if kind == "text":
            put(record, offset, fixed_text(value, TEXT_CHARS, name))
        else:
            put(record, offset, struct.pack("<I", int(value) & 0xFFFFFFFF))
    return bytes(record[:size]) + b"\0" * max(0, size - CONFIG_SIZE)


def language_table(codes, count=None):
    """The language table of codes in order, with the FILE ids of their
    texts; count, when given, is written in place of the real count."""
    out = bytearray(struct.pack("<I", len(codes) if count is None else count))
    for i, code in enumerate(codes):
        out += fixed_text(code, 4, "language code")
        out += struct.pack("<III", WELCOME_BASE + i, LICENCE_BASE + i, STRINGS_BASE + i)
    return bytes(out)


def utf16_text(text):
    """UTF-16LE with the byte-order mark, lines ending in CR LF."""
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return b"\xff\xfe" + text.encode("utf-16-le")


def ansi_text(text):
    """8-bit text in the Western code page, lines ending in CR LF."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1252")


def language_names(names):
    """The names file: code=name lines."""
    return utf16_text("".join("%s=%s\n" % (code, name) for code, name in names))


def minimal_cab(file_name, content, set_id=0x5153):
    """An uncompressed cabinet holding one file."""
    name = file_name.encode("ascii") + b"\0"
    header_size, folder_size = 36, 8
    file_entry = struct.pack("<IIHHHH", len(content), 0, 0, 0x5821, 0x6000, 0x20) + name
    data_block = struct.pack("<IHH", 0, len(content), len(content)) + content
    files_offset = header_size + folder_size
    data_offset = files_offset + len(file_entry)
    total = data_offset + len(data_block)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_offset, 0, 3, 1, 1, 1, 0, set_id, 0)
    folder = struct.pack("<IHH", data_offset, 1, 0)
    return header + folder + file_entry + data_block


def appmgr_ini(component, cab_name):
    """An application-manager ini file as the build carries it."""
    lines = ["[CEAppManager]", "Version      = 1.0", "Component    = %s" % component, "",
             "[%s]" % component, "Description  = %s" % component, "Uninstall    = %s" % component,
             "CabFiles     = %s" % cab_name, ""]
    return ansi_text("\n".join(lines))


COMPONENT_RECORD_SIZE = 11600
DEPENDENCIES_OFFSET = 11584


def component_record(item):
    record = bytearray(COMPONENT_RECORD_SIZE)
    put(record, 4, fixed_text(item["name"], 64, "component name"))
    put(record, 132, fixed_text(item.get("description", ""), 512, "component description"))
    record[1156] = 1 if item.get("may_change", True) else 0
    record[1157] = 1 if item.get("checked", False) else 0
    put(record, 1160, struct.pack("<i", item.get("level", 0)))
    put(record, 1164, fixed_text(item.get("package", ""), 260, "component package"))
    put(record, 1688, fixed_text(item.get("ini", ""), 260, "component ini"))
    put(record, 2208, fixed_text(item.get("registry_path", ""), 260, "registry path"))
    put(record, 2728, fixed_text(item.get("registry_value", ""), 260, "registry value"))
    put(record, 3248, fixed_text(item.get("address1", ""), 2084, "address 1"))
    put(record, 7416, fixed_text(item.get("address2", ""), 2084, "address 2"))
    depends = item.get("depends", [])
    if len(depends) + 1 > COMPONENT_RECORD_SIZE - DEPENDENCIES_OFFSET or any(not 0 <= d <= 254 for d in depends):
        raise ProfileError("component %s: too many or invalid dependencies" % item["name"])
    put(record, DEPENDENCIES_OFFSET, bytes(depends) + b"\xff")
    return bytes(record)


def check_component(item):
    """Refuses a component the setup could not install: a package goes
    with its ini file, and a device switch needs both its value name and a
    registry path that the setup splits at its first backslash into a root
    name and a key."""
    name = item["name"]
    if bool(item.get("package")) != bool(item.get("ini")):
        raise ProfileError("component %s: a package needs its ini file and an ini file its package" % name)
    path, value = item.get("registry_path", ""), item.get("registry_value", "")
    if bool(path) != bool(value):
        raise ProfileError("component %s: a device switch needs both registry_path and registry_value" % name)
    if path and not path.partition("\\")[2]:
        raise ProfileError("component %s: registry path %r has no backslash between its root and a key" % (name, path))


def components_table(items, check=True):
    """FILE 126; unless check is off (damaged test builds), every item must
    be one the setup can install (check_component)."""
    if check:
        for item in items:
            check_component(item)
    return struct.pack("<II", COMPONENT_RECORD_SIZE, len(items)) + b"".join(component_record(i) for i in items)


def screen_type_names(types):
    return struct.pack("<I", len(types)) + b"".join(fixed_text(t["name"], 32, "screen type") for t in types)


def screen_sizes(types):
    return struct.pack("<I", len(types)) + b"".join(struct.pack("<II", t["width"], t["height"]) for t in types)


def space_table(items, type_count):
    values = []
    for item in items:
        space = item.get("space", [0] * type_count)
        if len(space) != type_count:
            raise ProfileError("component %s: %d space values for %d screen types"
                               % (item["name"], len(space), type_count))
        values += space
    return struct.pack("<I", len(values)) + b"".join(struct.pack("<I", v) for v in values)


PRODUCT_RECORD_SIZE = 10020


def product_record(product, icon_id):
    record = bytearray(PRODUCT_RECORD_SIZE)
    put(record, 0, fixed_text(product["name"], 64, "product name"))
    put(record, 128, fixed_text(product.get("description", ""), 512, "product description"))
    put(record, 1152, struct.pack("<H", icon_id))
    put(record, 1160, fixed_text(product.get("package", ""), 258, "product package"))
    put(record, 1676, fixed_text(product.get("address1", ""), 2084, "product address 1"))
    put(record, 5844, fixed_text(product.get("address2", ""), 2084, "product address 2"))
    put(record, 10012, struct.pack("<I", product.get("mask", 1)))
    return bytes(record)


def check_product(product):
    """Refuses a product the setup could not install: it carries a package
    or names the address it is downloaded from."""
    if not product.get("package") and not product.get("address1"):
        raise ProfileError("product %s: neither a package nor a download address" % product["name"])


def products_table(products, check=True):
    """FILE 131; unless check is off (damaged test builds), every product
    must be one the setup can install (check_product)."""
    if check:
        for product in products:
            check_product(product)
    out = struct.pack("<I", len(products))
    for i, product in enumerate(products):
        out += product_record(product, PRODUCT_ICON_BASE + i)
    return out


def download_digests(rows):
    """FILE 134: uint32 count, then per row uint32 n, n UTF-16 units of the
    address the file is fetched from, its 32-byte SHA-256 (hex in the
    profile) and its uint64 length in bytes."""
    out = struct.pack("<I", len(rows))
    for row in rows:
        address = row["address"].encode("utf-16-le")
        digest = bytes.fromhex(row["sha256"])
        length = row.get("length")
        if len(digest) != 32 or len(address) // 2 > 2084 or not isinstance(length, int) or not 0 <= length < 2 ** 64:
            raise ProfileError("bad download digest row: %r" % row)
        out += struct.pack("<I", len(address) // 2) + address + digest + struct.pack("<Q", length)
    return out

