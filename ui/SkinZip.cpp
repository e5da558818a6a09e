/*
 * Reads ZIP archives for the skin package. Attach finds the end record and copies each
 * central-directory entry's name, method, sizes and local header offset into m_entries. Find
 * matches names against that list. Unzip locates the bytes after the entry's local header and
 * copies them if stored or inflates them if deflated. Memory archives are read in place, file
 * archives are kept in m_owned, and Close drops both.
 */
#include "ui/SkinZip.h"

#include <zlib.h>

#include <cstring>

#include "base/FileRead.h"
#include "base/TextConv.h"

namespace SkinUI {

namespace {

const unsigned kEndOfDirSignature = 0x06054b50;
const unsigned kDirEntrySignature = 0x02014b50;
const unsigned kLocalHeaderSignature = 0x04034b50;
// Fixed sizes of the end record, a central entry and a local header; variable-length name, extra
// and comment fields follow each.
const size_t kEndOfDirSize = 22;
const size_t kDirEntrySize = 46;
const size_t kLocalHeaderSize = 30;
const size_t kMaxNameLength = 256;
// A package file is read whole into memory and addressed with 31-bit offsets.
const DWORD kMaxPackageBytes = 0x7FFFFFFE;

// ZIP fields are little-endian. The top byte is cast before shifting so that bit 31 is not shifted
// into a signed int.
unsigned Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned Read32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
}

// Only ASCII A-Z are lowered, so multibyte ANSI bytes compare unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters a-z match without regard to case, every other byte exactly.
bool NamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Frees the inflate state however Unzip returns.
class InflateStream {
public:
    // Zeroing leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    InflateStream() { std::memset(&z_, 0, sizeof(z_)); }
    ~InflateStream() {
        if (ready_) inflateEnd(&z_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    // Negative window bits select raw deflate data with no zlib header, which is how ZIP stores
    // entries. ready_ makes the destructor call inflateEnd only on a stream that was initialised.
    bool Init() { return ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    z_stream* get() { return &z_; }

private:
    z_stream z_;
    bool ready_ = false;
};

}  // namespace

CSkinZip::~CSkinZip() { Close(); }

// Any previous archive is closed first; after a failure the object is left closed.
bool CSkinZip::OpenMemory(const void* data, size_t size) {
    Close();
    return Attach(data, size);
}

bool CSkinZip::Attach(const void* data, size_t size) {
    // A block shorter than the end record cannot be an archive.
    if (!data || size < kEndOfDirSize) return false;
    m_data = static_cast<const unsigned char*>(data);
    m_size = size;
    if (!ReadDirectory()) {
        Close();
        return false;
    }
    return true;
}

bool CSkinZip::OpenFile(const std::wstring& path) {
    Close();
    std::vector<unsigned char> bytes;
    if (ReadWholeFile(path, kMaxPackageBytes, bytes) != FileReadResult::kRead) return false;
    // The bytes are moved into m_owned without copying; m_data then points into that vector while
    // the archive is open.
    m_owned.swap(bytes);
    if (!Attach(m_owned.data(), m_owned.size())) {
        Close();
        return false;
    }
    return true;
}

void CSkinZip::Close() {
    m_data = nullptr;
    m_size = 0;
    m_entries.clear();
    // Swapping with an empty vector releases its capacity, which clear alone would keep.
    if (!m_owned.empty()) std::vector<unsigned char>().swap(m_owned);
}

bool CSkinZip::ReadDirectory() {
    // The end record sits in the last 22 + 65535 bytes (its comment last).
    size_t lowest = m_size > kEndOfDirSize + 0xFFFF ? m_size - kEndOfDirSize - 0xFFFF : 0;
    const unsigned char* end = nullptr;
    for (size_t pos = m_size - kEndOfDirSize + 1; pos-- > lowest;) {
        if (Read32(m_data + pos) == kEndOfDirSignature) {
            end = m_data + pos;
            break;
        }
    }
    if (!end) return false;
    unsigned count = Read16(end + 10);
    size_t dirSize = Read32(end + 12);
    size_t dirOffset = Read32(end + 16);
    // Written so that no sum can overflow: the whole directory must lie inside the block.
    if (dirOffset > m_size || dirSize > m_size - dirOffset) return false;

    size_t pos = dirOffset;
    const size_t dirEnd = dirOffset + dirSize;
    for (unsigned i = 0; i < count; ++i) {
        // Each entry and its variable fields must fit in the directory before they are read. A bad
        // signature or an overrun rejects the whole archive, and Attach then closes it.
        if (dirEnd - pos < kDirEntrySize) return false;
        const unsigned char* p = m_data + pos;
        if (Read32(p) != kDirEntrySignature) return false;
        size_t nameLen = Read16(p + 28), extraLen = Read16(p + 30), commentLen = Read16(p + 32);
        if (dirEnd - pos - kDirEntrySize < nameLen + extraLen + commentLen) return false;
        Entry entry;
        entry.method = Read16(p + 10);
        entry.compressedSize = Read32(p + 20);
        entry.uncompressedSize = Read32(p + 24);
        entry.localHeaderOffset = Read32(p + 42);
        // Names are kept as raw bytes with no code-page conversion.
        entry.name.assign(reinterpret_cast<const char*>(p + kDirEntrySize), nameLen);
        m_entries.push_back(entry);
        pos += kDirEntrySize + nameLen + extraLen + commentLen;
    }
    return true;
}

bool CSkinZip::Find(const std::wstring& name, int* index, unsigned int* size) const {
    // The wide name is converted to ANSI, and backslashes become '/', the ZIP separator. When
    // names repeat, the first matching entry wins.
    if (!IsOpen() || name.size() >= kMaxNameLength) return false;
    std::string wanted = WideToAnsi(name);
    for (char& c : wanted)
        if (c == '\\') c = '/';
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!NamesEqual(m_entries[i].name, wanted)) continue;
        if (index) *index = static_cast<int>(i);
        if (size) *size = m_entries[i].uncompressedSize;
        return true;
    }
    return false;
}

// Returns the start of an entry's stored bytes: past the 30-byte local header and that header's
// own name and extra lengths, which may differ from the central directory's. Returns null when the
// header is out of range or lacks its signature, or when the compressed bytes would run past the
// block.
const unsigned char* CSkinZip::EntryData(const Entry& entry) const {
    size_t offset = entry.localHeaderOffset;
    if (offset > m_size || m_size - offset < kLocalHeaderSize) return nullptr;
    const unsigned char* p = m_data + offset;
    if (Read32(p) != kLocalHeaderSignature) return nullptr;
    size_t start = offset + kLocalHeaderSize + Read16(p + 26) + Read16(p + 28);
    if (start > m_size || m_size - start < entry.compressedSize) return nullptr;
    return m_data + start;
}

bool CSkinZip::Unzip(int index, void* buf, unsigned int size) const {
    if (!IsOpen() || index < 0 || index >= static_cast<int>(m_entries.size()) || !buf) return false;
    const Entry& entry = m_entries[index];
    const unsigned char* data = EntryData(entry);
    if (!data) return false;
    if (entry.method == 0) {  // stored
        // Stored entries are copied as they are; bytes of buf beyond compressedSize are left
        // untouched.
        if (entry.compressedSize > size) return false;
        std::memcpy(buf, data, entry.compressedSize);
        return true;
    }
    // Only method 0 (stored) and deflate are handled.
    if (entry.method != Z_DEFLATED) return false;
    InflateStream stream;
    if (!stream.Init()) return false;
    z_stream* z = stream.get();
    z->next_in = const_cast<Bytef*>(data);
    z->avail_in = entry.compressedSize;
    z->next_out = static_cast<Bytef*>(buf);
    z->avail_out = size;
    // A single call with Z_FINISH, since all input and the whole output buffer are present at
    // once.
    int result = inflate(z, Z_FINISH);
    // A full buffer with more data pending still counts as success.
    return result == Z_STREAM_END || (result == Z_BUF_ERROR && z->avail_out == 0) ||
           (result == Z_OK && z->avail_out == 0);
}

}  // namespace SkinUI
