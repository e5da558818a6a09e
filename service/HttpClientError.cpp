/*
 * Maps the form client's error codes to fixed message texts for httpclientexceptionW's code
 * constructor, which stores the text as the exception's message.
 */
#include "service/HttpClientError.h"

const wchar_t* httpclientexceptionW::MessageFor(int code) {
    // Any code above 999 gets one generic text. Codes not listed here, 0 and 406 among them, give
    // an empty message.
    if (code > 999) return L"user-defined error message";
    switch (code) {
    case 102: return L"Out of memory.";
    case 103: return L"The requested URL is not a valid URL.";
    case 107: return L"The port number is not valid.";
    case 111: return L"An unexpected arithmetic error has been occurred.";
    case 112: return L"An arithmetic overflow error has been occurred.";
    case 113: return L"An interger divide by zero exception has been occurred.";
    case 400: return L"::HttpQueryInfo failed.";
    case 401: return L"::InternetReadFile failed.";
    case 402: return L"::InternetOpen failed.";
    case 403: return L"::InternetConnect failed.";
    case 404: return L"::HttpOpenRequest failed.";
    case 405: return L"::HttpAddRequestHeaders failed.";
    case 407: return L"::HttpSendRequestEx failed.";
    case 408: return L"::InternetWriteFile failed.";
    case 409: return L"::HttpEndRequest failed.";
    case 410: return L"::InternetSetOption failed.";
    case 600: return L"::WideCharToMultiByte failed.";
    default: return L"";
    }
}
