/*
 * Builds the oleacc function table once, at the first call to Oleacc(). Every slot is filled
 * either with the library's export or with a local stub, so callers may call through any slot
 * without a null check.
 */
#include "ui/OleaccApi.h"

#include "base/WinInetApi.h"

namespace SkinUI {

namespace {

HRESULT WINAPI NoStdObject(HWND, LONG, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_FAIL;
}
LRESULT WINAPI NoLresult(REFIID, WPARAM, LPUNKNOWN) { return 0; }
HRESULT WINAPI NoObjectFromWindow(HWND, DWORD, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_FAIL;
}

// The export is cast through void* to the slot's function-pointer type; a missing module or export
// leaves the fallback stub.
template <typename T>
void Bind(HMODULE module, const char* name, T& slot, T fallback) {
    FARPROC found = module ? ::GetProcAddress(module, name) : nullptr;
    slot = found ? reinterpret_cast<T>(reinterpret_cast<void*>(found)) : fallback;
}

OleaccApi LoadOleacc() {
    HMODULE module = LoadSystemLibrary(L"oleacc.dll");  // kept for the life of the process
    OleaccApi api;
    // Even when the library is absent, the stubs below still fill every slot.
    api.loaded = module != nullptr;
    Bind(module, "CreateStdAccessibleObject", api.CreateStdAccessibleObject, &NoStdObject);
    Bind(module, "LresultFromObject", api.LresultFromObject, &NoLresult);
    Bind(module, "AccessibleObjectFromWindow", api.AccessibleObjectFromWindow, &NoObjectFromWindow);
    return api;
}

}  // namespace

const OleaccApi& Oleacc() {
    // A function-local static is initialised once, even when first reached from several threads.
    static const OleaccApi api = LoadOleacc();
    return api;
}

}  // namespace SkinUI
