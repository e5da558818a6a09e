#pragma once
// The stored and in-memory settings and the autorun value, set and read
// around the settings windows under test.
#include <iosfwd>
#include <string>

namespace wintest {

struct Settings {
    int isLimit;
    int speed;
    int isOpen;
};

// No "setting" value and no autorun value; the in-memory settings as given.
void ResetSettings(const Settings& inMemory);
Settings InMemorySettings();
// What a fresh start would read from the registry.
Settings StoredSettings();
bool SettingStored();
bool AutorunValuePresent();

bool operator==(const Settings& a, const Settings& b);
std::ostream& operator<<(std::ostream& out, const Settings& s);

}  // namespace wintest
