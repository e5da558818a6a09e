#pragma once
// Read-only access to the skin package: a ZIP archive in memory (read in
// place) or in a file, entries found by name and inflated on demand.
#include <windows.h>

#include <string>
#include <vector>

namespace SkinUI {

class CSkinZip {
public:
    CSkinZip() = default;
    ~CSkinZip();
    CSkinZip(const CSkinZip&) = delete;
    CSkinZip& operator=(const CSkinZip&) = delete;

    // The memory block is used in place and must outlive the archive.
    bool OpenMemory(const void* data, size_t size);
    bool OpenFile(const std::wstring& path);
    void Close();
    bool IsOpen() const { return m_data != nullptr; }

    // Finds an entry: a-z compared without case, "\" taken as "/", names of
    // 256 characters or more never found.
    bool Find(const std::wstring& name, int* index, unsigned int* size) const;
    // Inflates entry `index` into buf (exactly its uncompressed size).
    bool Unzip(int index, void* buf, unsigned int size) const;
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // The archive bytes as read (the caller's block when opened from memory).
    const void* Data() const { return m_data; }

private:
    struct Entry {
        std::string name;  // as stored (ANSI)
        unsigned int method;
        unsigned int compressedSize;
        unsigned int uncompressedSize;
        unsigned int localHeaderOffset;
    };
    bool Attach(const void* data, size_t size);
    bool ReadDirectory();
    const unsigned char* EntryData(const Entry& entry) const;

    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
    std::vector<unsigned char> m_owned;  // file contents when opened from a file
    std::vector<Entry> m_entries;
};

}  // namespace SkinUI
