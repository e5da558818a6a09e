/*
 * Marks a downloaded file as coming from the Internet zone by writing an NTFS alternate stream
 * beside it. The stream text names zone 3, the service address as referrer and the file's own
 * address as its source. Failures are logged with the Win32 error code.
 */
#include "download/WebMark.h"

#include <windows.h>

#include "base/Log.h"
#include "base/ScopedHandles.h"
#include "base/ServiceHost.h"
#include "base/TextConv.h"

std::string WebMarkText(const std::wstring& fileAddress) {
    return "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=" + WideToUtf8(ServiceBaseUrl() + L"/") +
           "\r\nHostUrl=" + WideToUtf8(fileAddress) + "\r\n";
}

std::wstring WebMarkStream(const std::wstring& path) { return path + L":Zone.Identifier"; }

WebMark MarkFromInternet(const std::wstring& path, const std::wstring& fileAddress) {
    const std::string text = WebMarkText(fileAddress);
    // CREATE_ALWAYS with no sharing replaces any earlier mark whole.
    CHandle stream(CreateFileW(WebMarkStream(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // A short write counts as a refusal too.
    if (stream.valid() && WriteFile(stream.get(), text.data(), DWORD(text.size()), &written, nullptr) &&
        written == text.size())
        return WebMark::kMarked;
    // Read before the log call can overwrite it.
    const DWORD error = GetLastError();
    wchar_t code[32];
    swprintf(code, 32, L"%lu", error);
    WriteLogLine(path + L" Zone.Identifier not written, ErrorCode:" + code);
    return WebMark::kRefused;
}
