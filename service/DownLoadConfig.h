#pragma once
// The process-wide record of what is to be downloaded and how far it got: one
// TaskRecord per installer file keyed by its final path, the game fields, the
// download folder, the user settings and one ResumeEntry per worker thread.
// Stored under the program key as the JSON documents "fileInfo",
// "downloading" and "tasking", and the settings as "setting".
//
// Threads: the maps are built on the main window's thread (InitConfig) and by
// RegisterWorkers. Other threads read records and write only sel and status
// (atomic), and their own resume entry. Changes of the map's shape, the
// string fields and every document write are serialised by the record's own
// lock, which callers iterating Tasks() from another thread take too.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
    std::wstring path;        // final path: folder + file name; the map key
    std::string md5;          // lower-case hexadecimal
    std::string updatetime;   // the service's version stamp, compared as text
    uint64_t size = 0;
    std::atomic<int32_t> sel{0};     // complete leading segments
    std::atomic<int32_t> status{0};  // TaskStatus

    TaskRecord() = default;
    TaskRecord(const TaskRecord& other);
    TaskRecord& operator=(const TaskRecord& other);
};

struct ResumeEntry {
    std::wstring key;      // task key; empty when the entry holds nothing
    int32_t index = -1;    // segment index; -1 when the entry holds nothing
    uint64_t position = 0; // next byte of the segment to fetch
    uint64_t end = 0;      // the segment's end
};

using TaskMap = std::map<std::wstring, TaskRecord>;
using ResumeMap = std::map<uint32_t, ResumeEntry>;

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
        explicit ScopedLock(const CDownLoadConfig& config);
        ~ScopedLock();
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        CRITICAL_SECTION* lock_;
    };

    // Settings, read without a lock by the engine; each written in one store.
    std::atomic<int32_t> isLimit{0};
    std::atomic<int32_t> speed{-1};  // KB/s
    std::atomic<int32_t> isOpen{1};

    void LoadSetting();
    void SaveSetting(int32_t limit, int32_t speedKb, int32_t open);

    // Start-up: load the documents, ask the service, store "fileInfo".
    void InitConfig();
    void LoadTaskState();

    // The record of a path; a missing one is inserted empty (status 0).
    TaskRecord& TaskFor(const std::wstring& path);
    // The record of a path, or null: nothing is inserted.
    TaskRecord* FindTask(const std::wstring& path);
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

    // Resume positions inside interrupted segments.
    void RegisterWorkers(const std::vector<uint32_t>& threadIds);
    void LoadTasking();
    void SetResumeEntry(uint32_t threadId, const std::wstring& key, int32_t index,
                        uint64_t position, uint64_t end);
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

    // The maps themselves; iterate under ScopedLock when other threads run.
    TaskMap& Tasks() { return tasks_; }
    const TaskMap& Tasks() const { return tasks_; }
    const ResumeMap& ResumeEntries() const { return resume_; }

private:
    void LoadFileInfo(const std::string& downloadingPath, int32_t downloadingSel);
    void LoadFileRecord(const Json::Value& element, const std::string& downloadingPath, int32_t downloadingSel);

    mutable CRITICAL_SECTION lock_;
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
