/*
 * Sends the download-address request and merges its reply into the task record. Fetching and
 * merging are separate steps, so one thread can fill an AddressFetch and another can merge it;
 * RequestDownloadAddressAt runs both in a row. AddAddressParams stamps the request with a tick
 * count whose decimal text keys the Token, and that tick travels with the body to
 * MergeAddressReply. The reachability test is a fetch where only the answered flag counts.
 */
#include "service/AddressService.h"

#include <cstdio>
#include <memory>

#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "service/AddressReply.h"
#include "service/DownLoadConfig.h"
#include "service/HttpClient.h"
#include "service/StatReporter.h"

const wchar_t kAddressPath[] = L"/ajax_download_address.xhtml";

namespace {

std::wstring AddressUrl() { return ServiceBaseUrl() + kAddressPath; }

// One address request; true with the body when the service answered 200.
bool PostAddressRequest(const std::wstring& url, DWORD& tick, std::string& body, DWORD& status) {
    CHttpClientT client;
    tick = AddAddressParams(client);
    std::unique_ptr<char[]> reply;
    status = 0;
    int length = PostForm(url, client, reply, status);
    // A null buffer, a negative length or any status but 200 counts as no answer; the status is
    // still passed back for the failure report.
    if (!reply || length < 0 || status != 200) return false;
    body.assign(reply.get(), static_cast<size_t>(length));
    return true;
}

}  // namespace

DWORD AddAddressParams(CHttpClientT& client) {
    client.AddParam(L"gameId", std::to_wstring(GAME_ID));
    DWORD tick = GetTickCount();
    wchar_t timestamp[16];
    // The tick is printed as a signed int, so 3000000000 gives "-1294967296"; the token is made
    // from this same text, so the two agree.
    std::swprintf(timestamp, 16, L"%d", static_cast<int>(tick));
    client.AddParam(L"timestamp", timestamp);
    client.AddParam(L"Token", AnsiToWide(MakeAddressToken(WideToAnsi(timestamp))));
    return tick;
}

int RequestDownloadAddress(CDownLoadConfig& config) { return RequestDownloadAddressAt(AddressUrl(), config); }

int RequestDownloadAddressAt(const std::wstring& url, CDownLoadConfig& config, MergeScope scope) {
    return MergeFetchedAddress(config, FetchAddressReplyAt(url), scope);
}

AddressFetch FetchAddressReply() { return FetchAddressReplyAt(AddressUrl()); }

AddressFetch FetchAddressReplyAt(const std::wstring& url) {
    AddressFetch fetch;
    try {
        fetch.answered = PostAddressRequest(url, fetch.tick, fetch.body, fetch.status);
    } catch (const std::exception&) {
        fetch.answered = false;
        fetch.status = 0;
    }
    return fetch;
}

int MergeFetchedAddress(CDownLoadConfig& config, const AddressFetch& fetch, MergeScope scope) {
    if (!fetch.answered) {
        wchar_t message[100];
        std::swprintf(message, 100, L"获取下载信息返回：%d", static_cast<int>(fetch.status));
        ReportException(0, message);
        return 0;
    }
    switch (MergeAddressReply(config, fetch.body, fetch.tick, scope)) {
    case ReplyOutcome::kRefused: return 0;
    // A signature mismatch still returns 1, like a merged reply, but it stores nothing.
    case ReplyOutcome::kSignMismatch: ReportException(1, L"获取服务器信息，加密验证失败"); return 1;
    case ReplyOutcome::kMerged: break;
    }
    return 1;
}

bool CheckServiceReachable() { return CheckServiceReachableAt(AddressUrl()); }

bool CheckServiceReachableAt(const std::wstring& url) { return FetchAddressReplyAt(url).answered; }
