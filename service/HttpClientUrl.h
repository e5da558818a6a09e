#pragma once
// URL analysis and form encoding of the HTTP form client.
#include <windows.h>

#include <string>

class CHttpUrlAnalyzerT {
public:
    // Splits the URL; throws httpclientexceptionW 103 (no host) or 107 (bad port).
    void Analyze(const std::wstring& url);

    const std::wstring& scheme() const { return scheme_; }
    const std::wstring& host() const { return host_; }
    unsigned port() const { return port_; }
    const std::wstring& path() const { return path_; }
    const std::wstring& query() const { return query_; }
    // What the request line asks for: path with query and fragment, or "/".
    const std::wstring& objectName() const { return object_; }
    bool IsHttps() const;

private:
    std::wstring scheme_, host_, path_, query_, object_;
    unsigned port_ = 80;
};

class CHttpEncoderW {
public:
    // codePage is CP_UTF8 when the client sends UTF-8. Each UTF-16 code unit
    // is converted on its own; throws httpclientexceptionW 600 when it cannot be.
    static std::string UrlEncodeA(const std::wstring& text, UINT codePage);
    // Length UrlEncodeA would give; throws 112 on overflow.
    static size_t UrlEncodeLen(const std::wstring& text, UINT codePage);
};
