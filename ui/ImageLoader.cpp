// Image loading of the render engine: finding the bytes (module resource,
// package entry or file), decoding them and preparing a premultiplied
// 32-bit bitmap for alpha blending. Drawing lives with the window side.
#include <cwchar>
#include <cwctype>
#include <memory>
#include <vector>

#include "base/FileRead.h"
#include "ui/PaintManagerUI.h"
#include "ui/RenderEngine.h"
#include "ui/SkinZip.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace SkinUI {

namespace {

// Images, like layout files, are at most 4 MiB.
const DWORD kMaxImageBytes = 4 * 1024 * 1024;
// A few kilobytes of PNG may declare a picture of gigabytes; the skin's
// pictures are far below this many pixels (4096 x 4096).
const long long kMaxImagePixels = 16LL * 1024 * 1024;

bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>& bytes) {
    return ReadWholeFile(path, kMaxImageBytes, bytes) == FileReadResult::kRead;
}

bool ReadPackageEntry(CSkinZip& zip, const std::wstring& name, std::vector<unsigned char>& bytes) {
    int index = -1;
    unsigned int size = 0;
    if (!zip.Find(name, &index, &size) || size == 0 || size > kMaxImageBytes) return false;
    bytes.resize(size);
    if (zip.Unzip(index, bytes.data(), size)) return true;
    bytes.clear();
    return false;
}

bool ReadFromPackage(const std::wstring& name, std::vector<unsigned char>& bytes) {
    if (CSkinZip* cached = CPaintManagerUI::GetResourceZipHandle())
        return ReadPackageEntry(*cached, name, bytes);
    if (CPaintManagerUI::IsCachedResourceZip()) return false;
    CSkinZip zip;  // opened for this call only
    if (!zip.OpenFile(CPaintManagerUI::GetResourcePath() + CPaintManagerUI::GetResourceZip())) return false;
    return ReadPackageEntry(zip, name, bytes);
}

bool ReadFromResource(const std::wstring& name, LPCWSTR type, std::vector<unsigned char>& bytes) {
    if (name.empty() || !iswdigit(name[0])) return false;
    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(_wtoi(name.c_str())), type);
    if (!resource) return false;
    HGLOBAL loaded = ::LoadResource(module, resource);
    DWORD size = ::SizeofResource(module, resource);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data || size == 0 || size > kMaxImageBytes) return false;
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.assign(begin, begin + size);
    return true;
}

}  // namespace

TImageInfo* CRenderEngine::LoadImageW(const std::wstring& name, LPCWSTR type, DWORD mask) {
    std::vector<unsigned char> bytes;
    if (type && *type) {
        if (!ReadFromResource(name, type, bytes)) return nullptr;
    } else if (!CPaintManagerUI::GetResourceZip().empty()) {
        ReadFromPackage(name, bytes);
    } else if (!CPaintManagerUI::GetResourcePath().empty()) {
        ReadFileBytes(CPaintManagerUI::GetResourcePath() + name, bytes);
    }
    // Nothing else is tried: a name missing from the package (a picture the
    // skin has no "@2x" version of) read as a path would be taken from the
    // current folder, which is the player's Downloads folder after a
    // double-click, and any file there would reach the image decoder.
    if (bytes.empty()) return nullptr;
    return LoadImageFromMemory(bytes.data(), bytes.size(), mask);
}

TImageInfo* CRenderEngine::LoadImageFromMemory(const void* data, size_t size, DWORD mask) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
    int width = 0, height = 0, channels = 0;
    // The header's size is checked before anything is allocated for pixels.
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width, &height,
                               &channels) ||
        width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxImagePixels)
        return nullptr;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width, &height,
                              &channels, 4),
        stbi_image_free);
    if (!pixels || width <= 0 || height <= 0) return nullptr;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) ::DeleteObject(bitmap);
        return nullptr;
    }

    bool alphaChannel = false;
    const stbi_uc* src = pixels.get();
    auto* dst = static_cast<unsigned char*>(bits);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i, src += 4, dst += 4) {
        unsigned r = src[0], g = src[1], b = src[2], a = src[3];
        if (a < 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            alphaChannel = true;
        }
        dst[0] = static_cast<unsigned char>(b);
        dst[1] = static_cast<unsigned char>(g);
        dst[2] = static_cast<unsigned char>(r);
        dst[3] = static_cast<unsigned char>(a);
        DWORD value = (a << 24) | (r << 16) | (g << 8) | b;
        if (value == mask) {
            dst[0] = dst[1] = dst[2] = dst[3] = 0;
            alphaChannel = true;
        }
    }

    auto* image = new TImageInfo;
    image->hBitmap = bitmap;
    image->nX = width;
    image->nY = height;
    image->alphaChannel = alphaChannel;
    image->dwMask = mask;
    return image;
}

void CRenderEngine::FreeImage(TImageInfo* image) {
    if (!image) return;
    if (image->hBitmap) ::DeleteObject(image->hBitmap);
    delete image;
}

}  // namespace SkinUI
