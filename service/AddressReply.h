#pragma once
// The download-address reply: its signature, its token, and how it is merged
// into the task record. No network here; AddressService.h sends the request.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "service/FileNames.h"

class CDownLoadConfig;

// Shared with the game service: it keys the request token and the reply's
// signature.
extern const char kSigningKey[];

// "Token" of the request: Md5Hex of "879_<timestamp>_<signing key>".
std::string MakeAddressToken(const std::string& timestamp);

// Lower-case SHA-1 text of the strings (UTF-8) sorted by bytes and joined;
// empty when the hash fails.
std::string ComputeReplySign(std::vector<std::string> fields);

enum class ReplyOutcome {
    kRefused,       // not JSON, "status" not "1", or members of the wrong type
    kSignMismatch,  // nothing stored
    kMerged,
};

enum class MergeScope {
    kWhole,          // game fields, records, the disk: the start of a run
    kAddressesOnly,  // only new addresses of stored files, while their download runs
};

// Checks a reply body to the request made at tick count t and merges it into
// the task record: game fields, then one record per file entry, reconciled
// with the files on disk. Files found complete are queued for their digest
// check. A reply is checked whole before anything is changed. An entry with
// the stored "updatetime" is the same file: its progress stays, and a new
// "address" replaces the stored one (signed addresses expire). With
// kAddressesOnly nothing but those addresses changes.
ReplyOutcome MergeAddressReply(CDownLoadConfig& config, const std::string& body, DWORD tick,
                               MergeScope scope = MergeScope::kWhole);
