/*
 * Writes or deletes the program's value in the current user's Run key, opening the key for setting
 * values and creating it only when it cannot be opened.
 */
#include "base/Autorun.h"

#include <windows.h>

#include <string>

#include "base/Log.h"
#include "base/ScopedHandles.h"

const wchar_t* const kRunKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const kAutorunValueName = L"KVGAME_QX";

void SetAutorun(bool enable) {
    CRegKey key;
    // Create is tried only when Open fails; if both fail, nothing is written or deleted.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_SET_VALUE, key.out()) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, key.out(), nullptr) != ERROR_SUCCESS)
        return;
    if (enable) {
        // Quoted: unquoted, "D:\Game Tools\..." would first be tried as "D:\Game.exe".
        std::wstring data = L"\"" + ExecutablePath() + L"\" auto";
        // The byte count includes the terminating null, as REG_SZ data expects.
        RegSetValueExW(key.get(), kAutorunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       DWORD((data.size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(key.get(), kAutorunValueName);
    }
}
