/*
 * Splits a URL into scheme, host, port, path, query and request object, and percent-encodes form
 * text after converting each UTF-16 unit to a code page. Analyze first clears every string part.
 * It then cuts the host at the first ':', '/', '?' or '#', reads an optional port, and last takes
 * the path and query. UrlEncodeLen applies UrlEncodeA's per-byte rule to count the output without
 * building it.
 */
#include "service/HttpClientUrl.h"

#include <limits>

#include "service/HttpClientError.h"

namespace {

bool EqualsIgnoreAsciiCase(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = wchar_t(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = wchar_t(y - L'A' + L'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

bool IsUnreserved(unsigned char c) {
    // Only ASCII digits and letters pass unencoded; '-', '.', '_' and '~' are escaped as well.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes of one UTF-16 code unit in the code page (a lone surrogate included).
int UnitBytes(wchar_t unit, UINT codePage, char out[8]) {
    // A result of zero or less becomes an exception that carries the system error code.
    int n = WideCharToMultiByte(codePage, 0, &unit, 1, out, 8, nullptr, nullptr);
    if (n <= 0) throw httpclientexceptionW(kHttpConversionFailed, GetLastError());
    return n;
}

}  // namespace

bool CHttpUrlAnalyzerT::IsHttps() const { return EqualsIgnoreAsciiCase(scheme_, L"HTTPS"); }

void CHttpUrlAnalyzerT::Analyze(const std::wstring& url) {
    scheme_.clear();
    host_.clear();
    path_.clear();
    query_.clear();
    object_.clear();

    size_t hostStart = 0;
    // Without "://" there is no scheme and the host starts at index 0, so "h:8080/p" gives host
    // "h" and port 8080.
    size_t sep = url.find(L"://");
    if (sep != std::wstring::npos) {
        scheme_ = url.substr(0, sep);
        hostStart = sep + 3;
    }
    size_t hostEnd = url.find_first_of(L":/?#", hostStart);
    if (hostEnd == std::wstring::npos) hostEnd = url.size();
    host_ = url.substr(hostStart, hostEnd - hostStart);

    size_t rest = hostEnd;  // where the path or query begins
    std::wstring portText;
    bool explicitPort = false;
    if (rest < url.size() && url[rest] == L':') {
        explicitPort = true;
        size_t portEnd = url.find_first_of(L"/?#", rest + 1);
        if (portEnd == std::wstring::npos) portEnd = url.size();
        portText = url.substr(rest + 1, portEnd - rest - 1);
        rest = portEnd;
    }
    if (host_.empty()) throw httpclientexceptionW(kHttpInvalidUrl);

    port_ = IsHttps() ? 443u : 80u;
    if (explicitPort) {
        // At most five digits keeps value below 100000, so the accumulation cannot overflow before
        // the 65535 check.
        if (portText.empty() || portText.size() > 5) throw httpclientexceptionW(kHttpInvalidPort);
        unsigned value = 0;
        for (wchar_t c : portText) {
            if (c < L'0' || c > L'9') throw httpclientexceptionW(kHttpInvalidPort);
            value = value * 10 + unsigned(c - L'0');
        }
        if (value > 65535) throw httpclientexceptionW(kHttpInvalidPort);
        port_ = value;
    }

    if (rest < url.size() && url[rest] == L'/') {
        size_t pathEnd = url.find_first_of(L"?#", rest);
        if (pathEnd == std::wstring::npos) pathEnd = url.size();
        path_ = url.substr(rest, pathEnd - rest);
        if (pathEnd < url.size() && url[pathEnd] == L'?') {
            size_t queryEnd = url.find(L'#', pathEnd);
            query_ = url.substr(pathEnd, (queryEnd == std::wstring::npos ? url.size() : queryEnd) - pathEnd);
        }
        object_ = url.substr(rest);
    } else {
        if (rest < url.size() && url[rest] == L'?') {
            size_t queryEnd = url.find(L'#', rest);
            query_ = url.substr(rest, (queryEnd == std::wstring::npos ? url.size() : queryEnd) - rest);
        }
        object_ = L"/" + url.substr(rest);
    }
}

std::string CHttpEncoderW::UrlEncodeA(const std::wstring& text, UINT codePage) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    char bytes[8];
    for (wchar_t unit : text) {
        int n = UnitBytes(unit, codePage, bytes);
        for (int i = 0; i < n; ++i) {
            unsigned char c = (unsigned char)bytes[i];
            // A space becomes '+', digits and letters stay, and any other byte becomes %XX in
            // upper case: "a b/" gives "a+b%2F".
            if (c == ' ') {
                out += '+';
            } else if (IsUnreserved(c)) {
                out += char(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
    return out;
}

size_t CHttpEncoderW::UrlEncodeLen(const std::wstring& text, UINT codePage) {
    const size_t limit = std::numeric_limits<DWORD>::max();
    size_t total = 0;
    char bytes[8];
    for (wchar_t unit : text) {
        int n = UnitBytes(unit, codePage, bytes);
        for (int i = 0; i < n; ++i) {
            unsigned char c = (unsigned char)bytes[i];
            size_t add = (c == ' ' || IsUnreserved(c)) ? 1 : 3;
            // This is checked before adding, so total never passes the largest DWORD value.
            if (total > limit - add) throw httpclientexceptionW(kHttpOverflow);
            total += add;
        }
    }
    return total;
}
