/*
 * Asks the local game service to mount a volume at a drive letter through its control API, and to
 * remove it again when the object is destroyed. FreeBytes and Fill then work on that volume's root
 * through ordinary file calls.
 */
#include "common/TestVolume.h"

#include <cstdio>
#include <vector>

#include "base/ScopedHandles.h"
#include "common/GameServiceClient.h"

namespace testsupport {

namespace {

// The letter is narrowed to one char; 'Y' with ", \"remove\": true" gives {"letter": "Y",
// "remove": true}.
std::string VolumeRequest(wchar_t letter, const std::string& rest) {
    return std::string("{\"letter\": \"") + char(letter) + "\"" + rest + "}";
}

}  // namespace

TestVolume::TestVolume(wchar_t letter, uint32_t sizeKb) : letter_(letter) {
    char size[64];
    snprintf(size, sizeof(size), ", \"size_kb\": %u", sizeKb);
    const gameservice::Reply reply =
        gameservice::Send(L"POST", L"/_control/volume", VolumeRequest(letter, size));
    // Mounted only when the service answered 200 and the letter's root also answers a free-space
    // query.
    mounted_ = reply.ok() && GetDiskFreeSpaceExW(Root().c_str(), nullptr, nullptr, nullptr);
    if (!mounted_) error_ = reply.answered() ? reply.body : "the local game service does not answer";
}

TestVolume::~TestVolume() {
    gameservice::Send(L"POST", L"/_control/volume", VolumeRequest(letter_, ", \"remove\": true"));
}

uint64_t TestVolume::FreeBytes() const {
    ULARGE_INTEGER available = {};
    // A failed query leaves the value at 0.
    GetDiskFreeSpaceExW(Root().c_str(), &available, nullptr, nullptr);
    return available.QuadPart;
}

uint64_t TestVolume::Fill(const std::wstring& path) const {
    CHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid()) return 0;
    const std::vector<char> zeros(65536, 0);
    uint64_t total = 0;
    // Pieces down to one page: the last few kilobytes of the volume fill too.
    for (DWORD piece = DWORD(zeros.size()); piece >= 4096;) {
        DWORD written = 0;
        if (WriteFile(file.get(), zeros.data(), piece, &written, nullptr) && written == piece) {
            total += written;
        } else {
            total += written;
            piece /= 2;
        }
    }
    FlushFileBuffers(file.get());
    return total;
}

}  // namespace testsupport
