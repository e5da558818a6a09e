/*
 * Builds test data in memory and prepares skin state for the UI tests. GrayPng writes a minimal
 * greyscale PNG, and BuildZip a ZIP archive of local records, a central directory and an end
 * record, deflated with zlib or stored; both encode their numbers through small byte-writing
 * helpers, little-endian for ZIP and big-endian for PNG. ClearPackage and InstallProgramPackage
 * switch the process-wide skin package. Build creates a layout tree with its own paint manager,
 * which Place then positions and Rect reads back as four numbers.
 */
#include "SkinTestSupport.h"

#include <zlib.h>

#include <cstring>

#include "ui/DialogBuilder.h"
#include "ui/SkinPackage.h"

namespace skintest {

namespace {

// Little-endian, low byte first, as ZIP stores numbers; only the low 16 bits of v are used.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string RawDeflate(const std::string& data) {
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    // Negative window bits give raw deflate without a zlib header or trailer, which is what ZIP
    // method 8 holds; return codes are not checked.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack lets one Z_FINISH call finish the whole stream.
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is the number of bytes written, so the unused slack is dropped.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// PNG stores its numbers big-endian, high byte first.
void PutBig32(std::string& out, unsigned v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length covers the data only, while the CRC covers the type and the data.
void PngChunk(std::string& out, const char* type, const std::string& data) {
    PutBig32(out, static_cast<unsigned>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBig32(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

}  // namespace

std::string GrayPng(int width, int height, unsigned char value) {
    std::string header;
    PutBig32(header, static_cast<unsigned>(width));
    PutBig32(header, static_cast<unsigned>(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no filter, no interlace
    // Every row starts with filter byte 0 followed by width bytes of value, e.g. width 6 gives
    // 7-byte rows.
    std::string row =
        std::string(1, '\0') + std::string(static_cast<size_t>(width), static_cast<char>(value));
    std::string raw;
    raw.reserve(row.size() * height);
    for (int y = 0; y < height; ++y) raw += row;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    // compress2 writes a zlib stream with header, the form IDAT requires, at the fastest level, 1.
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 1);
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", "");
    return png;
}

// Writes every local record first, then the central directory, then the end record; offsets are
// 32-bit, flags and times are zero, and the CRC is of the uncompressed data.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflate) {
    std::string local, central;
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::string& data = entry.second;
        std::string body = deflate ? RawDeflate(data) : data;
        unsigned crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // Taken before the header is written, so it is the offset of this entry's local header.
        unsigned offset = static_cast<unsigned>(local.size());
        Put32(local, 0x04034b50);
        Put16(local, 20);
        Put16(local, 0);
        Put16(local, deflate ? 8 : 0);
        Put32(local, 0);
        Put32(local, crc);
        Put32(local, static_cast<unsigned>(body.size()));
        Put32(local, static_cast<unsigned>(data.size()));
        Put16(local, static_cast<unsigned>(name.size()));
        Put16(local, 0);
        local += name;
        local += body;

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, deflate ? 8 : 0);
        Put32(central, 0);
        Put32(central, crc);
        Put32(central, static_cast<unsigned>(body.size()));
        Put32(central, static_cast<unsigned>(data.size()));
        Put16(central, static_cast<unsigned>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += name;
    }
    std::string zip = local + central;
    // The end record: disk numbers 0, the entry count twice, the directory size, and its start,
    // which is local.size() because the directory directly follows the local records.
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<unsigned>(entries.size()));
    Put16(zip, static_cast<unsigned>(entries.size()));
    Put32(zip, static_cast<unsigned>(central.size()));
    Put32(zip, static_cast<unsigned>(local.size()));
    Put16(zip, 0);
    return zip;
}

// An empty name, not cached, drops the installed package.
void ClearPackage() { SkinUI::CPaintManagerUI::SetResourceZip(L"", false); }

void InstallProgramPackage() {
    // Cleared first, since a package from memory is ignored while another is installed; the path
    // is emptied before loading.
    ClearPackage();
    SkinUI::CPaintManagerUI::SetResourcePath(L"");
    SkinUI::LoadSkinPackage(::GetModuleHandleW(nullptr));
}

// Creates or reuses a folder under the temp path and deletes the files in it but not subfolders;
// the result ends in a backslash, so file names can be appended.
std::wstring FreshTempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"kvskin_" + name + L"\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((folder + found.cFileName).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    return folder;
}

std::unique_ptr<BuiltLayout> Build(const wchar_t* layout) {
    auto built = std::make_unique<BuiltLayout>();
    built->manager = std::make_unique<SkinUI::CPaintManagerUI>();
    SkinUI::CDialogBuilder builder;
    // root stays a raw pointer for callers while tree owns the same control; it is null when the
    // build fails.
    built->root = builder.Create(layout, nullptr, nullptr, built->manager.get(), nullptr);
    built->tree.reset(built->root);
    // Controls are only set up when the build succeeded; Place dereferences root, so callers check
    // it before placing.
    if (built->root) built->manager->InitControls(built->root);
    return built;
}

void Place(BuiltLayout& layout, RECT rc) { layout.root->SetPos(rc); }

std::vector<long> Rect(const SkinUI::CControlUI* control) {
    // A null control gives an empty vector rather than four numbers.
    if (!control) return {};
    return Rect(control->GetPos());
}

std::vector<long> Rect(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

}  // namespace skintest
