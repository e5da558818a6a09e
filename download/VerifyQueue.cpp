#include "download/VerifyQueue.h"

#include <process.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/AppMessages.h"
#include "base/Log.h"
#include "base/TextConv.h"
#include "download/EngineLinks.h"
#include "download/HeldFile.h"
#include "download/WebMark.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"

namespace {
// Reads of 1 MiB; at most 16 MiB hashed ahead between two looks at the
// queue, so that a verdict never waits long behind another file's prefix.
constexpr uint32_t kReadSize = 1048576;
constexpr uint64_t kMostAheadPerStep = 16ull * 1048576;

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// A handle of our own, beside the workers' writing one: reading through
// theirs would queue behind every segment's write. Sharing delete lets the
// finished file be renamed while a pass still reads it.
CHandle OpenForReading(const std::wstring& path) {
    return CHandle(CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}
}  // namespace

CVerifyQueue::CVerifyQueue() : buffer_(kReadSize), wakeEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    SetIntegrityCheck(this);
}

CVerifyQueue& CVerifyQueue::Instance() {
    static CVerifyQueue* queue = new CVerifyQueue;  // lives until the process ends
    return *queue;
}

// The event exists from construction and the thread is started under the
// queue lock: a second caller never sees a half-made thread, and every
// hand-over signals an event the thread waits on.
void CVerifyQueue::StartThread() {
    if (thread_.valid() || stopped_.load()) return;
    running_.store(1);
    uintptr_t h = _beginthreadex(nullptr, 0, &CVerifyQueue::ThreadMain, this, 0, nullptr);
    thread_ = CHandle(reinterpret_cast<HANDLE>(h));
}

void CVerifyQueue::Wake() { SetEvent(wakeEvent_.get()); }

void CVerifyQueue::Enqueue(const std::wstring& finalPath) {
    {
        CLock lock(lock_);
        StartThread();
        queue_.push_back(finalPath);
        ++verdictsDue_;
        moved_.WakeAll();
    }
    Wake();
}

void CVerifyQueue::PrefixComplete(const std::wstring& key, uint64_t bytes) {
    {
        CLock lock(lock_);
        StartThread();
        Partial& p = partial_[key];
        if (bytes <= p.complete) return;
        p.complete = bytes;
    }
    Wake();
}

void CVerifyQueue::Drop(Partial& partial) {
    partial.context.Start();
    partial.hashed = 0;
    ++partial.generation;
}

void CVerifyQueue::Rewritten(const std::wstring& key, uint64_t offset) {
    CLock lock(lock_);
    auto it = partial_.find(key);
    // Only bytes the thread may have read already matter: writes of segments
    // still being fetched land at or past the complete prefix.
    if (it != partial_.end() && offset < it->second.complete) Drop(it->second);
}

void CVerifyQueue::Restart(const std::wstring& key, uint64_t kept) {
    {
        CLock lock(lock_);
        StartThread();
        Partial& p = partial_[key];
        Drop(p);
        p.complete = kept;
        p.kept = kept;
        p.following = true;
        p.nearestWaiter = kNoWaiter;
        moved_.WakeAll();
    }
    if (kept > 0) Wake();
}

bool CVerifyQueue::WithinReach(const std::wstring& key, uint64_t offset) {
    auto it = partial_.find(key);
    if (it == partial_.end() || !it->second.following || !running_.load()) return true;
    // Verdicts come first: holding the transfer behind them would only stall
    // it (files found complete at start-up can take many seconds to check).
    if (verdictsDue_ > 0) return true;
    const Partial& p = it->second;
    return offset < std::max(p.hashed, p.kept) + kReach;
}

bool CVerifyQueue::WaitForReach(const std::wstring& key, uint64_t offset, DWORD ms) {
    CLock lock(lock_);
    if (WithinReach(key, offset)) return true;
    Partial& p = partial_[key];
    p.nearestWaiter = std::min(p.nearestWaiter, offset);
    moved_.Wait(lock_, ms);
    return WithinReach(key, offset);
}

// Waking the waiters only once the nearest of them is within reach spares
// a round of wake-ups for every read the check thread makes; those still
// out of reach say again what they wait for.
void CVerifyQueue::WakeWaitersWithinReach(const std::wstring& key, Partial& partial) {
    if (partial.nearestWaiter == kNoWaiter || !WithinReach(key, partial.nearestWaiter)) return;
    partial.nearestWaiter = kNoWaiter;
    moved_.WakeAll();
}

uint64_t CVerifyQueue::HashedAhead(const std::wstring& key) {
    CLock lock(lock_);
    auto it = partial_.find(key);
    return it == partial_.end() ? 0 : it->second.hashed;
}

void CVerifyQueue::Stop() {
    stopped_.store(1);
    running_.store(0);
    {
        CLock lock(lock_);
        moved_.WakeAll();
    }
    Wake();
}

unsigned __stdcall CVerifyQueue::ThreadMain(void* self) {
    static_cast<CVerifyQueue*>(self)->Loop();
    return 0;
}

bool CVerifyQueue::TakeHead(std::wstring& path) {
    CLock lock(lock_);
    if (queue_.empty()) return false;
    path = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

// Verdicts first; then the next piece of some file's complete prefix. The
// queue and the prefixes are looked at before every wait, and every
// hand-over signals the auto-reset event after it: nothing handed over waits
// for a later signal.
void CVerifyQueue::Loop() {
    while (running_.load()) {
        std::wstring path;
        if (TakeHead(path)) {
            Check(path);
            CLock lock(lock_);
            --verdictsDue_;
        } else if (!HashAheadStep()) {
            WaitForSingleObject(wakeEvent_.get(), INFINITE);
        }
    }
}

// Hashes up to kMostAheadPerStep of one file's complete prefix, read back
// from its ".temp" file. The lock is not held while reading; every read's
// progress is published at once for the workers waiting on it, and a pass
// that meets a new generation is thrown away. False when no file has
// anything to hash.
bool CVerifyQueue::HashAheadStep() {
    std::wstring key;
    Partial work;
    {
        CLock lock(lock_);
        auto it = std::find_if(partial_.begin(), partial_.end(),
                               [](const auto& item) { return item.second.hashed < item.second.complete; });
        if (it == partial_.end()) return false;
        key = it->first;
        work = it->second;
    }
    const uint64_t until = std::min(work.complete, work.hashed + kMostAheadPerStep);
    CHandle file = OpenForReading(key + L".temp");
    bool readable = file.valid() && SeekTo(file.get(), work.hashed);
    while (readable && work.hashed < until) {
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kReadSize, until - work.hashed));
        DWORD got = 0;
        readable = ReadFile(file.get(), buffer_.data(), want, &got, nullptr) && got > 0;
        if (!readable) break;
        work.context.Update(buffer_.data(), got);
        work.hashed += got;
        if (!Publish(key, work)) return true;
    }
    if (readable) return true;
    // Renamed to its final path, or gone: the verdict, if one comes, hashes
    // the rest from the final file, and no worker waits for this one.
    CLock lock(lock_);
    auto it = partial_.find(key);
    if (it == partial_.end() || it->second.generation != work.generation) return true;
    it->second.complete = it->second.hashed;
    it->second.following = false;
    moved_.WakeAll();
    return true;
}

// Keeps a pass's progress unless what it read was dropped in the meantime.
bool CVerifyQueue::Publish(const std::wstring& key, const Partial& work) {
    CLock lock(lock_);
    auto it = partial_.find(key);
    if (it == partial_.end() || it->second.generation != work.generation) return false;
    it->second.context = work.context;
    it->second.hashed = work.hashed;
    WakeWaitersWithinReach(key, it->second);
    return true;
}

std::string CVerifyQueue::FileDigest(const std::wstring& path) {
    Md5Context context;
    // Through the wide path: a folder outside the ANSI code page must still open.
    std::ifstream in(std::filesystem::path(path), std::ios::in | std::ios::binary);
    Md5OfStream(context, in);
    return context.HexDigest();
}

// The digest of the final file: the part hashed ahead plus the rest, read
// now through `file`, which shuts writers out. A file without a usable part
// is read whole through it, as is one whose rest cannot be read; a file that
// could not be opened so has the digest of no bytes.
std::string CVerifyQueue::FinalDigest(const std::wstring& path, HANDLE file) {
    Partial work;
    {
        CLock lock(lock_);
        auto it = partial_.find(path);
        if (it != partial_.end()) {
            work = it->second;
            partial_.erase(it);  // the next fetch of this file starts a new one
            moved_.WakeAll();
        }
    }
    if (work.hashed == 0 || !HashThrough(file, work.hashed, work.context, buffer_))
        return DigestThrough(file);
    return work.context.HexDigest();
}

void CVerifyQueue::RecordMismatch(const std::wstring& path, const std::string& expected,
                                  const std::string& digest) {
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    config.ResetTask(path);
    config.SetOverallStatus(kOverallInProgress);
    const std::wstring text =
        path + L" MD5 failed；" + L"TRUE_MD5=" + AnsiToWide(expected) + L",FALSE_MD5=" + AnsiToWide(digest);
    WriteLogLine(text);
    ReportEngineException(2, text);
    DeleteFileW(path.c_str());
}

// The file is opened once, sharing reading only, and every byte of the
// verdict after the part hashed ahead is read through that handle: a program
// still writing the file is waited out, and one that never lets go gets no
// verdict of a match.
void CVerifyQueue::Check(const std::wstring& path) {
    CHandle file = OpenShutToWriters(path);
    const bool opened = file.valid();
    std::string digest = FinalDigest(path, file.get());
    CDownLoadConfig& config = CDownLoadConfig::Instance();
    // A file the record no longer holds (moved to another folder meanwhile)
    // expects no digest, and no record is made up for it.
    const std::optional<TaskRecord> task = config.FindTask(path);
    const std::string expected = task ? task->md5 : std::string();
    // A mismatch is decided on the whole file read once more, so that the
    // verdict and the digest in the log never rest on bytes hashed earlier.
    if (digest != expected) digest = DigestThrough(file.get());
    file.Close();  // before the delete, which an open handle that shares no deleting refuses
    WPARAM matched = 0;
    if (!opened || digest != expected) {
        RecordMismatch(path, expected, digest);
    } else {
        config.MarkTaskDone(path);
        CWebRequest::Instance().CloseConnection(path);
        WriteLogLine(path + L" MD5 success");
        MarkFromInternet(path, task->url);
        matched = 1;
    }
    PostToMainWindow(WM_VERIFY_DONE, matched, 0);
}
