/*
 * Tests the shared CSaveFile object, which keeps a ".temp" file open per key, sizes it to the task
 * on OpenFile, writes bytes at offsets with WriteAt and passes a finished file to the digest check
 * with FinishFile. Each test gets its own folder from TestFolder, and TearDown closes every file
 * so no handle on the singleton outlives a test. Contents closes all files before reading, so a
 * test that checks bytes and then writes again opens the key once more first, as the reopen test
 * does.
 */
#include <gtest/gtest.h>

#include "base/AppMessages.h"
#include "common/TestSupport.h"
#include "download/EngineTestSupport.h"
#include "download/SaveFile.h"
#include "service/DownLoadConfig.h"

using namespace enginetest;

namespace {

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder = TestFolder(L"savefile"); }
    void TearDown() override { CSaveFile::Instance().CloseAll(); }

    // The file as another process would see it once the engine closed it.
    std::string Contents(const std::wstring& key) {
        CSaveFile::Instance().CloseAll();
        return testsupport::ReadFileBytes(key + L".temp");
    }

    CSaveFile& files = CSaveFile::Instance();
    std::wstring folder;
};

TEST_F(SaveFileTest, TemporaryFileHasTheTaskSizeBeforeAnyByte) {
    const std::wstring key = folder + L"sized.bin";
    ASSERT_TRUE(files.OpenFile(key, 10000000));
    // Opening alone sets the length: 10,000,000 bytes, all zero, before anything is written.
    EXPECT_EQ(Contents(key), std::string(10000000, '\0'));

    const std::wstring empty = folder + L"empty.bin";
    // A size of 0 still creates the file and counts as open.
    ASSERT_TRUE(files.OpenFile(empty, 0));
    EXPECT_TRUE(files.IsOpen(empty));
    EXPECT_EQ(GetFileAttributesW((empty + L".temp").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(Contents(empty), "");
}

TEST_F(SaveFileTest, ReopeningKeepsWrittenBytesAndSetsTheLength) {
    const std::wstring key = folder + L"reopen.bin";
    ASSERT_TRUE(testsupport::WriteFileBytes(key + L".temp", std::string(5, 'x')));
    ASSERT_TRUE(files.OpenFile(key, 8));
    // The 5 existing bytes stay and the length grows to 8 with zeros; opening again at 3 cuts the
    // file to "xxx".
    EXPECT_EQ(Contents(key), std::string("xxxxx\0\0\0", 8));
    ASSERT_TRUE(files.OpenFile(key, 3));
    EXPECT_EQ(Contents(key), "xxx");
}

TEST_F(SaveFileTest, PlanningAgainWhileOpenReusesTheFile) {
    const std::wstring key = folder + L"twice.bin";
    ASSERT_TRUE(files.OpenFile(key, 16));
    EXPECT_EQ(files.WriteAt(key, "abcd", 4, 4), 4u);
    ASSERT_TRUE(files.OpenFile(key, 16)) << "a second open must not fail as if the disk were full";
    EXPECT_EQ(files.WriteAt(key, "ef", 8, 2), 2u);
    // Four zero bytes, "abcd" at 4 to 7, "ef" at 8 and 9, then six zeros: the bytes written before
    // the second open survive it.
    EXPECT_EQ(Contents(key), std::string("\0\0\0\0abcdef\0\0\0\0\0\0", 16));
}

TEST_F(SaveFileTest, WritesLandAtTheirOffsetLaterOnesWin) {
    const std::wstring key = folder + L"write.bin";
    ASSERT_TRUE(files.OpenFile(key, 10));
    // Traced: AAAA fills 6 to 9, BBBB fills 0 to 3, and CC then replaces 2 and 3, leaving "BBCC",
    // two untouched zeros and "AAAA".
    EXPECT_EQ(files.WriteAt(key, "AAAA", 6, 4), 4u);
    EXPECT_EQ(files.WriteAt(key, "BBBB", 0, 4), 4u);
    EXPECT_EQ(files.WriteAt(key, "CC", 2, 2), 2u);
    // A zero length and a key that was never opened both write nothing and return 0.
    EXPECT_EQ(files.WriteAt(key, "x", 0, 0), 0u) << "length 0";
    EXPECT_EQ(files.WriteAt(folder + L"unknown.bin", "x", 0, 1), 0u) << "unknown task";
    EXPECT_EQ(Contents(key), std::string("BBCC\0\0AAAA", 10));
}

TEST_F(SaveFileTest, AWholeSegmentLandsByteExactBetweenItsNeighbours) {
    const std::wstring key = folder + L"segment.bin";
    const uint32_t size = 9 * 1048576 + 11;
    const uint32_t offset = 1048576 + 7;  // no piece starts on a power of two
    std::string segment(4194304 - 3, '\0');
    // The letter shifts with each 4,096-byte block as well as with each byte, so a block written
    // at the wrong place or twice shows up in the comparison.
    for (size_t i = 0; i < segment.size(); ++i) segment[i] = char('a' + (i * 7 + i / 4096) % 26);
    ASSERT_TRUE(files.OpenFile(key, size));
    // The segment covers 1,048,583 to 5,242,884, leaving zeros on both sides within the
    // 9,437,195-byte file.
    EXPECT_EQ(files.WriteAt(key, segment.data(), offset, uint32_t(segment.size())), uint32_t(segment.size()));
    std::string expected(size, '\0');
    expected.replace(offset, segment.size(), segment);
    EXPECT_TRUE(Contents(key) == expected);
}

TEST_F(SaveFileTest, UncreatableFileFailsAndLeavesNothing) {
    const std::wstring key = folder + L"no such folder\\file.bin";
    // The folder does not exist, so OpenFile fails and the key stays unknown: a later write
    // returns 0.
    EXPECT_FALSE(files.OpenFile(key, 100));
    EXPECT_FALSE(files.IsOpen(key));
    EXPECT_EQ(files.WriteAt(key, "x", 0, 1), 0u);
}

TEST_F(SaveFileTest, FinishingAnUnknownTaskDoesNothing) {
    const std::wstring key = folder + L"never.bin";
    files.FinishFile(key);
    // No final file appears for a key that was never opened.
    EXPECT_EQ(GetFileAttributesW(key.c_str()), INVALID_FILE_ATTRIBUTES);

    // Nothing went to the digest check: a known file finished after it is
    // the first the check reports, and the check logged no verdict on the
    // unknown one.
    MessageRecorder recorder;
    const std::wstring known = folder + L"known.bin";
    ASSERT_TRUE(files.OpenFile(known, 4));
    ASSERT_EQ(files.WriteAt(known, "abcd", 0, 4), 4u);
    files.FinishFile(known);
    // Waits up to 60 seconds for the verdict on known.bin before the log is read.
    ASSERT_TRUE(recorder.WaitFor(WM_VERIFY_DONE, 60000));
    const std::string log = LogText();
    EXPECT_EQ(log.find("never.bin MD5"), std::string::npos) << "the unknown task was checked";
    EXPECT_NE(log.find("known.bin MD5"), std::string::npos);
    // Finishing the unknown key also added no task record to the configuration.
    EXPECT_FALSE(CDownLoadConfig::Instance().FindTask(key).has_value());
}

}  // namespace
