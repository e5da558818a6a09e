#!/usr/bin/env python3
"""Fails when an #include runs against the layer table of the README.

The table under "### Layers" names each folder's library and the libraries it
uses; a folder may include its own headers and those of every layer it uses,
directly or through another layer (download uses kvservice, which uses kvbase,
so download may include base/). A test folder tests/<folder> belongs to the
layer of the library its test executable links (kv_test_executable in
CMakeLists.txt): it may include that layer and the layers below it, the test
folders of those layers, and tests/common.

Usage: check_layers.py [source root]   (default: the folder above tools/)
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TABLE_ROW = re.compile(r"^\|\s*`([^`/]+)/`[^|]*\|\s*(\w+)\s*\|\s*([^|]+?)\s*\|\s*$")
TEST_EXECUTABLE = re.compile(r"^\s*kv_test_executable\(\s*(\S+)\s+(\S+)\s+(\S+)\s*\)")


def read_layer_table(readme):
    """{folder: (library, [used names])} from the rows under "### Layers"."""
    layers = {}
    in_section = False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                in_section = line.strip() == "### Layers"
                continue
            match = TABLE_ROW.match(line) if in_section else None
            if match:
                folder, library, uses = match.groups()
                layers[folder] = (library, [u.strip() for u in uses.split(",")])
    if not layers:
        sys.exit(f"{readme}: no layer table under '### Layers'")
    return layers


def allowed_folders(layers):
    """{folder: set of folders it may include}, following uses transitively."""
    by_library = {library: folder for folder, (library, _) in layers.items()}
    order = list(layers)  # the table lists every layer after the ones it uses
    direct = {}
    for index, folder in enumerate(order):
        uses = layers[folder][1]
        if any(u.lower() == "all of the above" for u in uses):
            direct[folder] = set(order[:index])
        else:
            # Names that are not libraries of the table (Windows, zlib, jsoncpp) are
            # outside the sources and not checked here.
            direct[folder] = {by_library[u] for u in uses if u in by_library}
    closure = {}

    def reach(folder, seen=()):
        if folder in closure:
            return closure[folder]
        if folder in seen:
            sys.exit(f"the layer table has a cycle through {folder}/")
        result = {folder}
        for used in direct[folder]:
            result |= reach(used, seen + (folder,))
        closure[folder] = result
        return result

    for folder in order:
        reach(folder)
    return closure


def read_test_layers(cmakelists, layers):
    """{test folder: layer folder} from kv_test_executable(name folder library)."""
    by_library = {library: folder for folder, (library, _) in layers.items()}
    result = {}
    with open(cmakelists, encoding="utf-8") as f:
        for line in f:
            match = TEST_EXECUTABLE.match(line)
            if match:
                _, folder, library = match.groups()
                if library not in by_library:
                    sys.exit(f"{cmakelists}: test folder {folder} links {library}, which the layer table lacks")
                result[folder] = by_library[library]
    return result


def resolve(root, including_file, name):
    """The file a quoted include names, searched as the compiler does: beside the
    including file, then the source root, then tests/ (the test include folder)."""
    for base in (os.path.dirname(including_file), root, os.path.join(root, "tests")):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def owner(path):
    """The folder whose rules apply to a file: "base", or "tests/base"."""
    parts = path.split("/")
    if parts[0] == "tests" and len(parts) > 2:
        return "tests/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def sources(root, folder):
    top = os.path.join(root, folder)
    for directory, _, files in os.walk(top):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers = read_layer_table(os.path.join(root, "README.md"))
    reach = allowed_folders(layers)
    test_layers = read_test_layers(os.path.join(root, "CMakeLists.txt"), layers)

    allowed = dict(reach)
    for test_folder, layer in test_layers.items():
        below = reach[layer]
        allowed["tests/" + test_folder] = (
            set(below)
            | {"tests/" + t for t, l in test_layers.items() if l in below}
            | {"tests/" + test_folder, "tests/common"}
        )
    allowed["tests/common"] = {"tests/common", "base"}

    checked = 0
    problems = []
    for folder in list(layers) + ["tests/" + t for t in test_layers] + ["tests/common"]:
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append(f"{folder}/: named by the layer table or CMakeLists.txt but missing")
            continue
        for path in sources(root, folder):
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    checked += 1
                    target = resolve(root, path, match.group(1))
                    where = f"{relative}:{number}"
                    if target is None:
                        problems.append(f'{where}: "{match.group(1)}" names no file of the sources')
                    elif owner(target) not in allowed[folder]:
                        problems.append(f'{where}: includes {target}, but {folder}/ may include only '
                                        + ", ".join(sorted(f + "/" for f in allowed[folder])))
    for problem in problems:
        print(problem)
    print(f"check_layers: {checked} includes in {len(allowed)} folders, {len(problems)} against the layer table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
