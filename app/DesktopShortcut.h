#pragma once
#include <string>

// The program's shortcut on the player's desktop, made once.
// True when the shortcut exists afterwards or nothing had to be done; false
// when making it failed.
bool CreateDesktopShortcut();

// Saves a shell link "<folder>\<linkFileName>" to target, with the program's
// description and icon. True exactly when the link file was saved.
bool CreateShellLink(const std::wstring& linkFileName, const std::wstring& folder,
                     const std::wstring& target);

// The shortcut's file name and description.
extern const wchar_t* const kShortcutName;
