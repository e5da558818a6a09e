#!/usr/bin/env python3
"""Packs the skin folder into the ZIP that the executable embeds as resource
"ZIP" 110: every file, deflated, at the archive's root (sub-folders keep
their relative names), in name order with fixed time stamps so that the same
skin always gives the same bytes."""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_skin.py SKIN_DIR OUT_ZIP")
    skin_dir, out_zip = sys.argv[1], sys.argv[2]
    names = []
    for root, _dirs, files in os.walk(skin_dir):
        for f in files:
            full = os.path.join(root, f)
            names.append(os.path.relpath(full, skin_dir).replace(os.sep, "/"))
    names.sort()
    tmp = out_zip + ".tmp"
    with zipfile.ZipFile(tmp, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(os.path.join(skin_dir, name), "rb") as fh:
                z.writestr(info, fh.read())
    os.replace(tmp, out_zip)


if __name__ == "__main__":
    main()
