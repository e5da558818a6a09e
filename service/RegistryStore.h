#pragma once
// Text values under the current user's registry. Everything the program
// remembers between runs lives under its own key; the parent key holds only
// the installation's "guid".
#include <windows.h>

#include <string>

// Key paths under HKEY_CURRENT_USER.
extern const wchar_t kProgramKeyPath[];  // Software\Korvi\KorviGame\KVGameDownload\QX
extern const wchar_t kParentKeyPath[];   // Software\Korvi\KorviGame

// REG_SZ values of one key under HKEY_CURRENT_USER. Errors are silent: a
// failed write keeps the old value, a failed read behaves as an absent one.
class CRegistryStore {
public:
    explicit CRegistryStore(const wchar_t* keyPath) : keyPath_(keyPath) {}

    // Stores text (terminator included) as REG_SZ, creating the key if needed.
    // True when the value was set.
    bool Write(const wchar_t* name, const std::wstring& text) const;
    // True when a REG_SZ/REG_EXPAND_SZ value was read, whatever its length;
    // text is the value up to its first zero character. False empties text,
    // or leaves it untouched when the key does not exist (it is not created).
    bool Read(const wchar_t* name, std::wstring& text) const;
    // True when the key could be opened, whether or not the value existed.
    bool Delete(const wchar_t* name) const;

private:
    const wchar_t* keyPath_;
};

// The program key.
bool WriteRegString(const std::wstring& text, const wchar_t* name);
bool ReadRegString(const wchar_t* name, std::wstring& text);
bool DeleteRegValue(const wchar_t* name);

// The parent key (used for "guid" only).
bool WriteParentRegString(const std::wstring& text, const wchar_t* name);
bool ReadParentRegString(const wchar_t* name, std::wstring& text);
