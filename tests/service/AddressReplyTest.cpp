/*
 * Tests how a download service's address reply is verified and merged into the download
 * configuration. Covered are the token digest, the field signature and its byte ordering, the rule
 * that a reply's file name is a plain name inside the folder, and MergeAddressReply itself. The
 * fixture points a CDownLoadConfig at a scratch folder and installs a recording integrity check.
 * It builds JSON replies signed for the fixed tick and merges them as serialized text, then
 * compares the stored TaskRecords, the files left on disk, the total size and the paths queued for
 * checking. A derived fixture drains the stat queue to see what refused names report, and a last
 * test checks how PlanFailureFor treats paths near MAX_PATH.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "base/Log.h"
#include "base/ScopedHandles.h"
#include "base/TextConv.h"
#include "common/TestSupport.h"
#include "service/AddressReply.h"
#include "service/DownLoadConfig.h"
#include "service/IntegrityCheck.h"
#include "service/JsonText.h"
#include "service/StatReporter.h"
#include "service/StoreTestSupport.h"

namespace {

// Reply() signs with the literal "-5", so every merge that passes kTick must format it the same
// way; merging the same reply with tick 12345 later fails the signature.
const DWORD kTick = static_cast<DWORD>(-5);  // formats as "-5"

// The token is compared against fixed digests, and the third check shows equal input always gives
// an equal token.
TEST(AddressTokenTest, IsTheDigestOfGameTimestampAndKey) {
    EXPECT_EQ("afa5221861a2c76693d1ceda3401336c", MakeAddressToken("12345"));
    EXPECT_EQ("84b6d63ff0227137275306c209be7fff", MakeAddressToken("-5"));
    EXPECT_EQ(MakeAddressToken("-5"), MakeAddressToken("-5"));
}

TEST(ReplySignTest, SortsTheFieldsByBytesBeforeHashing) {
    // Sorted: "-5" < "300000" < "FGXXT_C1QS1WA8" < "abc" < "http..." < "setup.exe".
    const std::string expected = "2e945d670c54ad39a1c8130bf6fe1d0131a72e29";
    // Both calls pass the same six fields in different orders and expect one signature, so
    // ComputeReplySign sorts the fields before hashing and their input order never matters.
    EXPECT_EQ(expected, ComputeReplySign(
                            {"-5", kSigningKey, "setup.exe", "http://h/files/setup.exe", "abc", "300000"}));
    EXPECT_EQ(expected, ComputeReplySign(
                            {"setup.exe", "abc", "300000", "-5", "http://h/files/setup.exe", kSigningKey}));
    // An empty field list still hashes, to a 40-character digest, rather than failing.
    EXPECT_EQ(40u, ComputeReplySign({}).size());
    // The signature is over the sorted fields joined: a prefix goes first,
    // upper case before lower case, '-' before digits, bytes above 0x7F last.
    EXPECT_EQ(ComputeReplySign({"ababc"}), ComputeReplySign({"abc", "ab"}));
    // 'Z' (0x5A) is below 'a' (0x61), so {"abc", "Z"} joins as "Zabc".
    EXPECT_EQ(ComputeReplySign({"Zabc"}), ComputeReplySign({"abc", "Z"}));
    // '-' (0x2D) is below '9' (0x39), so "-1" goes first and the join is "-19".
    EXPECT_EQ(ComputeReplySign({"-19"}), ComputeReplySign({"9", "-1"}));
    // 0x80 lands after 'z' (0x7A) only when bytes compare as unsigned, so this pins the comparison
    // to unsigned bytes.
    EXPECT_EQ(ComputeReplySign({"z\x80"}), ComputeReplySign({"\x80", "z"}));
    // Sorting reorders whole fields, never characters inside one, so "abab" and "baab" keep
    // different signatures.
    EXPECT_NE(ComputeReplySign({"abab"}), ComputeReplySign({"baab"}));
    // Non-ASCII fields are signed as the UTF-8 bytes the reply holds.
    EXPECT_EQ("427bf3b8fdb649ab3e9edc12a152978699559af6", ComputeReplySign({"\xe4\xba\x91\xe5\x9e\xa3.exe"}));
}

// Device names count only as the whole base name: "CON", "con" and "NUL.txt" fail, but
// "CONSOLE.txt", "COM10" and "LPT" pass. "nul.tar.gz" fails, so the base ends at the first dot,
// and "AUX " fails, so trailing blanks are ignored.
TEST(PlainFileNameTest, OnlyNamesInsideTheFolderPass) {
    const struct {
        const wchar_t* name;
        bool plain;
    } cases[] = {
        {L"setup.exe", true},
        {L"data 1.bin", true},
        {L"云垣.exe", true},
        {L".hidden", true},
        {L"CONSOLE.txt", true},
        {L"COM10", true},
        {L"LPT", true},
        {L"a..b", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L"..\\evil.exe", false},
        {L"sub/evil.exe", false},
        {L"C:evil.exe", false},
        {L"C:\\Windows\\evil.exe", false},
        {L"\\\\server\\share\\x", false},
        {L"setup.exe:stream", false},
        {L"a\tb", false},
        {L"a\x7f", false},
        {L"CON", false},
        {L"con", false},
        {L"NUL.txt", false},
        {L"nul.tar.gz", false},
        {L"AUX ", false},
        {L"PRN .txt", false},
        {L"COM1", false},
        {L"lpt9.bin", false},
        {L"CONOUT$", false},
        {L"a?.exe", false},
        {L"*.exe", false},
        {L"a<b", false},
        {L"a|b", false},
        {L"a\"b", false},
        {L"trailing.", false},
        {L"trailing ", false},
    };
    // Each failing name is printed as UTF-8 so the case can be read in the test output.
    for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << WideToUtf8(c.name);
}

// Windows reserves the device names with the superscript digits too, in any
// case, with any extension and with blanks before the dot; look-alikes of the
// separators become real ones once a code page maps them.
TEST(PlainFileNameTest, ReservedNamesAndSeparatorLookAlikesInEveryForm) {
    // Only the superscripts one, two and three act as device digits: "COM" with superscript four
    // passes, and so does a superscript followed by more characters. The full-width letter A
    // passes, so only look-alikes of separators and wildcards are refused.
    const struct {
        const wchar_t* name;
        bool plain;
    } cases[] = {
        {L"COM\u00b9", false},
        {L"com\u00b2", false},
        {L"LPT\u00b3", false},
        {L"lpt\u00b9.txt", false},
        {L"Com\u00b2 .bin", false},
        {L"LpT\u00b3.tar.gz", false},
        {L"COM\u00b9 ", false},
        {L"lpt\u00b2.", false},
        {L"COM\u2074", true},
        {L"COM\u00b9x", true},
        {L"LPT\u00b9\u00b2", true},
        {L"xCOM\u00b9", true},
        {L"..\uff3c..\uff3cevil.exe", false},
        {L"a\uff0fb", false},
        {L"C\uff1aevil", false},
        {L"a\u00a5b", false},
        {L"a\u20a9b", false},
        {L"a\u2215b", false},
        {L"a\ufe68b", false},
        {L"a\uff1f", false},
        {L"\uff0a.exe", false},
        {L"\uff21.bin", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainFileName(c.name)) << WideToUtf8(c.name);
}

// Records the paths handed to the integrity check.
class RecordingCheck : public IIntegrityCheck {
public:
    // Enqueue only records the path, so any status seen after a merge comes from the merge code
    // alone.
    void Enqueue(const std::wstring& finalPath) override { paths.push_back(finalPath); }
    std::vector<std::wstring> paths;
};

// Every field is a string because the reply carries each value as a JSON string; a numeric
// fileSize is refused in RepliesOfTheWrongShapeAreRefused.
struct Entry {
    std::string fileName, address, md5, fileSize, updatetime;
};

class AddressReplyTest : public storetest::ProgramKeyTest {
protected:
    // The base SetUp runs first, then the config gets the scratch folder before any record is made
    // under it.
    void SetUp() override {
        ProgramKeyTest::SetUp();
        folder_ = storetest::ScratchFolder(L"reply");
        config_.SetFolder(folder_);
        // The check is installed as a raw pointer to the fixture member, so TearDown clears it
        // before check_ is destroyed.
        SetIntegrityCheck(&check_);
    }
    void TearDown() override {
        SetIntegrityCheck(nullptr);
        ProgramKeyTest::TearDown();
    }

    static Json::Value EntryJson(const Entry& e) {
        Json::Value entry(Json::objectValue);
        entry["fileName"] = e.fileName;
        entry["address"] = e.address;
        entry["md5"] = e.md5;
        entry["fileSize"] = e.fileSize;
        entry["updatetime"] = e.updatetime;
        return entry;
    }

    // A reply signed for kTick, as the service sends it.
    static Json::Value Reply(const std::vector<Entry>& entries) {
        Json::Value root(Json::objectValue);
        root["status"] = "1";
        root["data"] = Json::Value(Json::arrayValue);
        for (const Entry& e : entries) root["data"].append(EntryJson(e));
        // The signature covers the tick, the key and the first entry's name, address, md5 and
        // size, which MergeAddressReply accepts; later entries and the game fields are outside it.
        if (!entries.empty()) {
            const Entry& first = entries.front();
            root["sign"] = ComputeReplySign(
                {"-5", kSigningKey, first.fileName, first.address, first.md5, first.fileSize});
        } else {
            // An empty sign is accepted with empty data, as EmptyDataUpdatesOnlyTheGameFields
            // shows, while an empty sign on a reply with entries is a mismatch.
            root["sign"] = "";
        }
        root["gameName"] = "\xe4\xba\x91\xe5\x9e\xa3";  // 云垣 in UTF-8
        root["version"] = "2.0";
        return root;
    }

    ReplyOutcome Merge(const Json::Value& reply, MergeScope scope = MergeScope::kWhole) {
        Json::FastWriter writer;
        // The reply is serialized first so the merge parses text, as it would a response body.
        return MergeAddressReply(config_, writer.write(reply), kTick, scope);
    }

    // The stored values differ from any reply value (zero md5, old address, size 77), so each test
    // can tell what the merge kept from what it replaced.
    void AddRecord(const std::wstring& name, int32_t status, int32_t sel, const std::string& updatetime) {
        TaskRecord& record = config_.TaskFor(folder_ + name);
        record.path = folder_ + name;
        record.url = L"http://old/" + name;
        record.md5 = "00000000000000000000000000000000";
        record.updatetime = updatetime;
        record.size = 77;
        record.status = status;
        record.sel = sel;
    }

    void WriteFile(const std::wstring& name) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder_ + name, "data"));
    }
    bool Exists(const std::wstring& name) { return storetest::FileExists(folder_ + name); }
    // at() throws when the path has no record, so a record the merge failed to make ends the test
    // with an exception instead of comparing a default record.
    TaskRecord Record(const std::wstring& name) { return config_.TaskSnapshot().at(folder_ + name); }

    // drives_ is declared before config_, so it is constructed before the config that takes it.
    storetest::StubDriveSource drives_{{}, L""};
    CDownLoadConfig config_{drives_};
    RecordingCheck check_;
    std::wstring folder_;
};

TEST_F(AddressReplyTest, NewFilesBecomeRecordsNotStarted) {
    Json::Value reply =
        Reply({{"setup.exe", "http://h/files/setup.exe", "ABCDEF0123456789abcdef0123456789", "300000", "100"},
               {"\xe6\x95\xb0\xe6\x8d\xae.bin", "http://h/files/d", "aa", "99999999999", "5"}});
    // setupName is not among the signed fields, so adding it after Reply() keeps the signature
    // valid.
    reply["setupName"] = "setup.exe";
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(reply));
    // The title joins gameName and version with two blanks.
    EXPECT_EQ(L"云垣  2.0", config_.DisplayTitle());
    EXPECT_EQ("setup.exe", config_.SetupName());
    ASSERT_EQ(2u, config_.TaskSnapshot().size());
    const TaskRecord& setup = Record(L"setup.exe");
    EXPECT_EQ(folder_ + L"setup.exe", setup.path);
    EXPECT_EQ(L"http://h/files/setup.exe", setup.url);
    // The stored md5 is lower-cased from the reply's mixed-case value.
    EXPECT_EQ("abcdef0123456789abcdef0123456789", setup.md5);
    EXPECT_EQ("100", setup.updatetime);
    EXPECT_EQ(300000u, setup.size);
    EXPECT_EQ(kTaskNotStarted, setup.status);
    // Sizes past 4 GiB keep every digit (they were cut to 4294967295, so
    // such a file was fetched short and failed its digest for ever).
    EXPECT_EQ(99999999999ull, Record(L"数据.bin").size);
    // The total is the sum of the reply sizes: 300000 + 99999999999 = 100000299999.
    EXPECT_EQ(300000ull + 99999999999ull, config_.TotalSize());
    // Neither new record has a file on disk, so nothing is queued for checking.
    EXPECT_TRUE(check_.paths.empty());
}

TEST_F(AddressReplyTest, UpdateStampDecidesBetweenKeepingAndRestarting) {
    AddRecord(L"same.bin", kTaskCurrent, 6, "100");
    AddRecord(L"changed.bin", kTaskCurrent, 6, "100");
    WriteFile(L"same.bin.temp");
    WriteFile(L"changed.bin.temp");
    WriteFile(L"changed.bin");
    WriteFile(L"other.bin");
    ASSERT_EQ(ReplyOutcome::kMerged,
              Merge(Reply({{"same.bin", "http://new/same", "ffff", "500", "100"},
                           {"changed.bin", "http://new/changed", "EEEE", "600", "101"}})));

    // same.bin's stamp "100" matches, so only its address changes: the stored md5, size 77, sel 6,
    // status and temp file all survive.
    const TaskRecord& same = Record(L"same.bin");
    EXPECT_EQ(L"http://new/same", same.url) << "the same file's new address (the old one expired)";
    EXPECT_EQ("00000000000000000000000000000000", same.md5);
    EXPECT_EQ(77u, same.size);
    EXPECT_EQ(6, same.sel);
    EXPECT_EQ(kTaskCurrent, same.status);
    EXPECT_TRUE(Exists(L"same.bin.temp"));

    // changed.bin's stamp moves from "100" to "101", so the record is restarted from the reply and
    // both its final and temp files are deleted.
    const TaskRecord& changed = Record(L"changed.bin");
    EXPECT_EQ(L"http://new/changed", changed.url);
    EXPECT_EQ("eeee", changed.md5);
    EXPECT_EQ("101", changed.updatetime);
    EXPECT_EQ(600u, changed.size);
    EXPECT_EQ(0, changed.sel);
    EXPECT_EQ(kTaskNotStarted, changed.status);
    EXPECT_FALSE(Exists(L"changed.bin"));
    EXPECT_FALSE(Exists(L"changed.bin.temp"));
    // other.bin has no record, so the merge leaves it alone.
    EXPECT_TRUE(Exists(L"other.bin"));
    // 677 is same.bin's kept size 77 plus changed.bin's new 600; the reply's 500 for same.bin is
    // not used.
    EXPECT_EQ(677u, config_.TotalSize());
    EXPECT_TRUE(check_.paths.empty());
}

// Asked again while the download runs (its addresses expired), the reply
// changes only the addresses of stored files with the same "updatetime":
// their progress, their files and every other record stay as the engine has
// them.
TEST_F(AddressReplyTest, AddressesRenewedDuringTheDownloadChangeNothingElse) {
    struct Case {
        const wchar_t* name;
        const char* updatetime;  // in the reply; every stored record has "100"
        const wchar_t* url;      // stored afterwards
    };
    const Case cases[] = {
        {L"renewed.bin", "100", L"http://new/renewed"},
        {L"restamped.bin", "101", L"http://old/restamped.bin"},  // another file: left for the next start
    };
    for (const Case& c : cases) {
        AddRecord(c.name, kTaskCurrent, 6, "100");
        WriteFile(std::wstring(c.name) + L".temp");
    }
    // 154 is 2 × 77; the check below shows this scope does not recompute the total.
    config_.SetTotalSize(154);
    ASSERT_EQ(ReplyOutcome::kMerged,
              Merge(Reply({{"renewed.bin", "http://new/renewed", "ffff", "500", "100"},
                           {"restamped.bin", "http://new/restamped", "eeee", "600", "101"},
                           {"unknown.bin", "http://new/unknown", "dddd", "700", "1"}}),
                    MergeScope::kAddressesOnly));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.updatetime));
        const TaskRecord record = Record(c.name);
        EXPECT_EQ(c.url, record.url);
        EXPECT_EQ("100", record.updatetime);
        EXPECT_EQ(6, record.sel);
        EXPECT_EQ(kTaskCurrent, record.status);
        EXPECT_EQ(77u, record.size);
        EXPECT_TRUE(Exists(std::wstring(c.name) + L".temp"));
    }
    // unknown.bin is not stored, and this scope adds no records.
    EXPECT_EQ(2u, config_.TaskSnapshot().size()) << "a file not stored got a record";
    EXPECT_EQ(154u, config_.TotalSize());
    EXPECT_TRUE(check_.paths.empty());
}

// The stored stamp "1" equals the reply's, so these outcomes come from the files on disk alone.
// For example, a current task whose final file exists becomes awaiting check with sel 0 and is
// queued, while one with neither file restarts as not started.
TEST_F(AddressReplyTest, StoredStatusIsReconciledWithTheDisk) {
    const struct {
        const wchar_t* name;
        int32_t status;
        bool finalFile, tempFile;
        int32_t statusAfter, selAfter;
        bool queued;
    } cases[] = {
        {L"done-present.bin", kTaskVerified, true, false, kTaskVerified, 3, false},
        {L"done-missing.bin", kTaskVerified, false, false, kTaskNotStarted, 0, false},
        {L"current-partial.bin", kTaskCurrent, false, true, kTaskCurrent, 3, false},
        {L"current-lost.bin", kTaskCurrent, false, false, kTaskNotStarted, 0, false},
        {L"current-complete.bin", kTaskCurrent, true, false, kTaskAwaitingCheck, 0, true},
        {L"checking.bin", kTaskAwaitingCheck, true, false, kTaskAwaitingCheck, 0, true},
        {L"checking-lost.bin", kTaskAwaitingCheck, false, false, kTaskNotStarted, 0, false},
        {L"new-present.bin", kTaskNotStarted, true, false, kTaskAwaitingCheck, 3, true},
        {L"new-absent.bin", kTaskNotStarted, false, true, kTaskNotStarted, 3, false},
    };
    std::vector<Entry> entries;
    for (const auto& c : cases) {
        AddRecord(c.name, c.status, 3, "1");
        if (c.finalFile) WriteFile(c.name);
        if (c.tempFile) WriteFile(std::wstring(c.name) + L".temp");
        entries.push_back({WideToUtf8(c.name), "http://h/x", "aa", "1", "1"});
    }
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply(entries)));
    std::vector<std::wstring> queued;
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        EXPECT_EQ(c.statusAfter, Record(c.name).status);
        EXPECT_EQ(c.selAfter, Record(c.name).sel);
        // Reconciliation neither deletes nor creates a final file in any case.
        EXPECT_EQ(c.finalFile, Exists(c.name));
        if (c.queued) queued.push_back(folder_ + c.name);
    }
    // The expected paths follow the table order, which is also the order of the reply's entries.
    EXPECT_EQ(queued, check_.paths);
}

TEST_F(AddressReplyTest, RecordsTheReplyNoLongerListsAreKept) {
    AddRecord(L"gone.bin", kTaskVerified, 2, "1");
    WriteFile(L"gone.bin");
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply({{"a.bin", "http://h/a", "aa", "1", "1"}})));
    EXPECT_EQ(kTaskVerified, Record(L"gone.bin").status);
    // gone.bin is kept though the reply no longer lists it, yet the total of 1 counts only a.bin.
    EXPECT_EQ(2u, config_.TaskSnapshot().size());
    EXPECT_EQ(1u, config_.TotalSize());
}

TEST_F(AddressReplyTest, EmptyDataUpdatesOnlyTheGameFields) {
    config_.SetSetupName("keep.exe");
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply({})));
    EXPECT_EQ(L"云垣  2.0", config_.DisplayTitle());
    // The reply has no setupName, so the stored one stays.
    EXPECT_EQ("keep.exe", config_.SetupName());
    EXPECT_TRUE(config_.TaskSnapshot().empty());

    Json::Value noData = Reply({});
    // Without data and gameName, the version alone changes: "x" becomes "2.0" again, and the game
    // name from the first merge keeps the title.
    noData.removeMember("data");
    noData.removeMember("gameName");
    config_.SetVersion("x");
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(noData));
    EXPECT_EQ(L"云垣  2.0", config_.DisplayTitle());
}

TEST_F(AddressReplyTest, SignatureMismatchStoresNothing) {
    AddRecord(L"a.bin", kTaskCurrent, 4, "1");
    WriteFile(L"a.bin.temp");
    Json::Value good = Reply({{"a.bin", "http://h/a", "aa", "10", "2"}});
    std::string sign = good["sign"].asString();
    std::string upper = sign;
    // Upper-casing the hex digest must fail, so signatures compare case-sensitively.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::vector<Json::Value> signs = {Json::Value(upper), Json::Value(sign.substr(1)), Json::Value(""),
                                            Json::Value()};
    for (const Json::Value& wrong : signs) {
        Json::Value reply = good;
        reply["sign"] = wrong;
        EXPECT_EQ(ReplyOutcome::kSignMismatch, Merge(reply));
    }
    // The reply is signed for "-5" but merged below with tick 12345.
    Json::Value otherTick = good;  // signed for another request
    EXPECT_EQ(ReplyOutcome::kSignMismatch,
              MergeAddressReply(config_, Json::FastWriter().write(otherTick), 12345));
    // After every mismatch no game field, record, sel, stamp or temp file has changed, and the
    // total was never recomputed.
    EXPECT_EQ("", config_.GameName());
    EXPECT_EQ(1u, config_.TaskSnapshot().size());
    EXPECT_EQ(4, Record(L"a.bin").sel);
    EXPECT_EQ("1", Record(L"a.bin").updatetime);
    EXPECT_TRUE(Exists(L"a.bin.temp"));
    EXPECT_EQ(0u, config_.TotalSize());
}

// Replies that are not what the service promises are refused whole.
TEST_F(AddressReplyTest, RepliesOfTheWrongShapeAreRefused) {
    const Json::Value good =
        Reply({{"a.bin", "http://h/a", "aa", "10", "2"}, {"b.bin", "http://h/b", "bb", "1", "1"}});
    auto with = [&](const char* member, const Json::Value& value) {
        Json::Value reply = good;
        reply[member] = value;
        return reply;
    };
    auto withEntry = [&](int index, const char* member, const Json::Value& value) {
        Json::Value reply = good;
        // A null fileSize removes the member; any other null value sets it to JSON null.
        if (value.isNull() && std::string(member) == "fileSize")
            reply["data"][index].removeMember(member);
        else
            reply["data"][index][member] = value;
        return reply;
    };
    Json::Value arrayRoot(Json::arrayValue);
    arrayRoot.append(good);
    Json::Value dataObject = good;
    // "data" becomes the first entry's object instead of an array.
    dataObject["data"] = good["data"][0];
    Json::Value scalarEntry = good;
    // The second entry becomes the number 5.
    scalarEntry["data"][1] = 5;
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"not JSON", "<html>busy</html>"},
        {"empty body", ""},
        {"root is an array", Json::FastWriter().write(arrayRoot)},
        {"status 0", Json::FastWriter().write(with("status", "0"))},
        {"status missing", Json::FastWriter().write(with("status", Json::Value()))},
        {"status as number", Json::FastWriter().write(with("status", 1))},
        {"sign as number", Json::FastWriter().write(with("sign", 5))},
        {"gameName as number", Json::FastWriter().write(with("gameName", 5))},
        {"version as array", Json::FastWriter().write(with("version", Json::Value(Json::arrayValue)))},
        {"setupName as object", Json::FastWriter().write(with("setupName", Json::Value(Json::objectValue)))},
        {"data as object", Json::FastWriter().write(dataObject)},
        {"entry not an object", Json::FastWriter().write(scalarEntry)},
        {"fileSize missing", Json::FastWriter().write(withEntry(1, "fileSize", Json::Value()))},
        {"fileSize as number", Json::FastWriter().write(withEntry(1, "fileSize", 10))},
        {"fileName as number", Json::FastWriter().write(withEntry(1, "fileName", 10))},
        {"address as bool", Json::FastWriter().write(withEntry(0, "address", true))},
        {"updatetime as number", Json::FastWriter().write(withEntry(1, "updatetime", 3))},
        {"md5 as array", Json::FastWriter().write(withEntry(0, "md5", Json::Value(Json::arrayValue)))},
        {"nested too deep", "{\"status\":\"1\",\"x\":" + std::string(5000, '[') + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyOutcome outcome = ReplyOutcome::kMerged;
        // Malformed text, wrong types and deep nesting must each return kRefused without throwing.
        ASSERT_NO_THROW(outcome = MergeAddressReply(config_, c.body, kTick));
        EXPECT_EQ(ReplyOutcome::kRefused, outcome);
    }
    EXPECT_TRUE(config_.TaskSnapshot().empty());
    EXPECT_EQ("", config_.GameName());
    // The unchanged reply merges, so each refusal above came from its one change.
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(good));  // the unchanged reply is fine
    EXPECT_EQ(2u, config_.TaskSnapshot().size());
}

TEST_F(AddressReplyTest, UnsafeFileNamesAreSkippedWithoutTouchingTheDisk) {
    const std::wstring parent = storetest::ScratchFolder(L"reply-parent");
    ASSERT_TRUE(testsupport::WriteFileBytes(parent + L"victim.txt", "keep"));
    // The relative path climbs out of the reply folder into the sibling scratch folder.
    const std::string victim = "..\\reply-parent\\victim.txt";
    const std::string unsafe[] = {victim,
                                  "../reply-parent/victim.txt",
                                  "C:\\kvtest\\svcstore\\reply-parent\\victim.txt",
                                  "victim.txt:ads",
                                  "NUL",
                                  "con.txt",
                                  "..",
                                  "a\x01"
                                  "b",
                                  ""};
    std::vector<Entry> entries = {{"good.bin", "http://h/g", "aa", "1", "9"}};
    // Unsafe entries claim size 1000, so a total of 3 proves none of them was counted.
    for (const std::string& name : unsafe) entries.push_back({name, "http://h/u", "aa", "1000", "9"});
    entries.push_back({"good2.bin", "http://h/g2", "aa", "2", "9"});
    const std::wstring logPath = LogFilePath();
    // Only the log text written after this point is searched.
    const size_t logBefore = testsupport::ReadFileBytes(logPath).size();

    ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply(entries)));
    EXPECT_EQ("keep", testsupport::ReadFileBytes(parent + L"victim.txt"));
    ASSERT_EQ(2u, config_.TaskSnapshot().size());
    EXPECT_EQ(1u, config_.TaskSnapshot().count(folder_ + L"good.bin"));
    EXPECT_EQ(1u, config_.TaskSnapshot().count(folder_ + L"good2.bin"));
    EXPECT_EQ(3u, config_.TotalSize());
    std::string log = testsupport::ReadFileBytes(logPath).substr(logBefore);
    size_t lines = 0;
    for (size_t at = log.find("not a plain file name"); at != std::string::npos;
         at = log.find("not a plain file name", at + 1))
        ++lines;
    // Each unsafe name is logged exactly once.
    EXPECT_EQ(std::size(unsafe), lines);

    // Even as the signed first entry.
    entries.erase(entries.begin());
    ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply(entries)));
    EXPECT_EQ("keep", testsupport::ReadFileBytes(parent + L"victim.txt"));
}

// The reply's names as the code page and the other entries meet them; run
// under code pages 936 and 1252.
class ReplyNameTest : public AddressReplyTest {
protected:
    void SetUp() override {
        AddressReplyTest::SetUp();
        // Events queued by earlier tests would otherwise be counted as reports from this one.
        ClearStatQueue();
    }
    void TearDown() override {
        ClearStatQueue();
        AddressReplyTest::TearDown();
    }

    // The "tool_exception" events queued since the last call, as level and
    // message.
    static std::vector<std::pair<int, std::wstring>> TakeReports() {
        std::vector<std::pair<int, std::wstring>> reports;
        // The loop ends when TakeFront returns an empty pointer.
        while (std::unique_ptr<StatEvent> event = CStatQueue::Instance().TakeFront())
            reports.push_back({event->level, event->msg});
        return reports;
    }

    void ExpectRefused(const std::vector<std::string>& names, const std::vector<std::wstring>& kept) {
        std::vector<Entry> entries;
        for (const std::string& name : names) entries.push_back({name, "http://h/f", "aa", "10", "9"});
        ASSERT_EQ(ReplyOutcome::kMerged, Merge(Reply(entries)));
        const TaskMap tasks = config_.TaskSnapshot();
        std::wstring keys;
        // The stored names are collected only for the failure message.
        for (const auto& item : tasks) keys += item.first.substr(folder_.size()) + L"|";
        EXPECT_EQ(kept.size(), tasks.size()) << WideToUtf8(keys);
        for (const std::wstring& name : kept) EXPECT_EQ(1u, tasks.count(folder_ + name)) << WideToUtf8(name);
        // Every entry claims size 10, so the total is 10 for each kept name.
        EXPECT_EQ(10u * kept.size(), config_.TotalSize());
        // Every refused entry is reported once at level 2, by its name.
        const auto reports = TakeReports();
        ASSERT_EQ(names.size() - kept.size(), reports.size());
        for (const auto& report : reports) EXPECT_EQ(2, report.first) << WideToUtf8(report.second);
        size_t named = 0;
        for (const std::string& name : names) {
            const std::wstring wide = Utf8ToWide(name);
            // A refused name must appear quoted in the reports; since named has to equal the
            // report count, no report quotes a name twice or quotes a kept one.
            if (tasks.count(folder_ + wide)) continue;
            for (const auto& report : reports)
                if (report.second.find(L"\"" + wide + L"\"") != std::wstring::npos) ++named;
        }
        EXPECT_EQ(reports.size(), named);
    }
};

// A name is stored in the ANSI code page: one that does not come back as it
// was checked would be downloaded (or deleted) under another name, outside
// the folder for a look-alike separator, or never found again for '?'.
TEST_F(ReplyNameTest, NamesTheCodePageCannotHoldAreRefusedAndReported) {
    const UINT codePage = GetACP();
    // The cases are chosen for these two code pages, so any other page skips the test.
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    const std::wstring parent = storetest::ScratchFolder(L"reply-parent");
    ASSERT_TRUE(testsupport::WriteFileBytes(parent + L"evil.exe", "keep"));
    ExpectRefused({"good.bin",
                   "..\xef\xbc\xbc..\xef\xbc\xbcreply-parent\xef\xbc\xbc"
                   "evil.exe",              // full-width backslashes
                   "\xc3\xa5\xc4\x81.bin",  // å ā: å not in GBK, ā not in 1252
                   "\xf0\x9f\x8e\xae.bin",  // 🎮: in neither
                   "x\xc2\xa5y.bin",        // ¥: the backslash's byte under 932
                   "good2.bin"},
                  {L"good.bin", L"good2.bin"});
    EXPECT_EQ("keep", testsupport::ReadFileBytes(parent + L"evil.exe"));
    // The stored document names only what was checked.
    config_.WriteFileInfo();
    std::wstring stored;
    ASSERT_TRUE(storetest::RawRead(L"fileInfo", stored));
    EXPECT_EQ(std::wstring::npos, stored.find(L"evil")) << WideToUtf8(stored);
    EXPECT_EQ(std::wstring::npos, stored.find(L"?.bin")) << WideToUtf8(stored);
}

// One file on disk has one record: the first entry that names it is kept,
// whatever the case, and so is the first of a name and its ".temp" file.
TEST_F(ReplyNameTest, EntriesNamingTheSameFileAreRefusedAfterTheFirst) {
    // "data.BIN" and "DATA.BIN" collide with "Data.bin" ignoring case, and "data.bin.TEMP"
    // collides with its temp file. "X" is the final name whose temp file "x.Temp" already holds,
    // and "x.temp.TEMP" is x.Temp's own temp file. "data.bin.temp.temp" is kept because
    // "data.bin.temp" was refused.
    ExpectRefused(
        {"Data.bin", "data.BIN", "DATA.BIN", "data.bin.TEMP", "x.Temp", "X", "x.temp.TEMP", "other.bin",
         "data.bi", "data.bin.temp.temp", "temp", ".temp"},
        {L"Data.bin", L"x.Temp", L"other.bin", L"data.bi", L"data.bin.temp.temp", L"temp", L".temp"});
}

}  // namespace

namespace {

// Output files are opened by plain paths: the ".temp" path must be shorter
// than MAX_PATH. A path at the limit gets its own message, not "disk full";
// one just below it is still made on disk.
TEST(PlanFailureTest, APathTooLongForTheSystemIsNotADiskFull) {
    const std::wstring folder = storetest::ScratchFolder(L"long");
    // fits is 260 - 1 - 5 = 254, so a 254-character final path plus ".temp" makes 259 characters
    // and still leaves room for the terminator.
    const size_t fits = MAX_PATH - 1 - wcslen(L".temp");  // the longest final path that can be made
    const struct {
        size_t length;
        PlanFailure failure;
    } cases[] = {
        {folder.size() + 5, PlanFailure::kNoSpace},
        {fits - 1, PlanFailure::kNoSpace},
        {fits, PlanFailure::kNoSpace},
        {fits + 1, PlanFailure::kPathTooLong},
        {fits + 20, PlanFailure::kPathTooLong},
    };
    for (const auto& c : cases) {
        // Each path is the scratch folder padded with 'a' up to the exact length under test.
        const std::wstring path = folder + std::wstring(c.length - folder.size(), L'a');
        // Short paths, the first case included, report kNoSpace; only paths longer than fits
        // report kPathTooLong.
        EXPECT_EQ(c.failure, PlanFailureFor(path)) << "length " << c.length;
        // Only paths classed as kNoSpace are then created, to prove the system accepts their
        // ".temp" file.
        if (c.failure != PlanFailure::kNoSpace) continue;
        CHandle file(
            CreateFileW((path + L".temp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(file.valid()) << "length " << c.length << ", error " << GetLastError();
    }
}

}  // namespace
