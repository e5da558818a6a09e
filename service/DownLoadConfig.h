#pragma once
// The process-wide record of what is to be downloaded and how far it got: one
// TaskRecord per installer file keyed by its final path, the game fields, the
// download folder, the user settings and one ResumeEntry per worker thread.
// Stored under the program key as the JSON documents "fileInfo",
// "downloading" and "tasking", and the settings as "setting".
//
// Threads: records are created only on the main window's thread (InitConfig,
// the service's reply), resume entries by RegisterWorkers. The maps never
// leave the object: questions about the records are answered here, and every
// look-up, query, change of the map's shape and document write runs under
// the record's own lock. Other threads find records as copies and write only
// sel, status and size of an existing record, and their own resume entry.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/ScopedHandles.h"
#include "service/ResumeEntry.h"

class CFileNameSet;
class IDriveSource;
namespace Json {
class Value;
}

enum TaskStatus : int32_t {
    kTaskNotStarted = 0,
    kTaskCurrent = 1,
    kTaskVerified = 2,
    kTaskAwaitingCheck = 4,  // file complete, digest check pending
};

enum OverallStatus : int32_t {
    kOverallNothingStarted = 0,
    kOverallInProgress = 1,
    kOverallAllVerified = 3,
};

struct TaskRecord {
    std::wstring url;
    std::wstring path;       // final path: folder + file name; the map key
    std::string md5;         // lower-case hexadecimal
    std::string updatetime;  // the service's version stamp, compared as text
    uint64_t size = 0;
    std::atomic<int32_t> sel{0};     // complete leading segments
    std::atomic<int32_t> status{0};  // TaskStatus

    TaskRecord() = default;
    TaskRecord(const TaskRecord& other);
    TaskRecord& operator=(const TaskRecord& other);
};

using TaskMap = std::map<std::wstring, TaskRecord>;

// What the overall progress is made of: the current task's size and the sizes
// of the other tasks whose files are complete (verified or awaiting the check).
struct ProgressSizes {
    uint64_t current = 0;
    uint64_t othersComplete = 0;
};

class CDownLoadConfig {
public:
    // The process-wide record, created (and its settings read) on first use.
    static CDownLoadConfig& Instance();

    // Reads "setting". The drive source decides the default folder; it must
    // outlive the object (the default is the real system).
    CDownLoadConfig();
    explicit CDownLoadConfig(const IDriveSource& drives);
    ~CDownLoadConfig();
    CDownLoadConfig(const CDownLoadConfig&) = delete;
    CDownLoadConfig& operator=(const CDownLoadConfig&) = delete;

    // Holds the record's lock for a scope (recursive).
    class ScopedLock {
    public:
        explicit ScopedLock(const CDownLoadConfig& config) : hold_(config.lock_) {}

    private:
        CLock hold_;
    };

    // Settings, read without a lock by the engine; each written in one store.
    std::atomic<int32_t> isLimit{0};
    std::atomic<int32_t> speed{-1};  // KB/s
    std::atomic<int32_t> isOpen{1};

    void LoadSetting();
    void SaveSetting(int32_t limit, int32_t speedKb, int32_t open);

    // Start-up: load the documents, ask the service, store "fileInfo".
    void InitConfig();
    // Start-up without the service: the documents only, the address reply
    // merged later (MergeFetchedAddress, then WriteFileInfo).
    void LoadStoredState();
    void LoadTaskState();

    // The record of a path; a missing one is inserted empty (status 0). Only
    // the main window's thread calls it: it creates the records, and changes
    // their text fields under ScopedLock once other threads run.
    TaskRecord& TaskFor(const std::wstring& path);
    // A copy of the record of a path; nothing when there is none. Nothing is
    // inserted: a record made up for a path would count as a file to fetch.
    std::optional<TaskRecord> FindTask(const std::wstring& path) const;
    // One field of an existing record; false, and nothing inserted, when the
    // path has no record.
    bool SetTaskSel(const std::wstring& path, int32_t sel);
    bool SetTaskStatus(const std::wstring& path, int32_t status);
    bool SetTaskSize(const std::wstring& path, uint64_t size);
    // Status 0 and sel 0: the file is fetched again from its start.
    bool ResetTask(const std::wstring& path);
    // The current task (status 1), else the first not started one, which
    // becomes current. False when neither exists.
    bool NextTask(TaskRecord& task);
    void MarkTaskDone(const std::wstring& path);
    // Each document is taken as it stands, then `beforeWrite` runs (the
    // engine flushes its files there, so that nothing stored counts bytes
    // that are not on the disk yet), then the document is stored.
    void SaveDownloading(const std::function<void()>& beforeWrite = {});
    void WriteFileInfo();
    void UpdateOverallStatus();
    // The file to launch: the record named by the setup name, or without one
    // the first record whose path ends with ".exe".
    bool FindInstaller(std::wstring& path) const;
    // Game name + "  " + version.
    std::wstring DisplayTitle() const;

    // Questions about the records.
    bool HoldsNoTask() const;
    // Every record verified; true without records.
    bool EveryTaskVerified() const;
    // Some records await their digest check and all others are verified.
    bool AwaitingCheckOnly() const;
    ProgressSizes SizesBeside(const std::wstring& current) const;
    // Sets the total size to the sum of the records' sizes and returns it.
    uint64_t RecountTotalSize();
    // Copies of the maps, taken under the lock.
    TaskMap TaskSnapshot() const;
    ResumeMap ResumeSnapshot() const;

    // Resume positions inside interrupted segments.
    void RegisterWorkers(const std::vector<uint32_t>& threadIds);
    void LoadTasking();
    void SetResumeEntry(uint32_t threadId, const std::wstring& key, int32_t index, uint64_t position,
                        uint64_t end);
    // A copy of a worker's entry; false when the thread has none.
    bool GetResumeEntry(uint32_t threadId, ResumeEntry& entry) const;
    void SaveTasking(const std::function<void()>& beforeWrite = {});

    // The download folder, always ending with '\'.
    std::wstring Folder() const;
    void SetFolder(const std::wstring& folder);
    // Re-keys every record to folder + its file name; other fields unchanged,
    // records stay at the same addresses. Files are not moved.
    void MoveTasksToFolder(const std::wstring& folder);

    std::string GameName() const;
    std::string Version() const;
    std::string SetupName() const;
    void SetGameName(const std::string& name);
    void SetVersion(const std::string& version);
    void SetSetupName(const std::string& name);

    int32_t GetOverallStatus() const { return overallStatus_.load(); }
    void SetOverallStatus(int32_t status) { overallStatus_.store(status); }
    uint64_t TotalSize() const { return totalSize_; }
    void SetTotalSize(uint64_t size) { totalSize_ = size; }
    void AddTotalSize(uint64_t size) { totalSize_ += size; }

    // Tests only: every field back to what a record constructed without a
    // stored setting holds, so that the tests sharing the process-wide record
    // start alike whatever ran before. Written beside the fields so that a new
    // field is reset too. The program never calls it.
    void ResetForTest();

private:
    void LoadFileInfo(const std::string& downloadingPath, int32_t downloadingSel);
    void LoadFileRecord(const Json::Value& element, const std::string& downloadingPath,
                        int32_t downloadingSel, CFileNameSet& taken);
    bool IsRecordPathUsable(const std::wstring& path, CFileNameSet& taken) const;

    mutable CCriticalSection lock_;
    const IDriveSource& drives_;
    TaskMap tasks_;
    std::wstring folder_;
    std::string gameName_;
    std::string version_;
    std::string setupName_;
    std::atomic<int32_t> overallStatus_{kOverallNothingStarted};
    uint64_t totalSize_ = 0;  // written on the main window's thread only
    ResumeMap resume_;
};
