#include "service/AddressReply.h"

#include <algorithm>
#include <cstdio>

#include <json/json.h>

#include "base/Log.h"
#include "base/TextConv.h"
#include "service/DownLoadConfig.h"
#include "service/IntegrityCheck.h"
#include "service/JsonText.h"
#include "service/Md5.h"
#include "service/Sha1.h"
#include "service/StatReporter.h"

const char kSigningKey[] = "FGXXT_C1QS1WA8";

namespace {

const char* const kEntryTexts[] = {"fileName", "address", "md5", "fileSize", "updatetime"};

std::string FormatTick(DWORD tick) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(tick));
    return text;
}

// A member the reply gives as a string: absent or null is allowed (it reads
// as empty), another type is not.
bool IsTextOrAbsent(const Json::Value& object, const char* name) {
    const Json::Value* member = FindMember(object, name);
    return !member || member->isNull() || member->isString();
}

bool IsValidEntry(const Json::Value& entry) {
    if (!entry.isObject()) return false;
    const Json::Value* size = FindMember(entry, "fileSize");
    if (!size || !size->isString()) return false;
    for (const char* name : kEntryTexts)
        if (!IsTextOrAbsent(entry, name)) return false;
    return true;
}

// The entries of "data"; false when the reply cannot be read as the service
// promises (it is then refused whole).
bool ReadEntries(const Json::Value& root, std::vector<const Json::Value*>& entries) {
    const Json::Value* data = FindMember(root, "data");
    if (!data || data->isNull()) return true;
    if (data->isObject()) return false;
    if (!data->isArray()) return true;
    for (const Json::Value& entry : *data) {
        if (!IsValidEntry(entry)) return false;
        entries.push_back(&entry);
    }
    return true;
}

bool IsAcceptedReply(const Json::Value& root, std::vector<const Json::Value*>& entries) {
    if (!root.isObject()) return false;
    std::string status;
    if (!MemberText(root, "status", status) || status != "1") return false;
    for (const char* name : {"sign", "gameName", "version", "setupName"})
        if (!IsTextOrAbsent(root, name)) return false;
    return ReadEntries(root, entries);
}

bool SignatureMatches(const Json::Value& root, const Json::Value& first, DWORD tick) {
    std::vector<std::string> fields = {FormatTick(tick), kSigningKey};
    for (const char* name : {"fileName", "address", "md5", "fileSize"})
        fields.push_back(MemberTextOr(first, name));
    std::string sign = ComputeReplySign(fields);
    return !sign.empty() && sign == MemberTextOr(root, "sign");
}

std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void StoreGameFields(CDownLoadConfig& config, const Json::Value& root) {
    std::string text;
    if (MemberText(root, "gameName", text)) config.SetGameName(Utf8ToAnsi(text));
    if (MemberText(root, "version", text)) config.SetVersion(Utf8ToAnsi(text));
    if (MemberText(root, "setupName", text)) config.SetSetupName(Utf8ToAnsi(text));
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ResetProgress(TaskRecord& record) {
    record.sel.store(0);
    record.status.store(kTaskNotStarted);
}

// A new or changed file: take the entry's fields and drop partial data.
void ReplaceRecord(TaskRecord& record, const Json::Value& entry, const std::wstring& path) {
    record.path = path;
    record.size = ParseDecimalU64(MemberTextOr(entry, "fileSize"));
    record.updatetime = MemberTextOr(entry, "updatetime");
    record.md5 = LowerAscii(MemberTextOr(entry, "md5"));
    record.url = Utf8ToWide(MemberTextOr(entry, "address"));
    ResetProgress(record);
    DeleteFileW(path.c_str());
    DeleteFileW((path + L".temp").c_str());
}

// The same file ("updatetime" unchanged) at a new address: a signed address
// that expired. What is on disk stays.
void RenewAddress(TaskRecord& record, const Json::Value& entry) {
    const std::wstring url = Utf8ToWide(MemberTextOr(entry, "address"));
    if (!url.empty()) record.url = url;
}

// While a download runs only the stored files' addresses change: the records,
// the files and the digest checks stay as the engine has them.
void RenewStoredAddress(CDownLoadConfig& config, const Json::Value& entry) {
    const std::wstring name = Utf8ToWide(MemberTextOr(entry, "fileName"));
    if (!IsPlainFileName(name) || !IsStorableFileName(config.Folder(), name)) return;
    const std::wstring path = config.Folder() + name;
    if (!config.FindTask(path)) return;
    TaskRecord& record = config.TaskFor(path);
    if (MemberTextOr(entry, "updatetime") == record.updatetime) RenewAddress(record, entry);
}

void QueueIfComplete(TaskRecord& record, const std::wstring& path) {
    if (!IsFile(path)) return;
    record.status.store(kTaskAwaitingCheck);
    QueueIntegrityCheck(path);
}

// What the disk says about a record's stored status.
void ReconcileWithDisk(TaskRecord& record, const std::wstring& path) {
    switch (record.status.load()) {
    case kTaskVerified:
        if (!IsFile(path)) ResetProgress(record);
        break;
    case kTaskCurrent:
    case kTaskAwaitingCheck:
        if (!IsFile(path + L".temp")) ResetProgress(record);
        QueueIfComplete(record, path);
        break;
    case kTaskNotStarted: QueueIfComplete(record, path); break;
    }
}

std::wstring Printable(const std::wstring& name) {
    std::wstring text = name;
    for (wchar_t& c : text)
        if (c < 0x20 || c == 0x7F) c = L'?';
    return text;
}

// A refused entry is not stored: its file would be written outside the
// folder, under another name than the one checked, or over another entry's.
void RefuseEntry(const std::wstring& name, const wchar_t* reason) {
    const std::wstring text = L"Refused the file entry \"" + Printable(name) + L"\": " + reason;
    WriteLogLine(text);
    ReportException(2, text);
}

void MergeEntry(CDownLoadConfig& config, const Json::Value& entry, CFileNameSet& taken) {
    std::wstring name = Utf8ToWide(MemberTextOr(entry, "fileName"));
    if (!IsPlainFileName(name)) return RefuseEntry(name, L"not a plain file name");
    if (!IsStorableFileName(config.Folder(), name)) return RefuseEntry(name, L"the code page cannot hold it");
    if (!taken.Take(name)) return RefuseEntry(name, L"names the file of an earlier entry");
    std::wstring path = config.Folder() + name;
    // Workers and the check thread copy records meanwhile: the string fields
    // change under the record's lock.
    CDownLoadConfig::ScopedLock hold(config);
    TaskRecord& record = config.TaskFor(path);
    if (MemberTextOr(entry, "updatetime") != record.updatetime) {
        ReplaceRecord(record, entry, path);
    } else {
        RenewAddress(record, entry);
    }
    ReconcileWithDisk(record, path);
    config.AddTotalSize(record.size);
}

}  // namespace

std::string MakeAddressToken(const std::string& timestamp) {
    std::wstring text =
        std::to_wstring(GAME_ID) + L"_" + AnsiToWide(timestamp) + L"_" + AnsiToWide(kSigningKey);
    return Md5Hex(WideToAnsi(text));
}

std::string ComputeReplySign(std::vector<std::string> fields) {
    std::stable_sort(fields.begin(), fields.end());
    std::string joined;
    for (const std::string& field : fields) joined += field;
    // The fields are the reply's UTF-8 text already: hashed as they are.
    std::wstring hex;
    if (CryptSha1Hex(joined.data(), static_cast<DWORD>(joined.size()), hex) != 0) return std::string();
    return WideToAnsi(hex);
}

ReplyOutcome MergeAddressReply(CDownLoadConfig& config, const std::string& body, DWORD tick,
                               MergeScope scope) {
    Json::Value root;
    std::vector<const Json::Value*> entries;
    if (!ParseJson(body, root) || !IsAcceptedReply(root, entries)) return ReplyOutcome::kRefused;
    if (!entries.empty() && !SignatureMatches(root, *entries.front(), tick))
        return ReplyOutcome::kSignMismatch;
    // Files found complete start the check thread, which may write the
    // documents while later entries are still being merged.
    CDownLoadConfig::ScopedLock hold(config);
    if (scope == MergeScope::kAddressesOnly) {
        for (const Json::Value* entry : entries) RenewStoredAddress(config, *entry);
        return ReplyOutcome::kMerged;
    }
    StoreGameFields(config, root);
    CFileNameSet taken;
    for (const Json::Value* entry : entries) MergeEntry(config, *entry, taken);
    return ReplyOutcome::kMerged;
}
