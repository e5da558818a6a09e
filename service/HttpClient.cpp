/*
 * Sends one URL-encoded form POST through WinINet in two stages. StartPost works out the exact
 * body length, opens the internet, connection and request handles with short timeouts, adds the
 * headers and sends the request head. ContinuePost then writes the parameters in order and, once
 * the last one is out, ends the request and moves all three handles into a CHttpResponseT, so the
 * client keeps none. PostForm runs this sequence, reads the reply and turns any std::exception,
 * httpclientexceptionW included, into -1.
 */
#include "service/HttpClient.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// RELOAD, NO_CACHE_WRITE, KEEP_CONNECTION, RESYNCHRONIZE, HYPERLINK, NO_UI, PRAGMA_NOCACHE.
const DWORD kFormPostFlags = 0x84400F00;
const wchar_t kDefaultAgent[] = L"Orlen HTTP Client Class";

// WinINet's own limits let a service that accepts and never answers hold a
// post for minutes; a few seconds each way is plenty for a form on any link.
void SetFormTimeouts(HINTERNET handle) {
    // One value is set for all three options; it is passed by address, so it must stay alive until
    // the calls return.
    DWORD ms = kFormTimeoutMs;
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        if (!WinInet().InternetSetOptionW(handle, option, &ms, sizeof(ms)))
            throw httpclientexceptionW(kHttpSetOptionFailed, GetLastError());
}

// The test subtracts from the maximum instead of adding, so it cannot wrap itself: a = 0xFFFFFFFE,
// b = 2 gives 2 > 1 and throws 112.
DWORD CheckedAdd(DWORD a, size_t b) {
    if (b > std::numeric_limits<DWORD>::max() - a) throw httpclientexceptionW(kHttpOverflow);
    return DWORD(a + b);
}

// An absent optional becomes null, which passes no proxy or bypass list to InternetOpenW at all.
const wchar_t* OrNull(const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

// ---- CHttpResponseT ------------------------------------------------------

CHttpResponseT::CHttpResponseT(CInternetHandle internet, CInternetHandle connection, CInternetHandle request)
    : internet_(std::move(internet)), connection_(std::move(connection)), request_(std::move(request)) {}

// Handles close child first: request, then connection, then the internet handle.
CHttpResponseT::~CHttpResponseT() {
    request_.Close();
    connection_.Close();
    internet_.Close();
}

DWORD CHttpResponseT::GetStatus() {
    // Later calls return the cached code without querying WinINet again.
    if (status_) return *status_;
    DWORD status = 0, size = sizeof(status);
    if (!WinInet().HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                  &size, nullptr))
        throw httpclientexceptionW(kHttpQueryInfoFailed, GetLastError());
    status_ = status;
    return status;
}

// A short read does not mean the body has ended; only 0 does, so callers must loop.
DWORD CHttpResponseT::ReadContent(char* buffer, DWORD size) {
    DWORD read = 0;
    if (!WinInet().InternetReadFile(request_.get(), buffer, size, &read))
        throw httpclientexceptionW(kHttpReadFileFailed, GetLastError());
    return read;
}

// ---- CHttpClientT --------------------------------------------------------

CHttpClientT::~CHttpClientT() { ClosePost(); }

// Resetting post_ makes postActive false, which allows AddParam and the other setters again;
// params_ and headers_ are kept.
void CHttpClientT::ClosePost() {
    request_.Close();
    connection_.Close();
    internet_.Close();
    post_ = CHttpPostStatT();
}

// Switching the code page during a post would make the bytes written differ from the length
// already announced.
bool CHttpClientT::SetUseUtf8() {
    if (post_.active)
        throw httpclientexceptionW(
            L"CHttpClientT::SetUseUtf8: It is not allowed to call this method if the POST context is "
            L"active.");
    bool old = useUtf8_;
    useUtf8_ = true;
    return old;
}

void CHttpClientT::AddParam(const wchar_t* name, const wchar_t* value) {
    if (post_.active)
        throw httpclientexceptionW(
            L"CHttpClientT::AddParam: It is not allowed to call this method if the POST context is active.");
    params_.Add(name, value);
}

void CHttpClientT::AddHeader(const wchar_t* name, const wchar_t* value) {
    if (post_.active)
        throw httpclientexceptionW(
            L"CHttpClientT::AddHeader: It is not allowed to call this method if the POST context is active.");
    headers_.Add(name, value);
}

// The first call sizes the output and the second fills it. Empty text returns at once, so it never
// reaches the n <= 0 failure check. This uses codePage_, not ParamCodePage, even when UTF-8 is on.
std::string CHttpClientT::ToCodePage(const std::wstring& text) const {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(codePage_, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) throw httpclientexceptionW(kHttpConversionFailed, GetLastError());
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage_, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// This must match ContinuePost byte for byte: "&" between entries, then name, "=", and the value
// if present. For a=1 and b with no value, if each letter encodes as one byte, it gives 3 + 3 = 6
// bytes for "a=1&b=". If the two drift apart, the announced length is wrong.
DWORD CHttpClientT::BodyLength() const {
    const UINT cp = ParamCodePage();
    DWORD total = 0;
    bool first = true;
    for (const auto& entry : params_) {
        if (!first) total = CheckedAdd(total, 1);
        first = false;
        total = CheckedAdd(total, entry.nameEncoded ? ToCodePage(entry.name).size()
                                                    : CHttpEncoderW::UrlEncodeLen(entry.name, cp));
        total = CheckedAdd(total, 1);
        if (entry.value)
            total = CheckedAdd(total, entry.valueEncoded ? ToCodePage(*entry.value).size()
                                                         : CHttpEncoderW::UrlEncodeLen(*entry.value, cp));
    }
    return total;
}

// The line is converted with codePage_ and added through the ANSI variant; the trailing CRLF ends
// the header.
void CHttpClientT::AddHeaderLine(HINTERNET request, const std::wstring& name, const std::wstring& value) {
    std::string line = ToCodePage(name + L": " + value + L"\r\n");
    if (!WinInet().HttpAddRequestHeadersA(request, line.c_str(), DWORD(line.size()), HTTP_ADDREQ_FLAG_ADD))
        throw httpclientexceptionW(kHttpAddHeadersFailed, GetLastError());
}

// The length is computed before any handle opens, so an overflow throws before any network work.
// New handles stay in locals until the head is sent. If a step throws, they are closed there and
// the members stay empty after ClosePost.
void CHttpClientT::StartPost(const std::wstring& url, DWORD flags) {
    if (post_.active) ClosePost();
    const DWORD total = BodyLength();

    CInternetHandle internet(WinInet().InternetOpenW(agent_ ? agent_->c_str() : kDefaultAgent, accessType_,
                                                     OrNull(proxy_), OrNull(proxyBypass_), openFlags_));
    if (!internet) throw httpclientexceptionW(kHttpOpenFailed, GetLastError());
    SetFormTimeouts(internet.get());

    CHttpUrlAnalyzerT target;
    target.Analyze(url);
    CInternetHandle connection(WinInet().InternetConnectW(internet.get(), target.host().c_str(),
                                                          INTERNET_PORT(target.port()), nullptr, nullptr,
                                                          INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) throw httpclientexceptionW(kHttpConnectFailed, GetLastError());
    // Credentials are set only when both the user and the password are present and non-empty.
    if (proxyUser_ && proxyPassword_ && !proxyUser_->empty() && !proxyPassword_->empty()) {
        if (!WinInet().InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_USERNAME,
                                          (void*)proxyUser_->c_str(), DWORD(proxyUser_->size())) ||
            !WinInet().InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_PASSWORD,
                                          (void*)proxyPassword_->c_str(), DWORD(proxyPassword_->size())))
            throw httpclientexceptionW(kHttpSetOptionFailed, GetLastError());
    }

    // An https URL adds the secure flag to whatever flags the caller passed.
    if (target.IsHttps()) flags |= INTERNET_FLAG_SECURE;
    const std::string object = ToCodePage(target.objectName());
    const char* acceptTypes[] = {"*/*", nullptr};
    CInternetHandle request(WinInet().HttpOpenRequestA(connection.get(), "POST", object.c_str(), "HTTP/1.1",
                                                       nullptr, acceptTypes, flags, 0));
    if (!request) throw httpclientexceptionW(kHttpOpenRequestFailed, GetLastError());
    SetFormTimeouts(request.get());

    // Headers added without a value are sent with an empty value.
    if (flags & INTERNET_FLAG_PRAGMA_NOCACHE) AddHeaderLine(request.get(), L"Cache-Control", L"no-cache");
    for (const auto& header : headers_) AddHeaderLine(request.get(), header.name, header.value.value_or(L""));
    AddHeaderLine(request.get(), L"Content-Type", L"application/x-www-form-urlencoded");

    // dwBufferTotal announces the body length ahead of time, so the body can follow through
    // InternetWriteFile.
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = total;
    if (!WinInet().HttpSendRequestExW(request.get(), &buffers, nullptr, 0, 0))
        throw httpclientexceptionW(kHttpSendRequestFailed, GetLastError());

    // The post becomes active only after the head is sent. paramCount is a snapshot taken at this
    // point.
    internet_ = std::move(internet);
    connection_ = std::move(connection);
    request_ = std::move(request);
    post_ = CHttpPostStatT();
    post_.active = true;
    post_.totalLength = total;
    post_.paramCount = params_.size();
}

// InternetWriteFile may accept fewer bytes than offered, so this loops. A successful write of 0
// bytes counts as a failure, so the loop cannot spin forever.
void CHttpClientT::WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WinInet().InternetWriteFile(request_.get(), bytes.data() + done, DWORD(bytes.size() - done),
                                         &written) ||
            written == 0)
            throw httpclientexceptionW(kHttpWriteFileFailed, GetLastError());
        done += written;
        post_.postedLength += written;
    }
}

// Resumes at paramsPosted and never splits an entry. With a finite wanted, it returns null after a
// whole parameter once at least wanted bytes went out in this call and more remain. For example,
// with wanted = 10 and 8-byte entries, it stops after the second entry (17 bytes). The last entry
// always ends the request in the same call.
std::unique_ptr<CHttpResponseT> CHttpClientT::ContinuePost(DWORD wanted) {
    if (!post_.active || !request_)
        throw httpclientexceptionW(L"CHttpClientT::_WritePost: m_hRequest can not be NULL.");
    const UINT cp = ParamCodePage();
    const DWORD startLength = post_.postedLength;
    while (post_.paramsPosted < post_.paramCount) {
        const auto& entry = params_[post_.paramsPosted];
        if (post_.paramsPosted > 0) WriteAll("&");
        WriteAll(entry.nameEncoded ? ToCodePage(entry.name) : CHttpEncoderW::UrlEncodeA(entry.name, cp));
        WriteAll("=");
        if (entry.value)
            WriteAll(entry.valueEncoded ? ToCodePage(*entry.value)
                                        : CHttpEncoderW::UrlEncodeA(*entry.value, cp));
        ++post_.paramsPosted;
        if (wanted != kAllBytes && post_.paramsPosted < post_.paramCount &&
            post_.postedLength - startLength >= wanted)
            return nullptr;
    }
    // After ending the request, the handles move into the response and the counters reset.
    if (!WinInet().HttpEndRequestW(request_.get(), nullptr, 0, 0))
        throw httpclientexceptionW(kHttpEndRequestFailed, GetLastError());
    auto response =
        std::make_unique<CHttpResponseT>(std::move(internet_), std::move(connection_), std::move(request_));
    post_ = CHttpPostStatT();
    return response;
}

// ---- PostForm ------------------------------------------------------------

int PostForm(const std::wstring& url, CHttpClientT& client, std::unique_ptr<char[]>& body, DWORD& status) {
    // An empty URL returns at once and leaves body and status untouched.
    if (url.empty()) return -1;
    std::unique_ptr<CHttpResponseT> response;
    try {
        // Throws, and so gives -1, if this client already has a post in flight.
        client.SetUseUtf8();
        client.StartPost(url, kFormPostFlags);
        while (!response) response = client.ContinuePost(CHttpClientT::kAllBytes);

        int result = -1;
        // A nothrow allocation: out of memory leaves body null and the result -1, but the status
        // is still read.
        body.reset(new (std::nothrow) char[kFormReplyLimit + 1]);
        if (body) {
            std::memset(body.get(), 0, kFormReplyLimit + 1);
            // A reply may arrive in several pieces: read until it ends or the
            // buffer is full, not just once.
            DWORD total = 0;
            // Each read asks only for the room left, so total never passes kFormReplyLimit. The
            // extra byte keeps body[total] in bounds when the buffer is full.
            while (total < kFormReplyLimit) {
                DWORD got = response->ReadContent(body.get() + total, kFormReplyLimit - total);
                if (got == 0) break;
                total += got;
            }
            body[total] = 0;
            result = int(total);
        }
        // The status is read after the body; if that query throws, the result is -1 even though
        // body was filled.
        status = response->GetStatus();
        return result;
    } catch (const std::exception&) {
        return -1;
    }
}
