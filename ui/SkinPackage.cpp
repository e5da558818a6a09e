/*
 * Finds resource 110 of type ZIP in the resource module and installs its bytes as the framework's
 * package. Returns false when the resource is absent, cannot be loaded or is empty.
 */
#include "ui/SkinPackage.h"

#include "ui/PaintManagerUI.h"

namespace SkinUI {

bool LoadSkinPackage(HINSTANCE instance) {
    CPaintManagerUI::SetInstance(instance);
    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(110), L"ZIP");
    if (!resource) return false;
    HGLOBAL loaded = ::LoadResource(module, resource);
    DWORD size = ::SizeofResource(module, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data || size == 0) return false;
    // The module's own mapped bytes: installed in place, never copied.
    CPaintManagerUI::SetResourceZip(data, size);
    return true;
}

}  // namespace SkinUI
