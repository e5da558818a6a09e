/*
 * Tests WriteLogLine and LogFilePath against the real log file beside the test executable. They
 * cover where the file lives, how records are appended, and how text becomes bytes. They also
 * cover writing from concurrent threads, while a reader holds the file open, and at a path that
 * cannot be opened. The fixture deletes the log before and after each test, so every expectation
 * compares the whole file's bytes. Each record is expected as its text in the ANSI code page
 * followed by CR LF.
 */
#include <windows.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "common/TestSupport.h"

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override { DeleteFileW(LogFilePath().c_str()); }
    void TearDown() override { DeleteFileW(LogFilePath().c_str()); }
    std::string LogBytes() { return testsupport::ReadFileBytes(LogFilePath()); }
};

TEST_F(LogTest, LivesBesideTheExecutable) {
    EXPECT_EQ(testsupport::ModuleFolder() + L"log.txt", LogFilePath());
}

TEST_F(LogTest, MissingFileIsCreatedAndRecordsAppendInCallOrderWithCrLf) {
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LogFilePath().c_str()));
    WriteLogLine(L"PostQuitMessage");
    WriteLogLine(L"sleep  exit");
    EXPECT_EQ("PostQuitMessage\r\nsleep  exit\r\n", LogBytes());
}

TEST_F(LogTest, ChineseTextIsStoredInTheAnsiCodePage) {
    // Fails rather than skips when the code page is not 936, because the expected bytes below hold
    // only there.
    ASSERT_EQ(936u, GetACP()) << "the tests run with LC_ALL=zh_CN.UTF-8";
    WriteLogLine(L"D:\\\u4e0b\u8f7d\\setup.exe MD5 failed\uff1b");  // 下载, full-width semicolon
    EXPECT_EQ("D:\\\xCF\xC2\xD4\xD8\\setup.exe MD5 failed\xA3\xBB\r\n", LogBytes());
}

// The log is in whatever ANSI code page the player's system has: under a
// Western one the Chinese records lose their characters to '?' but keep their
// shape, and accented letters keep their one byte.
TEST_F(LogTest, RecordsAreWrittenAsTheCodePageGivesThem) {
    const UINT codePage = GetACP();
    // Only the two code pages with expected bytes in the table run; any other is skipped instead
    // of being compared against wrong bytes.
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    struct Case {
        const wchar_t* text;
        const char* in936;
        const char* in1252;
    } const cases[] = {
        {L"D:\\\u4e0b\u8f7d\\setup.exe MD5 success", "D:\\\xCF\xC2\xD4\xD8\\setup.exe MD5 success",
         "D:\\??\\setup.exe MD5 success"},  // 下载
        {L"C:\\T\u00e9l\u00e9chargements\\a.pak MD5 success",
         "C:\\T\xA8\xA6l\xA8\xA6"
         "chargements\\a.pak MD5 success",
         "C:\\T\xE9l\xE9"
         "chargements\\a.pak MD5 success"},
        {L"\u521b\u5efa\u684c\u9762\u5feb\u6377\u65b9\u5f0f\u5931\u8d25",
         "\xB4\xB4\xBD\xA8\xD7\xC0\xC3\xE6\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xCA\xA7\xB0\xDC",
         "??????????"},  // 创建桌面快捷方式失败
    };
    std::string expected;
    for (const Case& c : cases) {
        WriteLogLine(c.text);
        // Expected bytes accumulate in write order, each ending in CR LF, so the single comparison
        // also checks appending and order.
        expected += std::string(codePage == 936 ? c.in936 : c.in1252) + "\r\n";
    }
    EXPECT_EQ(expected, LogBytes()) << "code page " << codePage;
}

TEST_F(LogTest, EmptyTextStillEndsALine) {
    WriteLogLine(L"");
    EXPECT_EQ("\r\n", LogBytes());
}

// Earlier content, already ending in CR LF, must stay in front of the new record.
TEST_F(LogTest, ExistingContentIsKept) {
    ASSERT_TRUE(testsupport::WriteFileBytes(LogFilePath(), "old line\r\n"));
    WriteLogLine(L"new line");
    EXPECT_EQ("old line\r\nnew line\r\n", LogBytes());
}

// 8 threads each write 150 records, 1200 in all. A torn or interleaved record breaks the pad
// check, and a lost one shrinks the set of distinct lines.
TEST_F(LogTest, ConcurrentWritersNeitherInterleaveNorLoseRecords) {
    const int kThreads = 8, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                std::wstring line = L"worker " + std::to_wstring(t) + L" record " + std::to_wstring(i) + L" ";
                // The pad letter follows the thread: t = 0 gives 'a', t = 7 gives 'h'.
                line.append(80, L'a' + t);
                WriteLogLine(line);
            }
        });
    }
    for (auto& th : threads) th.join();

    std::istringstream in(LogBytes());
    std::string line;
    std::set<std::string> seen;
    // getline splits on LF only, so each record keeps its CR, which must be its last byte before
    // it is stripped.
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ('\r', line.back()) << line;
        line.pop_back();
        std::istringstream fields(line);
        std::string word1, word2, pad;
        int t = -1, i = -1;
        fields >> word1 >> t >> word2 >> i >> pad;
        ASSERT_EQ("worker", word1) << line;
        // The pad must be 80 copies of the letter for the thread number read from the same line;
        // for example, worker 3 needs 80 'd's.
        ASSERT_EQ(std::string(80, (char)('a' + t)), pad) << line;
        EXPECT_TRUE(seen.insert(line).second) << "duplicate " << line;
    }
    // The distinct count reaches 8 × 150 = 1200 only if no record was lost or duplicated.
    EXPECT_EQ(size_t(kThreads * kLines), seen.size());
}

// Someone reading the log while a record is written: a viewer that keeps it
// open sharing everything, and a reader that shares no writing but lets go
// after a moment. Neither may cost the record.
TEST_F(LogTest, RecordsWrittenWhileSomeoneReadsTheLogAreKept) {
    struct Reader {
        const char* what;
        DWORD share;
        DWORD holdMs;  // INFINITE: open until the record is checked
    };
    const Reader readers[] = {
        {"a viewer keeping the log open", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, INFINITE},
        {"a reader sharing no writing for 30 ms", FILE_SHARE_READ, 30},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        DeleteFileW(LogFilePath().c_str());
        WriteLogLine(L"before");
        // The handle is opened after the first record. The viewer shares read, write and delete
        // and stays open through the write. The other reader shares read only and is closed by a
        // thread after 30 ms. The record must arrive in both cases.
        HANDLE h = CreateFileW(LogFilePath().c_str(), GENERIC_READ, reader.share, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        std::thread release;
        // Only the timed reader gets a closing thread; the viewer's handle is closed on this
        // thread after the write.
        if (reader.holdMs != INFINITE) {
            release = std::thread([h, &reader] {
                Sleep(reader.holdMs);
                CloseHandle(h);
            });
        }
        WriteLogLine(L"MD5 success");
        if (release.joinable()) {
            release.join();
        } else {
            CloseHandle(h);
        }
        EXPECT_EQ("before\r\nMD5 success\r\n", LogBytes());
    }
}

TEST_F(LogTest, UnopenableLogCostsTheCallerNothing) {
    // A directory at the log path makes opening the file fail. The call must simply return, and
    // the directory must still be removable, which shows nothing was written into it.
    ASSERT_TRUE(CreateDirectoryW(LogFilePath().c_str(), nullptr));  // a folder where the file should be
    WriteLogLine(L"lost record");
    EXPECT_TRUE(RemoveDirectoryW(LogFilePath().c_str()));
}

}  // namespace
