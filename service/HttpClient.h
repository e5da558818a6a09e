#pragma once
// HTTP form client over WinINet: one URL-encoded POST per client object.
// The caller builds the client, adds the parameters, runs PostForm once
// and destroys it. Failures are httpclientexceptionW inside; PostForm turns
// them into -1.
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <optional>
#include <string>

#include "base/ScopedHandles.h"
#include "service/HttpClientError.h"
#include "service/HttpClientMap.h"
#include "service/HttpClientUrl.h"

// The reply of a finished post: owns its handles (closed request first,
// then connection, then internet handle).
class CHttpResponseT {
public:
    CHttpResponseT(CInternetHandle internet, CInternetHandle connection, CInternetHandle request);
    ~CHttpResponseT();
    CHttpResponseT(const CHttpResponseT&) = delete;
    CHttpResponseT& operator=(const CHttpResponseT&) = delete;

    // HTTP status code; throws 400. Cached after the first query.
    DWORD GetStatus();
    // One InternetReadFile of at most size bytes; 0 at the end of the body.
    // Throws 401.
    DWORD ReadContent(char* buffer, DWORD size);

private:
    CInternetHandle internet_, connection_, request_;
    std::optional<DWORD> status_;
};

// Counters of the post in flight.
struct CHttpPostStatT {
    bool active = false;
    DWORD totalLength = 0;
    DWORD postedLength = 0;
    size_t paramCount = 0;
    size_t paramsPosted = 0;
};

class CHttpClientT {
public:
    static const DWORD kAllBytes = DWORD(-1);

    CHttpClientT() = default;
    ~CHttpClientT();
    CHttpClientT(const CHttpClientT&) = delete;
    CHttpClientT& operator=(const CHttpClientT&) = delete;

    // Parameters and values are sent as UTF-8 from now on; returns the old setting.
    bool SetUseUtf8();
    void AddParam(const wchar_t* name, const wchar_t* value);
    void AddParam(const std::wstring& name, const std::wstring& value) {
        AddParam(name.c_str(), value.c_str());
    }
    void AddHeader(const wchar_t* name, const wchar_t* value);

    // Opens the request and sends its head with the exact body length.
    void StartPost(const std::wstring& url, DWORD flags);
    // Writes the body (all of it for kAllBytes). Returns the response once the
    // body is complete, null before.
    std::unique_ptr<CHttpResponseT> ContinuePost(DWORD wanted = kAllBytes);

    const CHttpClientMapT& params() const { return params_; }
    bool postActive() const { return post_.active; }
    // Body length StartPost announces for the current parameters.
    DWORD BodyLength() const;

private:
    UINT ParamCodePage() const { return useUtf8_ ? CP_UTF8 : codePage_; }
    std::string ToCodePage(const std::wstring& text) const;
    void ClosePost();
    void WriteAll(const std::string& bytes);
    void AddHeaderLine(HINTERNET request, const std::wstring& name, const std::wstring& value);

    CHttpClientMapT params_;
    CHttpClientMapT headers_;
    bool useUtf8_ = false;
    UINT codePage_ = CP_ACP;
    std::optional<std::wstring> agent_;
    DWORD accessType_ = INTERNET_OPEN_TYPE_PRECONFIG;
    std::optional<std::wstring> proxy_, proxyBypass_;
    DWORD openFlags_ = 0;
    std::optional<std::wstring> proxyUser_, proxyPassword_;

    CHttpPostStatT post_;
    CInternetHandle internet_, connection_, request_;
};

// Connect, send and receive limit of every form post's handles.
const DWORD kFormTimeoutMs = 5000;

// Reply bodies are read into a buffer of this many bytes plus a terminating zero.
const DWORD kFormReplyLimit = 131072;

// Posts the client's parameters as a form to url. Returns the number of body
// bytes read (the body ends with a zero byte after them), or -1 when nothing
// usable came back. body and status are set as far as the exchange got.
int PostForm(const std::wstring& url, CHttpClientT& client, std::unique_ptr<char[]>& body, DWORD& status);
