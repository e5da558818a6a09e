/*
 * Reads and writes string values under HKEY_CURRENT_USER through a key opened for each call; only
 * Write creates a missing key. Reading queries the value repeatedly with a growing buffer and
 * accepts only string types that end in a zero character. The free functions bind a store to
 * either the program key or the parent key.
 */
#include "service/RegistryStore.h"

#include <vector>

#include "base/ScopedHandles.h"

const wchar_t kProgramKeyPath[] = L"Software\\Korvi\\KorviGame\\KVGameDownload\\QX";
const wchar_t kParentKeyPath[] = L"Software\\Korvi\\KorviGame";

namespace {

const REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

bool OpenKey(const wchar_t* path, CRegKey& key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, kAccess, key.out()) == ERROR_SUCCESS;
}

bool OpenOrCreateKey(const wchar_t* path, CRegKey& key) {
    if (OpenKey(path, key)) return true;
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr,
                           key.out(), nullptr) == ERROR_SUCCESS;
}

// Queries a string value of any size; the buffer grows while the value does.
bool QueryString(HKEY key, const wchar_t* name, std::wstring& text) {
    // The buffer starts at 2560 characters; a longer value costs one more query each time it
    // grows.
    std::vector<wchar_t> buffer(2560, L'\0');
    for (;;) {
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        if (rc == ERROR_MORE_DATA) {
            // The failed query reports the needed size in bytes. Two extra characters leave room
            // for a terminator, and the loop repeats because the value may change between calls.
            buffer.assign(bytes / sizeof(wchar_t) + 2, L'\0');
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        if (bytes % sizeof(wchar_t) != 0 || bytes == 0) return false;
        size_t count = bytes / sizeof(wchar_t);
        // A value that does not end in a zero character is refused rather than read past its end.
        if (buffer[count - 1] != L'\0') return false;
        text.assign(buffer.data());
        return true;
    }
}

}  // namespace

bool CRegistryStore::Write(const wchar_t* name, const std::wstring& text) const {
    CRegKey key;
    if (!OpenOrCreateKey(keyPath_, key)) return false;
    // The length is in bytes and includes the terminator, so "ab" stores 6 bytes.
    DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
           ERROR_SUCCESS;
}

bool CRegistryStore::Read(const wchar_t* name, std::wstring& text) const {
    CRegKey key;
    if (!OpenKey(keyPath_, key)) return false;
    if (QueryString(key.get(), name, text)) return true;
    text.clear();
    return false;
}

bool CRegistryStore::Delete(const wchar_t* name) const {
    CRegKey key;
    if (!OpenKey(keyPath_, key)) return false;
    RegDeleteValueW(key.get(), name);
    return true;
}

bool WriteRegString(const std::wstring& text, const wchar_t* name) {
    // Each call builds a store on the spot, so no key stays open between calls.
    return CRegistryStore(kProgramKeyPath).Write(name, text);
}

bool ReadRegString(const wchar_t* name, std::wstring& text) {
    return CRegistryStore(kProgramKeyPath).Read(name, text);
}

bool DeleteRegValue(const wchar_t* name) { return CRegistryStore(kProgramKeyPath).Delete(name); }

bool WriteParentRegString(const std::wstring& text, const wchar_t* name) {
    return CRegistryStore(kParentKeyPath).Write(name, text);
}

bool ReadParentRegString(const wchar_t* name, std::wstring& text) {
    return CRegistryStore(kParentKeyPath).Read(name, text);
}
