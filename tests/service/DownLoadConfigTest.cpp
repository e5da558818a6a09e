/*
 * Tests CDownLoadConfig, which keeps the download settings and a map of task records keyed by
 * path. It stores them as JSON text under the values setting, fileInfo, downloading and tasking,
 * which tests seed and read through RawWriteText and RawRead. LoadTaskState rebuilds the folder,
 * game data and records from fileInfo and marks the task named by downloading as current.
 * RegisterWorkers hands saved tasking segments to worker ids and deletes the stored value, while
 * NextTask, MarkTaskDone and the overall status move records through their states. Damaged or
 * edited documents show that reading never throws and that records outside the folder are dropped.
 */
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "base/TextConv.h"
#include "common/TestSupport.h"
#include "service/DownLoadConfig.h"
#include "service/JsonText.h"
#include "service/RegistryStore.h"
#include "service/StoreTestSupport.h"

namespace {

using storetest::RawRead;
using storetest::RawWriteText;

// Returns "<absent>" when the value does not exist, so tests can tell a deleted value from an
// empty one.
std::wstring Stored(const wchar_t* name) {
    std::wstring text;
    return RawRead(name, text) ? text : L"<absent>";
}

// Configurations whose default folder is "E:\" (the fullest stub drive).
class DownLoadConfigTest : public storetest::ProgramKeyTest {
protected:
    // Two answering drives and no Downloads folder; E: has more free space, so the default folder
    // lies under E:\.
    storetest::StubDriveSource drives_{{{L"C:\\", true, 5}, {L"E:\\", true, 9}}, L""};

    // TaskFor returns a reference to the record for path, creating it when needed. Every field is
    // then overwritten so the record is complete for writing; size defaults to 100.
    static void AddTask(CDownLoadConfig& config, const std::wstring& path, int32_t status, int32_t sel = 0,
                        uint64_t size = 100) {
        TaskRecord& record = config.TaskFor(path);
        record.path = path;
        record.url = L"http://127.0.0.1/files/x";
        record.md5 = "0123456789abcdef0123456789abcdef";
        record.updatetime = "1700000000000";
        record.size = size;
        record.status = status;
        record.sel = sel;
    }
};

TEST_F(DownLoadConfigTest, SettingsDefaultWithoutAStoredValue) {
    CDownLoadConfig config(drives_);
    // Without a stored setting, the limit is off, speed is -1 and isOpen is 1.
    EXPECT_EQ(0, config.isLimit);
    EXPECT_EQ(-1, config.speed);
    EXPECT_EQ(1, config.isOpen);
}

TEST_F(DownLoadConfigTest, StoredSettingsReadMissingMembersAsZero) {
    // Missing members and members that are not integers read as 0, as does unparsable text or a
    // non-object root. Only an empty stored value keeps the constructor defaults.
    const struct {
        const wchar_t* stored;
        int32_t isLimit, speed, isOpen;
    } cases[] = {
        {L"{\"isLimit\":1,\"speed\":300}", 1, 300, 0},
        {L"{\"isLimit\":1,\"isOpen\":1,\"speed\":1024}\n", 1, 1024, 1},
        {L"not json", 0, 0, 0},
        {L"[1,2,3]", 0, 0, 0},
        {L"{\"isLimit\":\"1\",\"speed\":3.5,\"isOpen\":true}", 0, 0, 0},
        {L"", 0, -1, 1},  // an empty value keeps the defaults
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.stored));
        RawWriteText(L"setting", c.stored);
        CDownLoadConfig config(drives_);
        EXPECT_EQ(c.isLimit, config.isLimit);
        EXPECT_EQ(c.speed, config.speed);
        EXPECT_EQ(c.isOpen, config.isOpen);
    }
}

// A damaged limit must not reach the gate arithmetic: outside what the
// settings accept, the limit is off.
TEST_F(DownLoadConfigTest, AStoredLimitOutsideOneTo1024IsOff) {
    // Both ends, 1 and 1024, are inclusive, and a missing speed counts as out of range.
    const struct {
        const wchar_t* stored;
        int32_t isLimit;
    } cases[] = {
        {L"{\"isLimit\":1,\"speed\":1}", 1},
        {L"{\"isLimit\":1,\"speed\":1024}", 1},
        {L"{\"isLimit\":1,\"speed\":0}", 0},
        {L"{\"isLimit\":1,\"speed\":-5}", 0},
        {L"{\"isLimit\":1,\"speed\":1025}", 0},
        {L"{\"isLimit\":1,\"speed\":2147483647}", 0},
        {L"{\"isLimit\":1}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.stored));
        RawWriteText(L"setting", c.stored);
        CDownLoadConfig config(drives_);
        EXPECT_EQ(c.isLimit, config.isLimit);
    }
}

// The stored text has keys in name order, no spaces and a trailing newline, and a new instance
// reads the same three values back.
TEST_F(DownLoadConfigTest, SaveSettingStoresCompactTextAndReadsBack) {
    {
        CDownLoadConfig config(drives_);
        config.SaveSetting(1, 300, 0);
        EXPECT_EQ(1, config.isLimit);
        EXPECT_EQ(300, config.speed);
        EXPECT_EQ(0, config.isOpen);
    }
    EXPECT_EQ(L"{\"isLimit\":1,\"isOpen\":0,\"speed\":300}\n", Stored(L"setting"));
    CDownLoadConfig again(drives_);
    EXPECT_EQ(1, again.isLimit);
    EXPECT_EQ(300, again.speed);
    EXPECT_EQ(0, again.isOpen);
}

// With nothing stored, the folder is the default one under the fullest stub drive and NextTask
// finds nothing to do.
TEST_F(DownLoadConfigTest, FirstRunUsesTheDefaultFolderAndHasNoRecords) {
    CDownLoadConfig config(drives_);
    config.LoadTaskState();
    EXPECT_EQ(L"E:\\voVedivazes_QX\\", config.Folder());
    EXPECT_TRUE(config.TaskSnapshot().empty());
    TaskRecord task;
    EXPECT_FALSE(config.NextTask(task));
}

// WriteFileInfo writes records in path order with sorted keys, sizes as decimal text and
// backslashes doubled. Loading that text and writing it again must reproduce it exactly, including
// the current task's status 1.
TEST_F(DownLoadConfigTest, FileInfoRoundTripsWithTheExactStoredText) {
    const std::wstring folder = L"C:\\游戏\\";
    const std::wstring expected =
        L"{\"file\":["
        L"{\"md5\":\"0123456789abcdef0123456789abcdef\",\"path\":\"C:\\\\游戏\\\\data.bin\",\"sel\":3,"
        L"\"size\":\"4294967295\",\"status\":1,\"updatetime\":\"1700000000000\","
        L"\"url\":\"http://127.0.0.1/files/x\"},"
        L"{\"md5\":\"0123456789abcdef0123456789abcdef\",\"path\":\"C:\\\\游戏\\\\setup.exe\",\"sel\":0,"
        L"\"size\":\"100\",\"status\":2,\"updatetime\":\"1700000000000\","
        L"\"url\":\"http://127.0.0.1/files/x\"}],"
        L"\"gName\":\"云垣\",\"gVersion\":\"1.0.0\",\"path\":\"C:\\\\游戏\\\\\",\"setupName\":\"setup.exe\"}"
        L"\n";
    {
        CDownLoadConfig config(drives_);
        config.SetFolder(folder);
        // SetGameName takes ANSI text, so the wide name is converted first.
        config.SetGameName(WideToAnsi(L"云垣"));
        config.SetVersion("1.0.0");
        config.SetSetupName("setup.exe");
        AddTask(config, folder + L"setup.exe", kTaskVerified);
        AddTask(config, folder + L"data.bin", kTaskCurrent, 3, 4294967295u);
        config.WriteFileInfo();
    }
    ASSERT_EQ(expected, Stored(L"fileInfo"));

    CDownLoadConfig loaded(drives_);
    loaded.LoadTaskState();
    EXPECT_EQ(folder, loaded.Folder());
    EXPECT_EQ(L"云垣  1.0.0", loaded.DisplayTitle());
    ASSERT_EQ(2u, loaded.TaskSnapshot().size());
    const TaskRecord data = loaded.TaskSnapshot().at(folder + L"data.bin");
    EXPECT_EQ(folder + L"data.bin", data.path);
    EXPECT_EQ(L"http://127.0.0.1/files/x", data.url);
    EXPECT_EQ(4294967295u, data.size);
    EXPECT_EQ(3, data.sel);
    EXPECT_EQ(kTaskCurrent, data.status);
    loaded.WriteFileInfo();
    EXPECT_EQ(expected, Stored(L"fileInfo"));
}

// Sizes and resume positions past 4 GiB keep every digit: a size cut to
// 4294967295 would fetch the file short and fail its digest for ever.
TEST_F(DownLoadConfigTest, SizesAndPositionsPast4GiBRoundTrip) {
    const std::wstring folder = storetest::ScratchFolder(L"big");
    // RegisterWorkers keeps a saved segment's index and range only when the key's .temp file
    // exists, as the tasking test below shows.
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"big.bin.temp", "x"));
    {
        CDownLoadConfig config(drives_);
        config.SetFolder(folder);
        AddTask(config, folder + L"big.bin", kTaskCurrent, 1025, 4299161600ull);
        config.WriteFileInfo();
        config.RegisterWorkers({5});
        config.SetResumeEntry(5, folder + L"big.bin", 1025, 4299000000ull, 4299161600ull);
        config.SaveTasking();
    }
    EXPECT_NE(std::wstring::npos, Stored(L"fileInfo").find(L"\"size\":\"4299161600\""));
    EXPECT_NE(std::wstring::npos,
              Stored(L"tasking").find(L"{\"begin\":\"4299000000\",\"end\":\"4299161600\",\"index\":1025,"));

    CDownLoadConfig loaded(drives_);
    loaded.LoadTaskState();
    ASSERT_EQ(1u, loaded.TaskSnapshot().count(folder + L"big.bin"));
    EXPECT_EQ(4299161600ull, loaded.TaskSnapshot().at(folder + L"big.bin").size);
    // A different id (6) in the new instance receives the segment saved under id 5, because
    // segments are handed out by position among the registered ids.
    loaded.RegisterWorkers({6});
    ResumeEntry entry;
    ASSERT_TRUE(loaded.GetResumeEntry(6, entry));
    EXPECT_EQ(1025, entry.index);
    EXPECT_EQ(4299000000ull, entry.position);
    EXPECT_EQ(4299161600ull, entry.end);
}

TEST_F(DownLoadConfigTest, DownloadingNamesTheCurrentTask) {
    // downloading marks a.bin current and replaces its stored sel of 3 with 7. Stored status 4
    // loads as kTaskAwaitingCheck, and a record without size reads as 0. SaveDownloading then
    // writes back the same text.
    RawWriteText(L"downloading", L"{\"path\":\"D:\\\\g\\\\a.bin\",\"sel\":7}\n");
    RawWriteText(L"fileInfo",
                 L"{\"file\":[{\"path\":\"D:\\\\g\\\\a.bin\",\"sel\":3,\"status\":0,\"size\":\"10\"},"
                 L"{\"path\":\"D:\\\\g\\\\b.bin\",\"sel\":2,\"status\":4,\"size\":\"20\"},"
                 L"{\"path\":\"D:\\\\g\\\\c.bin\",\"sel\":5,\"status\":0}],\"path\":\"D:\\\\g\\\\\"}\n");
    CDownLoadConfig config(drives_);
    config.LoadTaskState();
    EXPECT_EQ(L"D:\\g\\", config.Folder());
    const TaskMap tasks = config.TaskSnapshot();
    ASSERT_EQ(3u, tasks.size());
    EXPECT_EQ(kTaskCurrent, tasks.at(L"D:\\g\\a.bin").status);
    EXPECT_EQ(7, tasks.at(L"D:\\g\\a.bin").sel);
    EXPECT_EQ(kTaskAwaitingCheck, tasks.at(L"D:\\g\\b.bin").status);
    EXPECT_EQ(2, tasks.at(L"D:\\g\\b.bin").sel);
    EXPECT_EQ(5, tasks.at(L"D:\\g\\c.bin").sel);
    EXPECT_EQ(0u, tasks.at(L"D:\\g\\c.bin").size);

    config.SaveDownloading();
    EXPECT_EQ(L"{\"path\":\"D:\\\\g\\\\a.bin\",\"sel\":7}\n", Stored(L"downloading"));
}

TEST_F(DownLoadConfigTest, FileInfoWithoutAFolderLoadsNothing) {
    // Without a path member the whole document is ignored, game name included, and the default
    // folder is used.
    RawWriteText(L"fileInfo", L"{\"file\":[{\"path\":\"D:\\\\g\\\\a.bin\",\"status\":2}],\"gName\":\"x\"}");
    CDownLoadConfig config(drives_);
    config.LoadTaskState();
    EXPECT_TRUE(config.TaskSnapshot().empty());
    EXPECT_EQ("", config.GameName());
    EXPECT_EQ(L"E:\\voVedivazes_QX\\", config.Folder());
}

// A stored record is used only as a file of the current folder with a name
// the service could have given: an edited document must not point a download,
// or the deletion of a changed file, anywhere else. Dropped records leave
// their files alone.
TEST_F(DownLoadConfigTest, StoredRecordsOutsideTheFolderAreDroppedNotDeleted) {
    const std::wstring folder = storetest::ScratchFolder(L"stored");
    const std::wstring outside = storetest::ScratchFolder(L"stored-outside");
    ASSERT_TRUE(testsupport::WriteFileBytes(outside + L"b.bin", "keep"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"A.BIN", "keep"));
    const std::string f = WideToAnsi(folder), o = WideToAnsi(outside);
    // Only f + "a.bin" and f + "d.bin" are expected to load. The others name another folder, a
    // subfolder, a path climbing with ..\, a device name, a wildcard, a trailing dot, the folder
    // itself, a bare relative name, the case variant A.BIN or the .TEMP name.
    const std::string stored[] = {
        f + "a.bin",
        o + "b.bin",
        f + "sub\\c.bin",
        f + "..\\stored-outside\\b.bin",
        f + "lpt1.txt",
        f + "A.BIN",
        f + "a.bin.TEMP",
        f + "x?.bin",
        f,
        "b.bin",
        f + "d.bin",
        f + "trailing.",
    };
    Json::Value root(Json::objectValue);
    root["path"] = f;
    root["file"] = Json::Value(Json::arrayValue);
    for (const std::string& path : stored) {
        Json::Value element(Json::objectValue);
        element["path"] = path;
        element["status"] = kTaskVerified;
        element["size"] = "5";
        root["file"].append(element);
    }
    RawWriteText(L"fileInfo", AnsiToWide(WriteCompactJson(root)));
    // Naming the outside file in downloading must not bring it back as a record.
    RawWriteText(L"downloading", AnsiToWide("{\"path\":\"" + o + "b.bin\",\"sel\":3}"));

    CDownLoadConfig config(drives_);
    config.LoadTaskState();
    EXPECT_EQ(folder, config.Folder());
    const TaskMap tasks = config.TaskSnapshot();
    std::wstring keys;
    for (const auto& item : tasks) keys += item.first + L"|";
    EXPECT_EQ(2u, tasks.size()) << WideToUtf8(keys);
    EXPECT_EQ(1u, tasks.count(folder + L"a.bin"));
    EXPECT_EQ(1u, tasks.count(folder + L"d.bin"));
    config.WriteFileInfo();
    const std::wstring written = Stored(L"fileInfo");
    EXPECT_EQ(std::wstring::npos, written.find(L"outside")) << WideToUtf8(written);
    EXPECT_EQ(std::wstring::npos, written.find(L"A.BIN")) << WideToUtf8(written);
    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside + L"b.bin"));
    EXPECT_EQ("keep", testsupport::ReadFileBytes(folder + L"A.BIN"));
}

// Hand-edited or damaged documents: read what can be read, never throw.
TEST_F(DownLoadConfigTest, DamagedDocumentsLoadWithoutThrowing) {
    // The folder falls back to the default when path is absent or not a string, and gains a
    // trailing backslash when stored without one. Elements that are not objects, or whose path is
    // not a string or is empty, are skipped. Members of the wrong type read as defaults, as
    // checked below.
    const struct {
        const char* what;
        const wchar_t* fileInfo;
        const wchar_t* downloading;
        size_t records;
        const wchar_t* folder;
    } cases[] = {
        {"root is an array", L"[{\"path\":\"D:\\\\g\\\\\"}]", L"", 0, L"E:\\voVedivazes_QX\\"},
        {"root is a string", L"\"D:\\\\g\\\\\"", L"", 0, L"E:\\voVedivazes_QX\\"},
        {"not JSON", L"{\"path\":", L"", 0, L"E:\\voVedivazes_QX\\"},
        {"file is an object", L"{\"file\":{\"path\":\"D:\\\\g\\\\a\"},\"path\":\"D:\\\\g\\\\\"}", L"", 0,
         L"D:\\g\\"},
        // The record is not in the folder used (the default one): dropped.
        {"folder is a number", L"{\"file\":[{\"path\":\"D:\\\\g\\\\a\"}],\"path\":5}", L"", 0,
         L"E:\\voVedivazes_QX\\"},
        {"members of the wrong types",
         L"{\"file\":[{\"path\":\"D:\\\\g\\\\a\",\"size\":5,\"sel\":\"3\",\"status\":[],\"url\":7,\"md5\":{}}"
         L","
         L"{\"path\":9},7,null,[1],{\"path\":\"\"}],\"gName\":1,\"gVersion\":[],\"setupName\":{},"
         L"\"path\":\"D:\\\\g\\\\\"}",
         L"[\"D:\\\\g\\\\a\"]", 1, L"D:\\g\\"},
        {"folder without its backslash", L"{\"file\":[],\"path\":\"D:\\\\g\"}", L"", 0, L"D:\\g\\"},
        {"downloading of the wrong types",
         L"{\"file\":[{\"path\":\"D:\\\\g\\\\a\"}],\"path\":\"D:\\\\g\\\\\"}", L"{\"path\":1,\"sel\":\"7\"}",
         1, L"D:\\g\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears every stored value between cases, so an earlier case's downloading cannot apply
        // to a later one.
        storetest::DeleteProgramKey();
        RawWriteText(L"fileInfo", c.fileInfo);
        if (*c.downloading) RawWriteText(L"downloading", c.downloading);
        CDownLoadConfig config(drives_);
        ASSERT_NO_THROW(config.LoadTaskState());
        EXPECT_EQ(c.records, config.TaskSnapshot().size());
        EXPECT_EQ(c.folder, config.Folder());
        // Every record loaded from these documents keeps default values: size 0, sel 0, not
        // started and an empty url.
        for (const auto& item : config.TaskSnapshot()) {
            EXPECT_EQ(0u, item.second.size);
            EXPECT_EQ(0, item.second.sel);
            EXPECT_EQ(kTaskNotStarted, item.second.status);
            EXPECT_EQ(L"", item.second.url);
        }
        ASSERT_NO_THROW(config.WriteFileInfo());
    }
}

// NextTask returns the record already marked current. Without one, it takes the first not-started
// record in key order, marks it current in the map and keeps returning it until its status
// changes. It returns false when nothing is current or not started.
TEST_F(DownLoadConfigTest, NextTaskPrefersTheCurrentTaskThenTheFirstNotStarted) {
    CDownLoadConfig config(drives_);
    // Code-unit order: 'B' (0x42) sorts before 'a' (0x61).
    AddTask(config, L"D:\\g\\a.bin", kTaskNotStarted);
    AddTask(config, L"D:\\g\\B.bin", kTaskVerified);
    AddTask(config, L"D:\\g\\c.bin", kTaskCurrent, 4);
    AddTask(config, L"D:\\g\\d.bin", kTaskNotStarted);
    AddTask(config, L"D:\\g\\A.bin", kTaskAwaitingCheck);

    TaskRecord task;
    ASSERT_TRUE(config.NextTask(task));
    EXPECT_EQ(L"D:\\g\\c.bin", task.path);
    EXPECT_EQ(4, task.sel);
    EXPECT_EQ(100u, task.size);
    EXPECT_EQ("0123456789abcdef0123456789abcdef", task.md5);

    // With c.bin no longer current, a.bin, the first not-started key, is promoted; B.bin and A.bin
    // sort earlier but are not in that state.
    config.TaskFor(L"D:\\g\\c.bin").status = kTaskAwaitingCheck;
    ASSERT_TRUE(config.NextTask(task));
    EXPECT_EQ(L"D:\\g\\a.bin", task.path);
    EXPECT_EQ(kTaskCurrent, task.status);
    EXPECT_EQ(kTaskCurrent, config.TaskSnapshot().at(L"D:\\g\\a.bin").status);
    ASSERT_TRUE(config.NextTask(task));  // still the current one
    EXPECT_EQ(L"D:\\g\\a.bin", task.path);

    config.TaskFor(L"D:\\g\\a.bin").status = kTaskVerified;
    config.TaskFor(L"D:\\g\\d.bin").status = kTaskVerified;
    EXPECT_FALSE(config.NextTask(task));
}

// Without a current record the stored value is left untouched. With two current records, the one
// first in key order (b.bin) is written.
TEST_F(DownLoadConfigTest, SaveDownloadingKeepsThePreviousValueWithoutACurrentTask) {
    RawWriteText(L"downloading", L"{\"path\":\"old\",\"sel\":1}\n");
    CDownLoadConfig config(drives_);
    AddTask(config, L"D:\\g\\a.bin", kTaskVerified);
    config.SaveDownloading();
    EXPECT_EQ(L"{\"path\":\"old\",\"sel\":1}\n", Stored(L"downloading"));
    AddTask(config, L"D:\\g\\b.bin", kTaskCurrent, 9);
    AddTask(config, L"D:\\g\\c.bin", kTaskCurrent, 2);
    config.SaveDownloading();
    EXPECT_EQ(L"{\"path\":\"D:\\\\g\\\\b.bin\",\"sel\":9}\n", Stored(L"downloading"));
}

// Each call marks the record verified and rewrites fileInfo. Once every record is verified, the
// overall status becomes all-verified and the downloading and tasking values are deleted.
TEST_F(DownLoadConfigTest, MarkTaskDoneFinishesWithTheLastFile) {
    CDownLoadConfig config(drives_);
    config.SetFolder(L"D:\\g\\");
    AddTask(config, L"D:\\g\\a.bin", kTaskAwaitingCheck);
    AddTask(config, L"D:\\g\\b.bin", kTaskCurrent, 1);
    config.SaveDownloading();
    // A stored tasking value lets the test see it removed after the last file.
    RawWriteText(L"tasking", L"null\n");

    config.MarkTaskDone(L"D:\\g\\a.bin");
    EXPECT_EQ(kTaskVerified, config.TaskSnapshot().at(L"D:\\g\\a.bin").status);
    EXPECT_NE(kOverallAllVerified, config.GetOverallStatus());
    EXPECT_NE(std::wstring::npos,
              Stored(L"fileInfo").find(L"a.bin\",\"sel\":0,\"size\":\"100\",\"status\":2"));
    EXPECT_NE(L"<absent>", Stored(L"downloading"));

    config.MarkTaskDone(L"D:\\g\\b.bin");
    EXPECT_EQ(kOverallAllVerified, config.GetOverallStatus());
    EXPECT_EQ(L"<absent>", Stored(L"downloading"));
    EXPECT_EQ(L"<absent>", Stored(L"tasking"));
    std::wstring fileInfo = Stored(L"fileInfo");
    EXPECT_EQ(std::wstring::npos, fileInfo.find(L"\"status\":4"));
    EXPECT_EQ(std::wstring::npos, fileInfo.find(L"\"status\":1"));
    EXPECT_NE(std::wstring::npos, fileInfo.find(L"b.bin\",\"sel\":1,\"size\":\"100\",\"status\":2"));
}

TEST_F(DownLoadConfigTest, OverallStatusSummarisesTheRecords) {
    // Mixed states, including awaiting check with not started, give in-progress. An empty map
    // leaves the overall status at the 7 set beforehand.
    const struct {
        std::vector<int32_t> statuses;
        int32_t overall;
    } cases[] = {
        {{kTaskVerified, kTaskVerified}, kOverallAllVerified},
        {{kTaskVerified, kTaskNotStarted}, kOverallInProgress},
        {{kTaskNotStarted, kTaskAwaitingCheck}, kOverallInProgress},
        {{kTaskNotStarted, kTaskNotStarted}, kOverallNothingStarted},
        {{}, 7},  // no records: left as it was
    };
    for (const auto& c : cases) {
        CDownLoadConfig config(drives_);
        config.SetOverallStatus(7);
        for (size_t i = 0; i < c.statuses.size(); ++i)
            AddTask(config, L"D:\\g\\" + std::to_wstring(i), c.statuses[i]);
        config.UpdateOverallStatus();
        EXPECT_EQ(c.overall, config.GetOverallStatus());
    }
}

TEST_F(DownLoadConfigTest, FindInstallerBySetupNameOrFirstExe) {
    // A setupName must match a file name exactly and case-sensitively, and one that matches
    // nothing gives no fallback. An empty setupName falls back to the first name ending in
    // lower-case ".exe" in key order. On failure the output is left untouched.
    const struct {
        const char* setupName;
        std::vector<std::wstring> paths;
        const wchar_t* found;  // nullptr: none
    } cases[] = {
        {"setup.exe", {L"D:\\g\\data.bin", L"D:\\g\\setup.exe"}, L"D:\\g\\setup.exe"},
        {"", {L"D:\\g\\data.bin", L"D:\\g\\setup.exe", L"D:\\g\\tool.exe"}, L"D:\\g\\setup.exe"},
        {"", {L"D:\\g\\data.bin", L"D:\\g\\SETUP.EXE"}, nullptr},
        {"Setup.exe", {L"D:\\g\\setup.exe"}, nullptr},
        {"setup.exe", {L"D:\\g\\mysetup.exe", L"D:\\g\\other.exe"}, nullptr},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setupName);
        CDownLoadConfig config(drives_);
        config.SetSetupName(c.setupName);
        for (const std::wstring& path : c.paths) AddTask(config, path, kTaskVerified);
        std::wstring installer = L"untouched";
        EXPECT_EQ(c.found != nullptr, config.FindInstaller(installer));
        EXPECT_EQ(c.found ? c.found : L"untouched", installer);
    }
}

// Registered ids are served in ascending order, 7, 40, 41, 300 and so on, each taking the next
// saved segment. The entry with an empty path is passed over without using an id, and a key
// without a .temp file keeps only the key.
TEST_F(DownLoadConfigTest, TaskingPassesToNewThreadsByPositionAndIsUsedOnce) {
    const std::wstring folder = storetest::ScratchFolder(L"tasking");
    for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"})
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + name + L".temp", "x"));
    std::string ansiFolder = WideToAnsi(folder);
    std::wstring json = L"[";
    const struct {
        const char* name;
        int index;
        const char* begin;
        const char* end;
    } saved[] = {{"a.bin", 3, "12582912", "16777215"},
                 {"", 1, "1", "2"},  // skipped without using up a thread
                 {"missing.bin", 4, "5", "6"},
                 {"b.bin", 0, "4294967294", "4294967295"},
                 {"c.bin", 9, "10", "20"}};
    for (const auto& element : saved) {
        // An empty name gives an empty path: the entry that must be skipped.
        std::string path = *element.name ? ansiFolder + element.name : "";
        std::string escaped;
        for (char ch : path) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        if (json.size() > 1) json += L",";
        json +=
            AnsiToWide("{\"begin\":\"" + std::string(element.begin) + "\",\"end\":\"" + element.end +
                       "\",\"index\":" + std::to_string(element.index) + ",\"path\":\"" + escaped + "\"}");
    }
    json += L"]\n";
    RawWriteText(L"tasking", json);

    CDownLoadConfig config(drives_);
    // The ids are unsorted on purpose; every one of the 12 gets an entry, as the snapshot size
    // checks.
    std::vector<uint32_t> threads = {900, 40, 1200, 41, 7, 300, 301, 302, 303, 304, 305, 306};
    config.RegisterWorkers(threads);
    EXPECT_EQ(L"<absent>", Stored(L"tasking"));

    const struct {
        uint32_t thread;
        std::wstring key;
        int32_t index;
        uint32_t position, end;
    } expected[] = {
        {7, folder + L"a.bin", 3, 12582912, 16777215},
        {40, folder + L"missing.bin", -1, 0, 0},  // no ".temp": the key only
        {41, folder + L"b.bin", 0, 4294967294u, 4294967295u},
        {300, folder + L"c.bin", 9, 10, 20},
        {301, L"", -1, 0, 0},
        {1200, L"", -1, 0, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.thread);
        ResumeEntry entry;
        ASSERT_TRUE(config.GetResumeEntry(e.thread, entry));
        EXPECT_EQ(e.key, entry.key);
        EXPECT_EQ(e.index, entry.index);
        EXPECT_EQ(e.position, entry.position);
        EXPECT_EQ(e.end, entry.end);
    }
    EXPECT_EQ(12u, config.ResumeSnapshot().size());

    // The stored value was deleted on first use, so a later instance gets empty entries.
    CDownLoadConfig nextRun(drives_);
    nextRun.RegisterWorkers({1, 2});
    ResumeEntry entry;
    ASSERT_TRUE(nextRun.GetResumeEntry(1, entry));
    EXPECT_EQ(L"", entry.key);
}

TEST_F(DownLoadConfigTest, DamagedTaskingIsDeletedAndReadSafely) {
    // A non-array, unparsable or null value gives empty entries with index -1. An element with a
    // text index and wrongly typed begin and end still gives its key, with index, position and end
    // read as 0, since a.temp exists. The value is deleted in every case.
    const struct {
        const wchar_t* stored;
        int32_t index;
    } cases[] = {
        {L"{\"path\":\"C:\\\\kvtest\\\\x\",\"index\":1}", -1},
        {L"not json", -1},
        {L"null", -1},
        {L"[{\"path\":\"C:\\\\kvtest\\\\svcstore\\\\damaged\\\\a\",\"index\":\"2\",\"begin\":5,\"end\":[]}]",
         0},
    };
    const std::wstring folder = storetest::ScratchFolder(L"damaged");
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + L"a.temp", "x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.stored));
        RawWriteText(L"tasking", c.stored);
        CDownLoadConfig config(drives_);
        ASSERT_NO_THROW(config.RegisterWorkers({5, 6}));
        EXPECT_EQ(L"<absent>", Stored(L"tasking"));
        ResumeEntry entry;
        ASSERT_TRUE(config.GetResumeEntry(5, entry));
        EXPECT_EQ(c.index, entry.index);
        EXPECT_EQ(0u, entry.position);
        EXPECT_EQ(0u, entry.end);
    }
}

// Nothing is written before any worker is registered, and null is written with workers but no
// segment. Otherwise only entries with a key, a non-negative index and a position before end are
// written.
TEST_F(DownLoadConfigTest, SaveTaskingWritesOnlyInterruptedSegments) {
    CDownLoadConfig config(drives_);
    config.SaveTasking();
    EXPECT_EQ(L"<absent>", Stored(L"tasking"));

    config.RegisterWorkers({10, 11, 12, 13, 14});
    config.SaveTasking();
    EXPECT_EQ(L"null\n", Stored(L"tasking"));

    config.SetResumeEntry(14, L"D:\\游戏\\b.bin", 2, 4294967294u, 4294967295u);
    config.SetResumeEntry(10, L"D:\\g\\a.bin", 0, 100, 4194303);
    config.SetResumeEntry(11, L"D:\\g\\done.bin", 1, 4194304, 4194304);  // position = end
    config.SetResumeEntry(12, L"D:\\g\\none.bin", -1, 1, 2);             // no segment
    config.SetResumeEntry(13, L"", 3, 1, 2);                             // no task
    config.SaveTasking();
    EXPECT_EQ(
        L"[{\"begin\":\"100\",\"end\":\"4194303\",\"index\":0,\"path\":\"D:\\\\g\\\\a.bin\"},"
        L"{\"begin\":\"4294967294\",\"end\":\"4294967295\",\"index\":2,\"path\":\"D:\\\\游戏\\\\b.bin\"}]\n",
        Stored(L"tasking"));
}

// Records are re-keyed under the new folder with the same file name while the record object itself
// stays. The address taken before the move still points to it, with its path updated and sel and
// status kept.
TEST_F(DownLoadConfigTest, MoveTasksToFolderKeepsRecordsInPlace) {
    CDownLoadConfig config(drives_);
    AddTask(config, L"D:\\old\\a.bin", kTaskCurrent, 5);
    AddTask(config, L"D:\\old\\b.exe", kTaskVerified);
    const TaskRecord* a = &config.TaskFor(L"D:\\old\\a.bin");
    config.SetFolder(L"F:\\new\\");
    config.MoveTasksToFolder(L"F:\\new\\");
    ASSERT_EQ(2u, config.TaskSnapshot().size());
    EXPECT_EQ(a, &config.TaskFor(L"F:\\new\\a.bin"));  // the record found, no new one
    EXPECT_EQ(L"F:\\new\\a.bin", a->path);
    EXPECT_EQ(5, a->sel);
    EXPECT_EQ(kTaskCurrent, a->status);
    EXPECT_EQ(L"F:\\new\\b.exe", config.TaskSnapshot().at(L"F:\\new\\b.exe").path);
    EXPECT_EQ(L"F:\\new\\", config.Folder());
}

// The check thread and the tick thread walk the records while the main
// window's thread still adds records and moves them to a new folder.
TEST_F(DownLoadConfigTest, OtherThreadsMeetTheMainThreadsChangesThroughTheLock) {
    CDownLoadConfig config(drives_);
    config.SetFolder(L"D:\\a\\");
    for (int i = 0; i < 40; ++i) AddTask(config, L"D:\\a\\" + std::to_wstring(i), kTaskVerified);
    std::atomic<bool> done{false};
    std::thread other([&config, &done] {
        std::wstring installer;
        TaskRecord task;
        // Runs at least 100 passes and then until the main thread finishes, so the reads overlap
        // the main thread's inserts and moves.
        for (int i = 0; !done.load() || i < 100; ++i) {
            config.FindInstaller(installer);
            config.UpdateOverallStatus();
            config.NextTask(task);
            config.AwaitingCheckOnly();
            config.SizesBeside(L"D:\\a\\1");
            config.FindTask(L"D:\\a\\1");
            if (i % 100 == 0) config.SaveDownloading();
            if (i % 100 == 50) config.TaskSnapshot();
        }
    });
    for (int i = 0; i < 3000; ++i) {
        std::wstring folder = (i / 100) % 2 ? L"D:\\b\\" : L"D:\\a\\";
        if (i % 100 == 0) {
            config.SetFolder(folder);
            config.MoveTasksToFolder(folder);
        }
        std::wstring path = folder + L"new" + std::to_wstring(i);
        // The lock covers both the insertion by TaskFor and the write through the returned
        // reference.
        CDownLoadConfig::ScopedLock hold(config);  // the other thread reads every record's path
        config.TaskFor(path).path = path;
    }
    done = true;
    other.join();
    config.WriteFileInfo();
    Json::Value stored;
    ASSERT_TRUE(ParseJson(WideToAnsi(Stored(L"fileInfo")), stored));
    EXPECT_EQ(config.TaskSnapshot().size(), stored["file"].size());
    // 3040 is the 40 starting records plus one per iteration; no move merged or lost a record.
    EXPECT_EQ(3040u, config.TaskSnapshot().size());
}

}  // namespace
