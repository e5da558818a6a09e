#pragma once
// Helpers for the skin package, parser, builder and layout tests.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ControlUI.h"
#include "ui/PaintManagerUI.h"

namespace skintest {

// A ZIP archive in memory: every entry deflated (or stored), at the root.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate = true);

// A grey PNG of any size, built quickly: 8-bit grey rows of one value.
std::string GrayPng(int width, int height, unsigned char value = 0x80);

// Reinstalls the running executable's packed skin the way the program does.
void InstallProgramPackage();
// Leaves no package set (loose files), without touching shared drawing objects.
void ClearPackage();

// An empty folder of its own under the temporary folder, with "\".
std::wstring FreshTempFolder(const wchar_t* name);

// One layout built into a manager, its names mapped (as a window does
// before its first paint) and the root placed at rc.
struct BuiltLayout {
    std::unique_ptr<SkinUI::CPaintManagerUI> manager;
    SkinUI::CControlUI* root = nullptr;  // owned by the tree below
    std::unique_ptr<SkinUI::CControlUI> tree;

    SkinUI::CControlUI* Find(const wchar_t* name) const { return manager->FindControl(name); }
    ~BuiltLayout() { tree.reset(); }
};

// Builds a layout file of the package (or markup text starting with "<").
std::unique_ptr<BuiltLayout> Build(const wchar_t* layout);
void Place(BuiltLayout& layout, RECT rc);

// Control's rectangle as {left, top, right, bottom} for readable failures.
std::vector<long> Rect(const SkinUI::CControlUI* control);
std::vector<long> Rect(const RECT& rc);

}  // namespace skintest
