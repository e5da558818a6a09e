#pragma once
// The game service's JSON replies, read with jsoncpp. Header only: the
// suites whose libraries bring jsoncpp (service, download, app, e2e) include
// it; the sources of tests/common, built into every suite, do not.
#include <cstdint>
#include <string>

#include <json/json.h>

#include "common/GameServiceClient.h"

namespace gameservice {

// The parsed body of a GET; null unless it answered 200 with JSON.
inline Json::Value GetJson(const std::wstring& path) {
    const Reply reply = Get(path);
    Json::Value root;
    if (!reply.ok() || !Json::Reader().parse(reply.body, root)) return Json::Value();
    return root;
}

// Logged requests to `path` ("" for all), oldest first.
inline Json::Value Requests(const std::wstring& path = std::wstring()) {
    return GetJson(path.empty() ? L"/_control/requests" : L"/_control/requests?path=" + path);
}
// Recorded statistics events, oldest first.
inline Json::Value Stats() { return GetJson(L"/_control/stats"); }
// The reply's entries for the catalogue folder as the address form lists them.
inline Json::Value Catalog() { return GetJson(L"/_control/catalog"); }

// File body bytes the service has sent since its last reset.
inline uint64_t SentBytes() { return GetJson(L"/_control/sent")["bytes"].asUInt64(); }

// Value of a header of a logged request ("" when absent), name ignoring case.
inline std::string Header(const Json::Value& request, const std::string& name) {
    for (const Json::Value& pair : request["headers"])
        if (_stricmp(pair[0].asString().c_str(), name.c_str()) == 0) return pair[1].asString();
    return std::string();
}

}  // namespace gameservice
