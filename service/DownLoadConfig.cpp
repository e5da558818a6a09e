/*
 * Keeps the process-wide task record and stores it in the registry as JSON. The constructor reads
 * the settings. LoadTaskState reads "downloading" before "fileInfo" so that the current file's
 * progress overrides the stored record. InitConfig then merges the service reply, writes
 * "fileInfo" and derives the overall status and the total size. During a run, other threads change
 * single fields through the Set methods. SaveDownloading and SaveTasking copy what they need under
 * the lock, then release it before beforeWrite and the write. The lock is recursive, so locked
 * methods call one another freely.
 */
#include "service/DownLoadConfig.h"

#include <algorithm>
#include <exception>

#include <json/json.h>

#include "base/Log.h"
#include "base/TextConv.h"
#include "service/AddressService.h"
#include "service/DriveSource.h"
#include "service/FileNames.h"
#include "service/JsonText.h"
#include "service/RegistryStore.h"
#include "service/StatReporter.h"

namespace {

const wchar_t kSettingValue[] = L"setting";
const wchar_t kFileInfoValue[] = L"fileInfo";
const wchar_t kDownloadingValue[] = L"downloading";
const wchar_t kTaskingValue[] = L"tasking";
// It ends with a backslash, so file names can be appended to the default folder directly.
const wchar_t kDefaultSubFolder[] = L"voVedivazes_QX\\";

// A stored document as narrow (ANSI) text; false when absent or empty.
bool ReadDocument(const wchar_t* name, Json::Value& root) {
    std::wstring text;
    if (!ReadRegString(name, text) || text.empty()) return false;
    return ParseJson(WideToAnsi(text), root);
}

void WriteDocument(const wchar_t* name, const Json::Value& root) {
    // The document is written compactly as JSON text and stored as a wide registry string.
    WriteRegString(AnsiToWide(WriteCompactJson(root)), name);
}

// File names are joined to the folder as they are: a hand-edited folder
// without its backslash would put them beside it.
std::wstring WithTrailingBackslash(const std::wstring& folder) {
    // An empty folder stays empty rather than becoming a lone "\"; "D:\Games" becomes "D:\Games\".
    if (folder.empty() || folder.back() == L'\\') return folder;
    return folder + L'\\';
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring FileNameOf(const std::wstring& path) {
    // Only backslashes split the path; a path with none is returned whole as its own name.
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    // The size check comes first, so text.size() - tail.size() cannot wrap around below zero.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The record of a path, or null: nothing is inserted. The caller holds the
// record's lock.
template <class Map>
auto RecordIn(Map& tasks, const std::wstring& path) -> decltype(&tasks.begin()->second) {
    // find, not operator[], so a look-up never creates a record.
    auto it = tasks.find(path);
    return it == tasks.end() ? nullptr : &it->second;
}

Json::Value FileEntry(const TaskRecord& record) {
    Json::Value entry(Json::objectValue);
    entry["md5"] = record.md5;
    entry["path"] = WideToAnsi(record.path);
    entry["sel"] = record.sel.load();
    // The 64-bit size is stored as text and read back by MemberDecimalU64 in LoadFileRecord.
    entry["size"] = FormatDecimalU64(record.size);
    entry["status"] = record.status.load();
    entry["updatetime"] = record.updatetime;
    entry["url"] = WideToAnsi(record.url);
    return entry;
}

}  // namespace

// std::atomic cannot be copied, so each atomic field is copied by loading its value.
TaskRecord::TaskRecord(const TaskRecord& other)
    : url(other.url),
      path(other.path),
      md5(other.md5),
      updatetime(other.updatetime),
      size(other.size),
      sel(other.sel.load()),
      status(other.status.load()) {}

TaskRecord& TaskRecord::operator=(const TaskRecord& other) {
    url = other.url;
    path = other.path;
    md5 = other.md5;
    updatetime = other.updatetime;
    size = other.size;
    sel.store(other.sel.load());
    status.store(other.status.load());
    return *this;
}

CDownLoadConfig& CDownLoadConfig::Instance() {
    // A function-local static is initialised once, even when the first calls race.
    static CDownLoadConfig* config = new CDownLoadConfig();  // lives until the process ends
    return *config;
}

CDownLoadConfig::CDownLoadConfig() : CDownLoadConfig(SystemDriveSource()) {}

// Only the settings are read here; the records wait for LoadTaskState or InitConfig.
CDownLoadConfig::CDownLoadConfig(const IDriveSource& drives) : drives_(drives) { LoadSetting(); }

CDownLoadConfig::~CDownLoadConfig() = default;

void CDownLoadConfig::ResetForTest() {
    ScopedLock hold(*this);
    isLimit.store(0);
    speed.store(-1);
    isOpen.store(1);
    tasks_.clear();
    folder_.clear();
    gameName_.clear();
    version_.clear();
    setupName_.clear();
    overallStatus_.store(kOverallNothingStarted);
    totalSize_ = 0;
    resume_.clear();
}

namespace {
// The accepted speed limit runs from 1 to 1024 KB/s, both ends included.
constexpr int32_t kLeastSpeedLimit = 1;  // KB/s
constexpr int32_t kMostSpeedLimit = 1024;
}  // namespace

void CDownLoadConfig::LoadSetting() {
    std::wstring text;
    // Without a stored setting the defaults stay: limit off, speed -1, open 1.
    if (!ReadRegString(kSettingValue, text) || text.empty()) return;
    Json::Value root;
    // Unparsable text becomes a null root, so each member below is read as missing.
    if (!ParseJson(WideToAnsi(text), root)) root = Json::Value();
    const int32_t storedSpeed = MemberInt(root, "speed");
    // A limit outside what the settings accept (a damaged value) would feed
    // the gate arithmetic nonsense: the limit is then off.
    const bool usable = storedSpeed >= kLeastSpeedLimit && storedSpeed <= kMostSpeedLimit;
    // A stored speed of 2048 turns the limit off but is still kept in speed.
    isLimit.store(usable ? MemberInt(root, "isLimit") : 0);
    isOpen.store(MemberInt(root, "isOpen"));
    speed.store(storedSpeed);
}

void CDownLoadConfig::SaveSetting(int32_t limit, int32_t speedKb, int32_t open) {
    // The engine reads these atomics, so the new values apply at once; the document carries them
    // to the next start.
    isLimit.store(limit);
    speed.store(speedKb);
    isOpen.store(open);
    Json::Value root(Json::objectValue);
    root["isLimit"] = limit;
    root["speed"] = speedKb;
    root["isOpen"] = open;
    WriteDocument(kSettingValue, root);
}

void CDownLoadConfig::InitConfig() {
    // The stored records come first, so the reply is merged against the progress already made.
    LoadTaskState();
    RequestDownloadAddress(*this);
    WriteFileInfo();
    UpdateOverallStatus();
    // A zero total means nothing set one, so it is summed from the records' sizes.
    if (TotalSize() == 0) RecountTotalSize();
}

void CDownLoadConfig::LoadStoredState() {
    LoadTaskState();
    UpdateOverallStatus();
    if (TotalSize() == 0) RecountTotalSize();
}

void CDownLoadConfig::LoadTaskState() {
    std::string downloadingPath;
    int32_t downloadingSel = 0;
    Json::Value downloading;
    // The "downloading" document names the file in progress and its complete segments; both
    // default to empty and 0.
    if (ReadDocument(kDownloadingValue, downloading)) {
        downloadingPath = MemberTextOr(downloading, "path");
        downloadingSel = MemberInt(downloading, "sel");
    }
    LoadFileInfo(downloadingPath, downloadingSel);
    ScopedLock hold(*this);
    // A default folder is chosen only when "fileInfo" gave none; drives_ picks the drive.
    if (folder_.empty()) {
        ChooseDefaultFolder(folder_, drives_);
        folder_ += kDefaultSubFolder;
    }
}

void CDownLoadConfig::LoadFileInfo(const std::string& downloadingPath, int32_t downloadingSel) {
    Json::Value root;
    if (!ReadDocument(kFileInfoValue, root)) return;
    const Json::Value* storedFolder = FindMember(root, "path");
    // A missing or null "path" discards the whole document, records and game fields included.
    if (!storedFolder || storedFolder->isNull()) return;
    ScopedLock hold(*this);
    // A non-string folder leaves folder_ empty, so IsRecordPathUsable rejects every record of this
    // document.
    if (folder_.empty() && storedFolder->isString())
        folder_ = WithTrailingBackslash(AnsiToWide(storedFolder->asString()));
    const Json::Value* files = FindMember(root, "file");
    if (files && files->isArray()) {
        // One name set serves every element, so the name checks in IsRecordPathUsable see all
        // records loaded so far.
        CFileNameSet taken;
        for (const Json::Value& element : *files)
            LoadFileRecord(element, downloadingPath, downloadingSel, taken);
    }
    gameName_ = MemberTextOr(root, "gName");
    version_ = MemberTextOr(root, "gVersion");
    setupName_ = MemberTextOr(root, "setupName");
}

// A stored path is used only as the current folder plus a name the service
// could have given: an edited or damaged document must not point a download,
// or a later deletion, at another file. Dropped records are left on disk.
bool CDownLoadConfig::IsRecordPathUsable(const std::wstring& path, CFileNameSet& taken) const {
    // The path must start with the folder and be longer than it: with "D:\G\", "D:\G\a.bin" gives
    // "a.bin", while "D:\H\a.bin" is dropped.
    if (folder_.empty() || path.size() <= folder_.size() || path.compare(0, folder_.size(), folder_) != 0)
        return false;
    const std::wstring name = path.substr(folder_.size());
    return IsStorableFileName(folder_, name) && taken.Take(name);
}

void CDownLoadConfig::LoadFileRecord(const Json::Value& element, const std::string& downloadingPath,
                                     int32_t downloadingSel, CFileNameSet& taken) {
    std::string path = MemberTextOr(element, "path");
    if (path.empty()) return;
    if (!IsRecordPathUsable(AnsiToWide(path), taken)) {
        WriteLogLine(L"Dropped the stored record \"" + AnsiToWide(path) +
                     L"\": not a file of the download folder");
        return;
    }
    int32_t status = MemberInt(element, "status");
    int32_t sel = MemberInt(element, "sel");
    // The file named in "downloading" takes that document's sel, and a not-started status becomes
    // current so NextTask resumes it first.
    if (path == downloadingPath) {
        sel = downloadingSel;
        if (status == kTaskNotStarted) status = kTaskCurrent;
    }
    std::wstring widePath = AnsiToWide(path);
    TaskRecord& record = TaskFor(widePath);
    record.url = AnsiToWide(MemberTextOr(element, "url"));
    record.path = widePath;
    record.md5 = MemberTextOr(element, "md5");
    record.updatetime = MemberTextOr(element, "updatetime");
    record.size = MemberDecimalU64(element, "size");
    record.sel.store(sel);
    record.status.store(status);
}

TaskRecord& CDownLoadConfig::TaskFor(const std::wstring& path) {
    ScopedLock hold(*this);
    // operator[] inserts an empty record. std::map nodes never move on insertion, so the returned
    // reference stays valid after the lock is released.
    return tasks_[path];
}

std::optional<TaskRecord> CDownLoadConfig::FindTask(const std::wstring& path) const {
    ScopedLock hold(*this);
    const TaskRecord* record = RecordIn(tasks_, path);
    if (!record) return std::nullopt;
    // The copy is made while the lock is still held.
    return *record;
}

bool CDownLoadConfig::SetTaskSel(const std::wstring& path, int32_t sel) {
    ScopedLock hold(*this);
    TaskRecord* record = RecordIn(tasks_, path);
    if (record) record->sel.store(sel);
    return record != nullptr;
}

bool CDownLoadConfig::SetTaskStatus(const std::wstring& path, int32_t status) {
    ScopedLock hold(*this);
    TaskRecord* record = RecordIn(tasks_, path);
    if (record) record->status.store(status);
    return record != nullptr;
}

bool CDownLoadConfig::SetTaskSize(const std::wstring& path, uint64_t size) {
    ScopedLock hold(*this);
    TaskRecord* record = RecordIn(tasks_, path);
    if (record) record->size = size;
    return record != nullptr;
}

bool CDownLoadConfig::ResetTask(const std::wstring& path) {
    ScopedLock hold(*this);
    TaskRecord* record = RecordIn(tasks_, path);
    if (!record) return false;
    record->sel.store(0);
    record->status.store(kTaskNotStarted);
    return true;
}

bool CDownLoadConfig::NextTask(TaskRecord& task) {
    ScopedLock hold(*this);
    for (const auto& item : tasks_) {
        // A current record wins over any not-started one earlier in map order: with a at 0 and b
        // at 1, b is returned and a is left alone.
        if (item.second.status.load() == kTaskCurrent) {
            task = item.second;
            return true;
        }
    }
    for (auto& item : tasks_) {
        if (item.second.status.load() == kTaskNotStarted) {
            item.second.status.store(kTaskCurrent);
            task = item.second;
            return true;
        }
    }
    return false;
}

void CDownLoadConfig::MarkTaskDone(const std::wstring& path) {
    ScopedLock hold(*this);
    // The check thread calls this too: a path the record no longer holds
    // (moved to another folder meanwhile) gets no record made up for it.
    SetTaskStatus(path, kTaskVerified);
    // "fileInfo" is written even when the path had no record.
    if (!EveryTaskVerified()) {
        WriteFileInfo();
        return;
    }
    SetOverallStatus(kOverallAllVerified);
    // Once every file is verified, both resume documents are removed, so nothing is resumed at the
    // next start.
    DeleteRegValue(kDownloadingValue);
    DeleteRegValue(kTaskingValue);
    WriteFileInfo();
}

void CDownLoadConfig::SaveDownloading(const std::function<void()>& beforeWrite) {
    Json::Value root(Json::objectValue);
    {
        ScopedLock hold(*this);
        for (const auto& item : tasks_) {
            // Only the first current record in map order is saved.
            if (item.second.status.load() != kTaskCurrent) continue;
            root["path"] = WideToAnsi(item.second.path);
            root["sel"] = item.second.sel.load();
            break;
        }
    }
    // Without a current record neither beforeWrite nor the write runs, and the stored document
    // stays as it was.
    if (root.empty()) return;
    // The lock was released when the block ended, so beforeWrite and the registry write run
    // without it.
    if (beforeWrite) beforeWrite();
    WriteDocument(kDownloadingValue, root);
}

void CDownLoadConfig::WriteFileInfo() {
    ScopedLock hold(*this);
    Json::Value root(Json::objectValue);
    Json::Value& files = root["file"] = Json::Value(Json::arrayValue);
    for (const auto& item : tasks_) files.append(FileEntry(item.second));
    root["gName"] = gameName_;
    root["gVersion"] = version_;
    root["path"] = WideToAnsi(folder_);
    root["setupName"] = setupName_;
    WriteDocument(kFileInfoValue, root);
}

void CDownLoadConfig::UpdateOverallStatus() {
    ScopedLock hold(*this);
    // With no records the overall status is left unchanged. EveryTaskVerified would call an empty
    // record all-verified.
    if (tasks_.empty()) return;
    if (EveryTaskVerified()) {
        SetOverallStatus(kOverallAllVerified);
        return;
    }
    const bool anyStarted = std::any_of(tasks_.begin(), tasks_.end(), [](const TaskMap::value_type& item) {
        // A record awaiting its check counts as started.
        return item.second.status.load() != kTaskNotStarted;
    });
    SetOverallStatus(anyStarted ? kOverallInProgress : kOverallNothingStarted);
}

bool CDownLoadConfig::FindInstaller(std::wstring& path) const {
    ScopedLock hold(*this);
    // With a setup name only that exact file name matches; there is no fallback to ".exe".
    if (!setupName_.empty()) {
        std::wstring setupName = AnsiToWide(setupName_);
        for (const auto& item : tasks_) {
            if (FileNameOf(item.second.path) == setupName) {
                path = item.second.path;
                return true;
            }
        }
        return false;
    }
    for (const auto& item : tasks_) {
        // The comparison is case-sensitive, so "SETUP.EXE" does not match.
        if (EndsWith(item.second.path, L".exe")) {
            path = item.second.path;
            return true;
        }
    }
    return false;
}

std::wstring CDownLoadConfig::DisplayTitle() const {
    ScopedLock hold(*this);
    return AnsiToWide(gameName_ + "  " + version_);
}

bool CDownLoadConfig::HoldsNoTask() const {
    ScopedLock hold(*this);
    return tasks_.empty();
}

bool CDownLoadConfig::EveryTaskVerified() const {
    ScopedLock hold(*this);
    return std::all_of(tasks_.begin(), tasks_.end(), [](const TaskMap::value_type& item) {
        return item.second.status.load() == kTaskVerified;
    });
}

bool CDownLoadConfig::AwaitingCheckOnly() const {
    ScopedLock hold(*this);
    int awaiting = 0;
    for (const auto& item : tasks_) {
        const int32_t status = item.second.status.load();
        // Statuses {4, 2} give true, {2, 2} false (none awaiting), and {4, 1} false.
        if (status == kTaskAwaitingCheck)
            ++awaiting;
        else if (status != kTaskVerified)
            return false;
    }
    return awaiting > 0;
}

ProgressSizes CDownLoadConfig::SizesBeside(const std::wstring& current) const {
    ScopedLock hold(*this);
    ProgressSizes sizes;
    for (const auto& [key, record] : tasks_) {
        const int32_t status = record.status.load();
        // The current file's size counts whatever its status. With current 100, a verified 200 and
        // a not-started 300, the result is current 100 and othersComplete 200.
        if (key == current)
            sizes.current = record.size;
        else if (status == kTaskVerified || status == kTaskAwaitingCheck)
            sizes.othersComplete += record.size;
    }
    return sizes;
}

uint64_t CDownLoadConfig::RecountTotalSize() {
    ScopedLock hold(*this);
    uint64_t total = 0;
    for (const auto& item : tasks_) total += item.second.size;
    SetTotalSize(total);
    return total;
}

TaskMap CDownLoadConfig::TaskSnapshot() const {
    ScopedLock hold(*this);
    return tasks_;
}

ResumeMap CDownLoadConfig::ResumeSnapshot() const {
    ScopedLock hold(*this);
    return resume_;
}

void CDownLoadConfig::RegisterWorkers(const std::vector<uint32_t>& threadIds) {
    {
        ScopedLock hold(*this);
        // Each listed worker gets a fresh entry, replacing any earlier one; LoadTasking then fills
        // them.
        for (uint32_t id : threadIds) resume_[id] = ResumeEntry();
    }
    LoadTasking();
}

void CDownLoadConfig::LoadTasking() {
    std::wstring text;
    if (!ReadRegString(kTaskingValue, text) || text.empty()) return;
    // The value is deleted before it is parsed, so a damaged document is dropped as well.
    DeleteRegValue(kTaskingValue);  // positions are used once only
    Json::Value root;
    if (!ParseJson(WideToAnsi(text), root) || !root.isArray()) return;
    ScopedLock hold(*this);
    // Stored elements go to workers in the map's iteration order, not by thread id; extra elements
    // are ignored once the workers run out.
    auto entry = resume_.begin();
    for (const Json::Value& element : root) {
        if (entry == resume_.end()) break;
        std::string path = MemberTextOr(element, "path");
        // An element without a path does not use up a worker's entry.
        if (path.empty()) continue;
        ResumeEntry& resume = entry->second;
        resume.key = AnsiToWide(path);
        // Positions are taken only while the ".temp" file exists. Otherwise only the key is set,
        // and the rest stays as RegisterWorkers left it.
        if (FileExists(resume.key + L".temp")) {
            resume.index = MemberInt(element, "index");
            resume.position = MemberDecimalU64(element, "begin");
            resume.end = MemberDecimalU64(element, "end");
        }
        ++entry;
    }
}

void CDownLoadConfig::SetResumeEntry(uint32_t threadId, const std::wstring& key, int32_t index,
                                     uint64_t position, uint64_t end) {
    // Under the lock: the periodic save reads every entry while workers run.
    ScopedLock hold(*this);
    ResumeEntry& entry = resume_[threadId];
    entry.key = key;
    entry.index = index;
    entry.position = position;
    entry.end = end;
}

bool CDownLoadConfig::GetResumeEntry(uint32_t threadId, ResumeEntry& entry) const {
    ScopedLock hold(*this);
    auto found = resume_.find(threadId);
    if (found == resume_.end()) return false;
    entry = found->second;
    return true;
}

void CDownLoadConfig::SaveTasking(const std::function<void()>& beforeWrite) {
    try {
        Json::Value root;
        {
            ScopedLock hold(*this);
            // An empty resume map writes nothing, and the stored document stays.
            if (resume_.empty()) return;
            for (const auto& item : resume_) {
                const ResumeEntry& entry = item.second;
                // Entries that are finished (position 1000, end 1000), have no segment (index
                // below 0) or have no key are skipped.
                if (entry.position >= entry.end || entry.index < 0 || entry.key.empty()) continue;
                Json::Value element(Json::objectValue);
                element["path"] = WideToAnsi(entry.key);
                element["index"] = entry.index;
                element["begin"] = FormatDecimalU64(entry.position);
                element["end"] = FormatDecimalU64(entry.end);
                root.append(element);
            }
        }
        // If every entry was skipped, root stays null, and LoadTasking's isArray check rejects it
        // when it is read back.
        if (beforeWrite) beforeWrite();
        WriteDocument(kTaskingValue, root);
    } catch (const std::exception&) {
        // Exceptions are reported and swallowed, so a periodic caller keeps running.
        ReportException(1, L"CDownLoadConfig::SaveTasking Exception");
    }
}

std::wstring CDownLoadConfig::Folder() const {
    ScopedLock hold(*this);
    return folder_;
}

void CDownLoadConfig::SetFolder(const std::wstring& folder) {
    ScopedLock hold(*this);
    // The folder is stored as given; WithTrailingBackslash is applied only to a folder loaded from
    // "fileInfo".
    folder_ = folder;
}

void CDownLoadConfig::MoveTasksToFolder(const std::wstring& folder) {
    ScopedLock hold(*this);
    TaskMap moved;
    while (!tasks_.empty()) {
        // extract and insert move whole nodes, so records keep their addresses and their atomics
        // are never copied.
        auto node = tasks_.extract(tasks_.begin());
        // "D:\Old\a.bin" moved to "E:\New\" becomes "E:\New\a.bin".
        std::wstring path = folder + FileNameOf(node.key());
        node.key() = path;
        node.mapped().path = path;
        moved.insert(std::move(node));
    }
    tasks_.swap(moved);
}

std::string CDownLoadConfig::GameName() const {
    ScopedLock hold(*this);
    return gameName_;
}

std::string CDownLoadConfig::Version() const {
    ScopedLock hold(*this);
    return version_;
}

std::string CDownLoadConfig::SetupName() const {
    ScopedLock hold(*this);
    return setupName_;
}

void CDownLoadConfig::SetGameName(const std::string& name) {
    ScopedLock hold(*this);
    gameName_ = name;
}

void CDownLoadConfig::SetVersion(const std::string& version) {
    ScopedLock hold(*this);
    version_ = version;
}

void CDownLoadConfig::SetSetupName(const std::string& name) {
    ScopedLock hold(*this);
    setupName_ = name;
}
