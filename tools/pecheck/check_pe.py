#!/usr/bin/python3
"""Checks what a built program promises about loading and hardening.

    check_pe.py PROGRAM.exe [--unstripped TWIN.exe]

- Its import table names only DLLs that Windows always takes from the system
  folder (the KnownDLLs of Windows 10 and 11, ntdll, kernelbase and the API
  sets); any other name would be looked for in the program's folder first.
- Its PE header asks for address space randomisation (DYNAMIC_BASE, with
  HIGH_ENTROPY_VA for 64-bit programs) and non-executable data (NX_COMPAT).
- Its manifest resource asks to run as the invoker and names Windows 7, 8,
  8.1 and 10/11 as supported systems.
- With --unstripped, the symbol-bearing twin was built with stack canaries.

Prints every finding and exits 1 when any check fails.
"""
import struct
import sys

KNOWN_DLLS = {
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus", "imagehlp",
    "imm32", "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4",
    "sechost", "setupapi", "shcore", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
    "ntdll", "kernelbase",
}
SUPPORTED_OS = {
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10/11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x0040, 0x0100, 0x0020
RT_MANIFEST = 24


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        self.is64 = magic == 0x20B
        self.dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
        directories = opt + (112 if self.is64 else 96)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = opt + optional_size
        self.sections = []
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((va, max(vsize, raw_size), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address %#x outside every section" % rva)

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imported_dlls(self):
        rva, size = self.directories[1]
        names = []
        if not rva:
            return names
        at = self.offset(rva)
        while True:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, at)
            if not (lookup or name or first_thunk):
                return names
            names.append(self.cstring(name))
            at += 20

    def resources(self, type_id):
        """The data of every resource of one numeric type."""
        rva, _ = self.directories[2]
        if not rva:
            return []
        base = self.offset(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, directory + 16 + 8 * i)

        def leaves(directory):
            for _, target in entries(directory):
                if target & 0x80000000:
                    yield from leaves(base + (target & 0x7FFFFFFF))
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(data_rva)
                    yield self.data[start:start + size]

        found = []
        for ident, target in entries(base):
            if ident == type_id and target & 0x80000000:
                found.extend(leaves(base + (target & 0x7FFFFFFF)))
        return found


def is_system_dll(name):
    stem = name.lower()
    if stem.endswith(".dll"):
        stem = stem[:-4]
    return stem in KNOWN_DLLS or stem.startswith(("api-ms-win-", "ext-ms-win-"))


def check(path, unstripped=None):
    failures = []
    with open(path, "rb") as f:
        pe = Pe(f.read())
    dlls = pe.imported_dlls()
    print("%s: imports %s" % (path, ", ".join(dlls)))
    for dll in dlls:
        if not is_system_dll(dll):
            failures.append("imports %s, which is not a known DLL: Windows looks for it beside the program" % dll)

    wanted = {"DYNAMIC_BASE": DYNAMIC_BASE, "NX_COMPAT": NX_COMPAT}
    if pe.is64:
        wanted["HIGH_ENTROPY_VA"] = HIGH_ENTROPY_VA
    print("%s: DllCharacteristics %#06x" % (path, pe.dll_characteristics))
    for flag, bit in wanted.items():
        if not pe.dll_characteristics & bit:
            failures.append("DllCharacteristics lacks %s" % flag)

    manifests = pe.resources(RT_MANIFEST)
    if len(manifests) != 1:
        failures.append("%d manifest resources, expected one" % len(manifests))
    else:
        text = manifests[0].decode("utf-8", "replace")
        if 'level="asInvoker"' not in text or "<trustInfo" not in text:
            failures.append("the manifest does not ask to run as the invoker (trustInfo)")
        if 'uiAccess="false"' not in text:
            failures.append("the manifest does not refuse uiAccess")
        for system, guid in SUPPORTED_OS.items():
            if guid not in text.lower():
                failures.append("the manifest does not name %s as supported" % system)

    if unstripped:
        with open(unstripped, "rb") as f:
            twin = f.read()
        if b"__stack_chk_fail" not in twin:
            failures.append("%s was built without stack canaries" % unstripped)

    for failure in failures:
        print("%s: FAIL %s" % (path, failure))
    return not failures


def main(args):
    unstripped = None
    if "--unstripped" in args:
        i = args.index("--unstripped")
        unstripped = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__)
        return 2
    return 0 if check(args[0], unstripped) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
