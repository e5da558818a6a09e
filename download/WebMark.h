#pragma once
// The mark of the web on a downloaded file: a "Zone.Identifier" stream
// saying it came from the Internet zone, as browsers write it, so that
// Windows (SmartScreen, Office, the shell's warnings) treats the installer as
// any other download.
#include <string>

enum class WebMark {
    kMarked,
    kRefused,  // the file system keeps no streams (FAT32, some network shares) or the write failed
};

// The stream's text: zone 3 (Internet), the game service as the referrer and
// the file's own address as its source.
std::string WebMarkText(const std::wstring& fileAddress);

// Writes the stream beside the file's data. A refusal is logged and changes
// nothing else: the download goes on without the mark.
WebMark MarkFromInternet(const std::wstring& path, const std::wstring& fileAddress);

// The stream's name on a file.
std::wstring WebMarkStream(const std::wstring& path);
