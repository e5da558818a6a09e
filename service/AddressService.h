#pragma once
// The download-address request to the game service: which files make up the
// installer. Also the service's reachability test.
#include <windows.h>

#include <string>

#include "service/AddressReply.h"

class CHttpClientT;
class CDownLoadConfig;

// Path of the address endpoint on the game service's host.
extern const wchar_t kAddressPath[];

// Adds "gameId", "timestamp" and "Token"; returns the tick count used.
DWORD AddAddressParams(CHttpClientT& client);

// One address request as it came back, fetched on one thread and merged on another.
struct AddressFetch {
    bool answered = false;  // HTTP 200: the service can be reached
    DWORD status = 0;
    DWORD tick = 0;
    std::string body;
};

// Sends the request and returns the reply without touching the task record.
AddressFetch FetchAddressReply();
AddressFetch FetchAddressReplyAt(const std::wstring& url);
// Merges a fetched reply into config, reporting a failure as the request
// does. The return value is RequestDownloadAddress's.
// kAddressesOnly while a download runs, when a file server refused a file's
// address: only the addresses of stored files with an unchanged "updatetime"
// are taken from the reply.
int MergeFetchedAddress(CDownLoadConfig& config, const AddressFetch& fetch,
                        MergeScope scope = MergeScope::kWhole);

// Sends the request and merges the reply into config. 1 when a reply with
// status "1" came back (whether or not its signature matched), else 0.
// Blocks the calling thread for the whole exchange.
int RequestDownloadAddress(CDownLoadConfig& config);

// True when the service answered the address request with HTTP 200.
bool CheckServiceReachable();

// The same two against the address endpoint at url instead of the game
// service's host.
int RequestDownloadAddressAt(const std::wstring& url, CDownLoadConfig& config,
                             MergeScope scope = MergeScope::kWhole);
bool CheckServiceReachableAt(const std::wstring& url);
