#pragma once
// A small volume for one test, reached through a drive letter of the
// session's prefix: the local game service (running as root on the Linux
// side) mounts a tmpfs of the asked size and links the letter to it. Where it
// cannot mount, Mounted() is false and Error() says why.
#include <windows.h>

#include <cstdint>
#include <string>

namespace testsupport {

class TestVolume {
public:
    TestVolume(wchar_t letter, uint32_t sizeKb);
    ~TestVolume();
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    // "Y:\"
    std::wstring Root() const { return std::wstring(1, letter_) + L":\\"; }
    uint64_t FreeBytes() const;
    // Writes a file of zeros until the volume refuses; its size.
    uint64_t Fill(const std::wstring& path) const;

private:
    wchar_t letter_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace testsupport
