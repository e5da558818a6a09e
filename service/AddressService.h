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

// Sends the request and merges the reply into config. 1 when a reply with
// status "1" came back (whether or not its signature matched), else 0.
// Blocks the calling thread for the whole exchange.
int RequestDownloadAddress(CDownLoadConfig& config);

// The same request while a download runs, when the file server refuses a
// file's address: only the addresses of stored files with an unchanged
// "updatetime" are taken from the reply. 1 and 0 as for the request above.
int RenewDownloadAddresses(CDownLoadConfig& config);

// True when the service answered the address request with HTTP 200.
bool CheckServiceReachable();

// The same two against the address endpoint at url instead of the game
// service's host.
int RequestDownloadAddressAt(const std::wstring& url, CDownLoadConfig& config,
                             MergeScope scope = MergeScope::kWhole);
bool CheckServiceReachableAt(const std::wstring& url);
