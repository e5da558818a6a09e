// The engine on the Internet a player's machine is on: files over HTTPS with
// the certificate checked by the system, through the proxy Windows is set
// for, and from file servers that redirect to another host.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/AppMessages.h"
#include "base/ScopedHandles.h"
#include "base/TextConv.h"
#include "common/GameServiceJson.h"
#include "common/TestSupport.h"
#include "download/EngineTestSupport.h"
#include "download/SegmentPlanning.h"
#include "download/SegmentTable.h"
#include "download/ThreadPool.h"
#include "download/TickScheduler.h"
#include "download/WebRequest.h"
#include "service/DownLoadConfig.h"
#include "service/StatReporter.h"

using namespace enginetest;

namespace {

constexpr DWORD kLongWait = 120000;
// A host name that resolves nowhere: only the proxy reaches the file host.
const wchar_t kProxiedHost[] = L"files.kvtest.invalid";
const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// An HTTPS listener of the local game service whose certificate for
// "localhost" (and the proxied host name) is signed by the named authority.
struct TlsListener {
    INTERNET_PORT port = 0;
    std::vector<BYTE> authority;  // the authority's certificate, DER
};

TlsListener StartTlsListener(const std::string& authority) {
    TlsListener listener;
    const gameservice::Reply reply = gameservice::Send(
        L"POST", L"/_control/tls",
        "{\"authority\": \"" + authority + "\", \"hosts\": [\"localhost\", \"files.kvtest.invalid\"]}");
    Json::Value root;
    if (!reply.ok() || !Json::Reader().parse(reply.body, root)) return listener;
    listener.port = INTERNET_PORT(root["port"].asUInt());
    const std::string hex = root["ca"].asString();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        listener.authority.push_back(BYTE(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return listener;
}

// Trusted in this session's prefix only, as an administrator would add it.
bool TrustInThisPrefix(const std::vector<BYTE>& certificate) {
    using AddToSystemStore = BOOL(WINAPI*)(LPCWSTR, const BYTE*, DWORD);
    HMODULE crypt32 = LoadLibraryExW(L"crypt32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto add = crypt32 ? reinterpret_cast<AddToSystemStore>(
                             GetProcAddress(crypt32, "CertAddEncodedCertificateToSystemStoreW"))
                       : nullptr;
    return add && add(L"Root", certificate.data(), DWORD(certificate.size()));
}

// The proxy set in Windows for the current user, put back as it was.
class ScopedSystemProxy {
public:
    explicit ScopedSystemProxy(const std::wstring& server) {
        RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        DWORD size = sizeof(enable_);
        hadEnable_ = RegQueryValueExW(key_, L"ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&enable_),
                                      &size) == ERROR_SUCCESS;
        wchar_t old[512] = {};
        size = sizeof(old) - sizeof(wchar_t);
        hadServer_ = RegQueryValueExW(key_, L"ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                      &size) == ERROR_SUCCESS;
        server_ = old;
        const DWORD on = 1;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
        RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                       DWORD((server.size() + 1) * sizeof(wchar_t)));
    }
    ~ScopedSystemProxy() {
        if (hadEnable_) {
            RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable_),
                           sizeof(enable_));
        } else {
            RegDeleteValueW(key_, L"ProxyEnable");
        }
        if (hadServer_) {
            RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server_.c_str()),
                           DWORD((server_.size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, L"ProxyServer");
        }
        RegCloseKey(key_);
    }
    ScopedSystemProxy(const ScopedSystemProxy&) = delete;
    ScopedSystemProxy& operator=(const ScopedSystemProxy&) = delete;

private:
    HKEY key_ = nullptr;
    DWORD enable_ = 0;
    bool hadEnable_ = false;
    bool hadServer_ = false;
    std::wstring server_;
};

// "127.0.0.1:PORT" -> PORT
std::wstring ServicePort() {
    const std::wstring host = gameservice::Host();
    return host.substr(host.find(L':') + 1);
}

class EngineInternet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameservice::Reset()) << "the local game service does not answer";
        StartUnlimitedWithTheLimiter();
        ClearStatQueue();
    }
    void TearDown() override {
        // Segments a failed case left queued would be fetched before the next test's.
        CThreadPool::Instance().ResetForTest();
        gameservice::Reset();
        CTickScheduler::Instance().RemoveJob(kJobReachability);
        ClearStatQueue();
    }

    // A catalogue file as the current task, fetched from `address` + its name.
    TaskRecord& Prepare(const std::wstring& name, const std::wstring& address, uint32_t size, uint32_t seed) {
        bytes = RandomBytes(size, seed);
        fileName = name;
        path = TestFolder(L"internet") + name;
        PutCatalogFile(name, bytes);
        SetUpTask(path, address + L"/files/" + name, Md5Of(bytes), size);
        CSegmentTable::Instance().SetCurrentTask(path);
        CSegmentTable::Instance().SetTotal(size);
        return CDownLoadConfig::Instance().TaskFor(path);
    }

    // Runs the pool until the task's digest check reports; its wParam.
    int RunToVerify() {
        CThreadPool::Instance().Start();
        MSG msg = {};
        if (!recorder.WaitFor(WM_TASK_BLOCKS_DONE, kLongWait, &msg)) return -1;
        if (!recorder.WaitFor(WM_VERIFY_DONE, kLongWait, &msg)) return -1;
        return static_cast<int>(msg.wParam);
    }

    // The "tool_exception" events queued so far (taken off the queue).
    // The reports still queued and those already sent: the network thread
    // sends the queue whenever it wakes (for the reachability check, say).
    static std::vector<StatEvent> QueuedExceptions() {
        std::vector<StatEvent> events;
        while (std::unique_ptr<StatEvent> event = CStatQueue::Instance().TakeFront()) {
            if (event->action == kToolExceptionAction) events.push_back(*event);
        }
        Json::Value sent;
        const gameservice::Reply reply = gameservice::Get(L"/_control/stats");
        if (!reply.ok() || !Json::Reader().parse(reply.body, sent)) return events;
        for (const Json::Value& received : sent) {
            std::map<std::string, std::string> fields;  // the form's [name, value] pairs
            for (const Json::Value& pair : received["fields"]) fields[pair[0].asString()] = pair[1].asString();
            if (Utf8ToWide(fields["action"]) != kToolExceptionAction) continue;
            StatEvent event;
            event.action = kToolExceptionAction;
            event.level = std::atoi(fields["level"].c_str());
            event.msg = Utf8ToWide(fields["msg"]);
            events.push_back(event);
        }
        return events;
    }

    MessageRecorder recorder;
    std::string bytes;
    std::wstring fileName;
    std::wstring path;
};

// Both kinds of the proxy's work: an absolute address for http, a tunnel
// (CONNECT) for https. Without the system's proxy the host resolves nowhere.
TEST_F(EngineInternet, FilesComeThroughTheProxySetInWindows) {
    const TlsListener tls = StartTlsListener("trusted");
    ASSERT_NE(tls.port, 0) << "the local game service serves no HTTPS";
    ASSERT_TRUE(TrustInThisPrefix(tls.authority));
    const ScopedSystemProxy proxy(L"127.0.0.1:" + ServicePort());
    struct Case {
        const wchar_t* name;
        std::wstring address;
        const char* wireRequest;  // the first request's method, as the proxy saw it
    };
    const Case cases[] = {
        {L"proxied-http.bin", std::wstring(L"http://") + kProxiedHost + L":" + ServicePort(), "GET"},
        {L"proxied-https.bin", std::wstring(L"https://") + kProxiedHost + L":" + std::to_wstring(tls.port),
         "CONNECT"},
    };
    uint32_t seed = 51;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        gameservice::Reset();
        TaskRecord& task = Prepare(c.name, c.address, 5000000, seed++);
        ASSERT_TRUE(PlanSegments(task));
        EXPECT_EQ(RunToVerify(), 1);
        EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";
        const Json::Value log = gameservice::Requests();
        ASSERT_GT(log.size(), 0u);
        EXPECT_EQ(log[0]["method"].asString(), c.wireRequest);
        EXPECT_NE(log[0]["path"].asString().find(WideToUtf8(kProxiedHost)), std::string::npos)
            << log[0]["path"].asString();
    }
}

// Over TLS on the address's own port, the certificate checked: trusted in
// the prefix, the file arrives; signed by an authority the prefix does not
// trust, nothing arrives, the server is asked again only after a back-off,
// and the failure is reported once for the file with the host and the error.
TEST_F(EngineInternet, HttpsAddressesAreFetchedOverTlsWithTheCertificateChecked) {
    const TlsListener trusted = StartTlsListener("trusted");
    ASSERT_NE(trusted.port, 0) << "the local game service serves no HTTPS";
    ASSERT_TRUE(TrustInThisPrefix(trusted.authority));
    TaskRecord& task = Prepare(L"secure.bin", L"https://localhost:" + std::to_wstring(trusted.port), 5000000, 61);
    ASSERT_TRUE(PlanSegments(task));
    EXPECT_EQ(RunToVerify(), 1);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";
    const Json::Value requests = gameservice::Requests(L"/files/secure.bin");
    ASSERT_EQ(requests.size(), 2u);
    for (const Json::Value& request : requests) EXPECT_TRUE(request["tls"].asBool());
    EXPECT_TRUE(QueuedExceptions().empty());

    const TlsListener untrusted = StartTlsListener("untrusted");
    ASSERT_NE(untrusted.port, 0);
    TaskRecord& refused =
        Prepare(L"untrusted.bin", L"https://localhost:" + std::to_wstring(untrusted.port), 3000000, 62);
    ASSERT_TRUE(PlanSegments(refused));
    CThreadPool::Instance().Start();
    ASSERT_TRUE(testsupport::WaitFor([] { return CStatQueue::Instance().Count() > 0; }, kLongWait))
        << "no report of the refused certificate";
    Sleep(6000);
    CThreadPool::Instance().Pause();
    EXPECT_EQ(gameservice::Requests(L"/files/untrusted.bin").size(), 0u) << "a request went past the TLS failure";
    EXPECT_EQ(recorder.Count(WM_TASK_BLOCKS_DONE), 0);
    const std::vector<StatEvent> reports = QueuedExceptions();
    ASSERT_EQ(reports.size(), 1u) << "one report per file, whatever the number of attempts";
    EXPECT_EQ(reports[0].level, 2);
    const std::string text = WideToUtf8(reports[0].msg);
    EXPECT_NE(text.find("localhost"), std::string::npos) << text;
    EXPECT_NE(text.find("120"), std::string::npos) << "no WinINet error number: " << text;
}

// A file server that sends the request on to another host: the redirect is
// followed with the same range, and the answer that counts is the last one.
TEST_F(EngineInternet, RedirectsToAnotherHostKeepTheRange) {
    const std::wstring elsewhere = L"http://localhost:" + ServicePort();
    uint32_t seed = 71;
    for (int status : {301, 302, 307}) {
        SCOPED_TRACE(status);
        gameservice::Reset();
        ASSERT_TRUE(gameservice::SetFaults("{\"redirect_files\": \"" + WideToUtf8(elsewhere) +
                                           "\", \"redirect_status\": " + std::to_string(status) + "}"));
        const std::wstring name = L"moved" + std::to_wstring(status) + L".bin";
        TaskRecord& task = Prepare(name, gameservice::BaseUrl(), 10000000, seed++);
        ASSERT_TRUE(PlanSegments(task));
        EXPECT_EQ(RunToVerify(), 1);
        EXPECT_TRUE(testsupport::ReadFileBytes(path) == bytes) << "final file differs";
        std::vector<std::string> asked, served;
        for (const Json::Value& r : gameservice::Requests(L"/files/" + name)) {
            const bool there = gameservice::Header(r, "Host").rfind("localhost:", 0) == 0;
            (there ? served : asked).push_back(gameservice::Header(r, "Range"));
            if (there) {
                EXPECT_NE(r["path"].asString().find("redirected=1"), std::string::npos) << r["path"];
            }
        }
        std::sort(asked.begin(), asked.end());
        std::sort(served.begin(), served.end());
        const std::vector<std::string> ranges = {"bytes=0-4194304", "bytes=4194304-8388608",
                                                 "bytes=8388608-10000000"};
        EXPECT_EQ(asked, ranges);
        EXPECT_EQ(served, ranges);
    }
}

}  // namespace
