/*
 * Sets and reads the download settings around the window tests. ResetSettings deletes the stored
 * "setting" registry value and the autorun value, then writes the given values into the shared
 * CDownLoadConfig instance. InMemorySettings reads that shared instance back, while StoredSettings
 * builds a separate CDownLoadConfig, so a test can tell what a window changed in memory from what
 * it saved.
 */
#include "SettingsTestSupport.h"

#include <windows.h>

#include <ostream>

#include "base/Autorun.h"
#include "service/DownLoadConfig.h"
#include "service/RegistryStore.h"

namespace wintest {

void ResetSettings(const Settings& inMemory) {
    DeleteRegValue(L"setting");
    SetAutorun(false);
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    // The fields are atomics (read with load() below), so each assignment here is an atomic store.
    config.isLimit = inMemory.isLimit;
    config.speed = inMemory.speed;
    config.isOpen = inMemory.isOpen;
}

Settings InMemorySettings() {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    return {config.isLimit.load(), config.speed.load(), config.isOpen.load()};
}

Settings StoredSettings() {
    CDownLoadConfig fresh;  // reads "setting" as a start-up would
    return {fresh.isLimit.load(), fresh.speed.load(), fresh.isOpen.load()};
}

bool SettingStored() {
    std::wstring text;
    // A value that is read but empty counts as not stored.
    return ReadRegString(L"setting", text) && !text.empty();
}

bool AutorunValuePresent() {
    // This only tests that a REG_SZ value exists under the current user's Run key; the null
    // buffers ask for no data, and a value of another type fails the type filter.
    return ::RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutorunValueName, RRF_RT_REG_SZ, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS;
}

bool operator==(const Settings& a, const Settings& b) {
    return a.isLimit == b.isLimit && a.speed == b.speed && a.isOpen == b.isOpen;
}

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "{isLimit " << s.isLimit << ", speed " << s.speed << ", isOpen " << s.isOpen << "}";
}

}  // namespace wintest
