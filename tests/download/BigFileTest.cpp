// A file past 4 GiB through the real engine: sizes, offsets, ranges and the
// digest must all carry the bits above 32.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/AppMessages.h"
#include "base/ScopedHandles.h"
#include "base/ServiceHost.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "download/EngineTestSupport.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "service/DownLoadConfig.h"

using namespace enginetest;

namespace {

constexpr uint64_t kFourGiB = 1ull << 32;
constexpr uint64_t kBigSize = kFourGiB + 5 * 1048576;
// Over loopback under Wine 4 GiB take a while; generous, never a measure.
constexpr DWORD kBigWait = 900000;

struct Patch {
    uint64_t offset;
    std::string bytes;
};

// Distinct bytes where a size or offset cut to 32 bits would land elsewhere:
// across the 4 GiB mark, inside the segments above it, and at the very end.
// Everything else is a hole of zeros.
std::vector<Patch> Patches() {
    return {
        {0, RandomBytes(4096, 41)},
        {kFourGiB - 3000, RandomBytes(6000, 42)},
        {kFourGiB + 1048576 + 7, RandomBytes(777, 43)},
        {kFourGiB + 4194304 - 1, RandomBytes(2, 44)},
        {kBigSize - 4097, RandomBytes(4097, 45)},
    };
}

bool SeekTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// The catalogue file, made sparse by setting its length before writing the
// patches: only the patches take disk space.
bool WriteSparseFile(const std::wstring& path, const std::vector<Patch>& patches) {
    CHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.valid() || !SeekTo(file.get(), kBigSize) || !SetEndOfFile(file.get())) return false;
    for (const Patch& p : patches) {
        DWORD written = 0;
        if (!SeekTo(file.get(), p.offset) ||
            !WriteFile(file.get(), p.bytes.data(), DWORD(p.bytes.size()), &written, nullptr) ||
            written != p.bytes.size()) {
            return false;
        }
    }
    return true;
}

std::string ReadAt(const std::wstring& path, uint64_t offset, size_t length) {
    CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    std::string bytes(length, '\0');
    DWORD got = 0;
    if (!file.valid() || !SeekTo(file.get(), offset) ||
        !ReadFile(file.get(), &bytes[0], DWORD(length), &got, nullptr)) {
        return std::string();
    }
    bytes.resize(got);
    return bytes;
}

uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The service's own digest of a catalogue file (another MD5 implementation
// than the engine's).
std::string ServiceDigest(const std::wstring& name) {
    for (const Json::Value& entry : gameservice::Catalog()) {
        if (entry["fileName"].asString() == WideToUtf8(name)) return entry["md5"].asString();
    }
    return std::string();
}

// Deletes the 4 GiB files however the test ends.
struct FilesRemoved {
    std::vector<std::wstring> paths;
    ~FilesRemoved() {
        for (const std::wstring& p : paths) DeleteFileW(p.c_str());
    }
};

TEST(BigFile, FilePast4GiBDownloadsAndVerifiesByteExact) {
    ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
    StartUnlimitedWithTheLimiter();
    MessageRecorder recorder;
    const std::wstring name = L"big4g.bin";
    const std::wstring served = L"C:\\kvtest\\catalog\\" + name;
    const std::wstring path = TestFolder(L"big") + name;
    FilesRemoved cleanup{{served, path, path + L".temp"}};
    const std::vector<Patch> patches = Patches();
    CreateDirectoryW(L"C:\\kvtest", nullptr);
    CreateDirectoryW(L"C:\\kvtest\\catalog", nullptr);
    ASSERT_TRUE(WriteSparseFile(served, patches));
    const std::string md5 = ServiceDigest(name);
    ASSERT_EQ(md5.size(), 32u);

    SetUpTask(path, ServiceBaseUrl() + L"/files/" + name, md5, kBigSize);
    CSegmentTable::Instance().SetCurrentTask(path);
    CSegmentTable::Instance().SetTotal(kBigSize);
    TaskRecord& task = CDownLoadConfig::Instance().TaskFor(path);
    ASSERT_TRUE(PlanSegments(task));
    CThreadPool::Instance().Start();
    MSG msg = {};
    ASSERT_TRUE(recorder.WaitFor(WM_TASK_BLOCKS_DONE, kBigWait, &msg));
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, kBigWait, &msg));
    EXPECT_EQ(msg.wParam, 1u) << "the whole file's MD5 matches the service's";
    EXPECT_EQ(task.status.load(), kTaskVerified);
    EXPECT_EQ(task.sel.load(), 1026);
    EXPECT_NE(LogText().find(WideToAnsi(path + L" MD5 success")), std::string::npos);

    EXPECT_EQ(SizeOf(path), kBigSize);
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.offset);
        EXPECT_TRUE(ReadAt(path, p.offset, p.bytes.size()) == p.bytes);
    }
    EXPECT_EQ(ReadAt(path, kFourGiB + 65536, 4), std::string(4, '\0'));

    const std::vector<std::string> ranges = RangesFor(name);
    EXPECT_GE(ranges.size(), 1026u);
    // The segments around and above the 4 GiB mark, as the service saw them.
    for (uint64_t start : {kFourGiB - 4194304, kFourGiB, kFourGiB + 4194304}) {
        const std::string range =
            "bytes=" + std::to_string(start) + "-" + std::to_string(std::min(start + 4194304, kBigSize));
        EXPECT_NE(std::find(ranges.begin(), ranges.end(), range), ranges.end()) << range;
    }
}

}  // namespace
