#pragma once
// Exceptions of the HTTP form client. They never leave PostForm.
#include <windows.h>

#include <exception>
#include <string>

class errmsg_exceptionW : public std::exception {
public:
    explicit errmsg_exceptionW(const wchar_t* message) : message_(message ? message : L"") {}
    const wchar_t* message() const { return message_.c_str(); }
    const char* what() const noexcept override { return "errmsg_exceptionW"; }

private:
    std::wstring message_;
};

class httpclientexceptionW : public errmsg_exceptionW {
public:
    // An argument check: code 0 with a fixed text.
    explicit httpclientexceptionW(const wchar_t* message, DWORD lastError = 0)
        : errmsg_exceptionW(message), code_(0), lastError_(lastError) {}
    // A failure with a code from the table; the message follows the code.
    explicit httpclientexceptionW(int code, DWORD lastError = 0)
        : errmsg_exceptionW(MessageFor(code)), code_(code), lastError_(lastError) {}

    int code() const { return code_; }
    DWORD lastError() const { return lastError_; }

    static const wchar_t* MessageFor(int code);

private:
    int code_;
    DWORD lastError_;
};

// Error codes of the form client.
enum HttpClientErrorCode {
    kHttpOutOfMemory = 102,
    kHttpInvalidUrl = 103,
    kHttpInvalidPort = 107,
    kHttpArithmetic = 111,
    kHttpOverflow = 112,
    kHttpDivideByZero = 113,
    kHttpQueryInfoFailed = 400,
    kHttpReadFileFailed = 401,
    kHttpOpenFailed = 402,
    kHttpConnectFailed = 403,
    kHttpOpenRequestFailed = 404,
    kHttpAddHeadersFailed = 405,
    kHttpSendRequestFailed = 407,
    kHttpWriteFileFailed = 408,
    kHttpEndRequestFailed = 409,
    kHttpSetOptionFailed = 410,
    kHttpConversionFailed = 600,
};
