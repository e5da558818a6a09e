/*
 * Checks the form-posting HTTP client in two layers. The pure parts run without a network: URL
 * analysis, form encoding, the parameter map's order, and exception codes and messages. Then whole
 * posts go to the local game service, whose control API reports what arrived on the wire. The
 * fixture needs a service host, resets the service through reset_ around each test, and wraps
 * PostForm so a test reads status_ and body_ afterwards. Service tests set faults first, then
 * post, then compare the reply with the service's request log or statistics.
 */
#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/GameServiceJson.h"
#include "service/HttpClient.h"

namespace {

// Path of the statistics form that the service tests post to and filter the request log by.
const wchar_t kStatFormPath[] = L"/client_stat.xhtml";

// ---- pure parts --------------------------------------------------------

struct UrlCase {
    // Expected parts of one URL. object is what goes in the request line: the path, or "/" when
    // the path is empty, followed by query and fragment.
    const wchar_t* url;
    const wchar_t* scheme;
    const wchar_t* host;
    unsigned port;
    const wchar_t* path;
    const wchar_t* query;
    const wchar_t* object;
};

TEST(HttpClientUrl, AnalysisCases) {
    const UrlCase cases[] = {
        {L"http://host:8080/x?y#z", L"http", L"host", 8080, L"/x", L"?y", L"/x?y#z"},
        {L"http://host?q=1", L"http", L"host", 80, L"", L"?q=1", L"/?q=1"},
        {L"http://host", L"http", L"host", 80, L"", L"", L"/"},
        {L"HTTPS://host/a", L"HTTPS", L"host", 443, L"/a", L"", L"/a"},
        {L"https://host", L"https", L"host", 443, L"", L"", L"/"},
        {L"httpx://host", L"httpx", L"host", 80, L"", L"", L"/"},
        {L"host:81/p/q.xhtml", L"", L"host", 81, L"/p/q.xhtml", L"", L"/p/q.xhtml"},
        {L"https://host:80/", L"https", L"host", 80, L"/", L"", L"/"},
        {L"http://127.0.0.1:65535/a/b?c=d&e#f", L"http", L"127.0.0.1", 65535, L"/a/b", L"?c=d&e",
         L"/a/b?c=d&e#f"},
    };
    for (const auto& c : cases) {
        CHttpUrlAnalyzerT url;
        ASSERT_NO_THROW(url.Analyze(c.url)) << c.url;
        EXPECT_EQ(c.scheme, url.scheme()) << c.url;
        EXPECT_EQ(c.host, url.host()) << c.url;
        EXPECT_EQ(c.port, url.port()) << c.url;
        EXPECT_EQ(c.path, url.path()) << c.url;
        EXPECT_EQ(c.query, url.query()) << c.url;
        EXPECT_EQ(c.object, url.objectName()) << c.url;
    }
}

// Port errors (above 65535, a non-digit, or empty) give 107, and a missing host or empty URL gives
// 103. The message must be the one MessageFor returns for that code.
TEST(HttpClientUrl, BadPortsAndMissingHostsFailWithTheirCodes) {
    const struct {
        const wchar_t* url;
        int code;
    } cases[] = {
        {L"http://host:123456/x", 107},
        {L"http://host:65536/", 107},
        {L"http://host:8o/", 107},
        {L"http://host:/x", 107},
        {L"http:///x", 103},
        {L"http://:80/x", 103},
        {L"", 103},
    };
    for (const auto& c : cases) {
        CHttpUrlAnalyzerT url;
        try {
            url.Analyze(c.url);
            ADD_FAILURE() << "no exception for " << testing::PrintToString(std::wstring(c.url));
        } catch (const httpclientexceptionW& e) {
            EXPECT_EQ(c.code, e.code()) << testing::PrintToString(std::wstring(c.url));
            EXPECT_STREQ(httpclientexceptionW::MessageFor(c.code), e.message());
        }
    }
}

// Only ASCII letters and digits pass through. A space becomes '+', and every other byte of the
// text, once converted to the given code page, becomes %XX, so one character escapes differently
// under CP_UTF8 and 936. UrlEncodeLen must equal the encoded length exactly.
TEST(HttpClientEncoder, EscapesEverythingButLettersAndDigits) {
    const struct {
        const wchar_t* text;
        UINT codePage;
        const char* encoded;
    } cases[] = {
        {L"a b&c", CP_UTF8, "a+b%26c"},
        {L"\u00e9", CP_UTF8, "%C3%A9"},
        {L"-_.~*", CP_UTF8, "%2D%5F%2E%7E%2A"},
        {L"Az09", CP_UTF8, "Az09"},
        {L"\u4e0b", CP_UTF8, "%E4%B8%8B"},
        {L"\u4e0b", 936, "%CF%C2"},
        {L"", CP_UTF8, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.encoded, CHttpEncoderW::UrlEncodeA(c.text, c.codePage));
        EXPECT_EQ(strlen(c.encoded), CHttpEncoderW::UrlEncodeLen(c.text, c.codePage));
    }
}

// Iteration goes by name ignoring case, and names equal that way, here "b" and "B", stay in the
// order they were added.
TEST(HttpClientMap, OrdersNamesIgnoringLetterCaseAndKeepsEqualNamesInAddOrder) {
    CHttpClientMapT map;
    for (const wchar_t* name : {L"type", L"action", L"c", L"b", L"B", L"_x", L"Zeta", L"alpha"})
        map.Add(name, L"v");
    std::vector<std::wstring> names;
    for (const auto& e : map) names.push_back(e.name);
    // '_' (0x5F) goes before every letter once capitals are folded to lower case.
    EXPECT_EQ((std::vector<std::wstring>{L"_x", L"action", L"alpha", L"b", L"B", L"c", L"type", L"Zeta"}),
              names);
}

// Argument errors use code 0 with a message naming the method and parameter, unlike the numbered
// WinINet-step codes.
TEST(HttpClientErrors, MessagesAndArgumentChecks) {
    EXPECT_STREQ(L"The port number is not valid.", httpclientexceptionW(107).message());
    EXPECT_STREQ(L"::InternetReadFile failed.", httpclientexceptionW(401).message());
    EXPECT_STREQ(L"user-defined error message", httpclientexceptionW(1000).message());

    CHttpClientMapT map;
    try {
        map.Add(nullptr, L"v");
        ADD_FAILURE();
    } catch (const httpclientexceptionW& e) {
        EXPECT_EQ(0, e.code());
        EXPECT_STREQ(L"CHttpClientMapT::Add: szName can not be NULL.", e.message());
    }
}

// ---- against the local game service ------------------------------------

class HttpClientServiceTest : public testing::Test {
protected:
    // Stops each service test at once when the session has no service host.
    void SetUp() override {
        ASSERT_FALSE(gameservice::Host().empty()) << "no local game service in this session";
    }

    // Posts name/value pairs in this order; returns PostForm's result.
    int Post(const std::wstring& path, const std::vector<std::pair<std::wstring, std::wstring>>& params) {
        // A fresh client per call, so no parameters carry over from an earlier post. status_ and
        // body_ are cleared so a post that sets nothing leaves them empty.
        CHttpClientT client;
        for (const auto& p : params) client.AddParam(p.first, p.second);
        status_ = 0;
        body_.reset();
        return PostForm(gameservice::BaseUrl() + path, client, body_, status_);
    }

    // The one request the service logged for path.
    Json::Value OnlyRequest(const std::wstring& path) {
        // Expects exactly one logged request; on another count it still returns the newest entry,
        // or a null Value when the log is empty.
        Json::Value log = gameservice::Requests(path);
        EXPECT_EQ(1u, log.size());
        return log.size() ? log[log.size() - 1] : Json::Value();
    }

    // Built and destroyed with the fixture, so it brackets SetUp, the test body and TearDown.
    gameservice::ScopedReset reset_;
    std::unique_ptr<char[]> body_;
    DWORD status_ = 0;
};

// The client sorts parameters by name, so type, action, c go out as action, c, type, with '_'
// escaped as %5F. Content-Length must equal this body's length, and no header may appear twice in
// any letter case.
TEST_F(HttpClientServiceTest, WireRequestLineHeadersAndBody) {
    int n =
        Post(kStatFormPath, {{L"type", L"client_stat"}, {L"action", L"tool_startup"}, {L"c", L"clientStat"}});
    ASSERT_GT(n, 0);
    EXPECT_EQ(200u, status_);
    EXPECT_STREQ("{\"status\":\"1\"}", body_.get());

    Json::Value req = OnlyRequest(kStatFormPath);
    EXPECT_EQ("POST", req["method"].asString());
    EXPECT_EQ("/client_stat.xhtml", req["path"].asString());
    EXPECT_EQ("HTTP/1.1", req["version"].asString());
    const std::string body = "action=tool%5Fstartup&c=clientStat&type=client%5Fstat";
    EXPECT_EQ(body, req["body"].asString());
    EXPECT_EQ(std::to_string(body.size()), gameservice::Header(req, "Content-Length"));
    EXPECT_EQ("application/x-www-form-urlencoded", gameservice::Header(req, "Content-Type"));
    EXPECT_EQ("no-cache", gameservice::Header(req, "Cache-Control"));
    EXPECT_EQ("Orlen HTTP Client Class", gameservice::Header(req, "User-Agent"));
    EXPECT_EQ("*/*", gameservice::Header(req, "Accept"));
    std::set<std::string> names;
    for (const auto& h : req["headers"]) {
        std::string name = h[0].asString();
        for (char& c : name) c = char(tolower((unsigned char)c));
        EXPECT_TRUE(names.insert(name).second) << "header sent twice: " << name;
    }
}

// gameId, timestamp, Token are already in case-blind order (t-i before t-o), so the body keeps
// them as added; '-' is escaped to %2D.
TEST_F(HttpClientServiceTest, AddOrderIsKeptWhenItIsAlreadyNameOrder) {
    ASSERT_GE(Post(kStatFormPath, {{L"gameId", L"879"}, {L"timestamp", L"-5"}, {L"Token", L"ab"}}), 0);
    EXPECT_EQ("gameId=879&timestamp=%2D5&Token=ab", OnlyRequest(kStatFormPath)["body"].asString());
}

// Covers an empty value, a space in a name, '=' and '+' in a value, and non-ASCII text sent as
// UTF-8 escapes.
TEST_F(HttpClientServiceTest, EscapingAndAnnouncedLengthAsSeenByTheServer) {
    ASSERT_GE(Post(kStatFormPath, {{L"a", L"a b&c"},
                                   {L"b", L"\u00e9"},
                                   {L"c", L"-"},
                                   {L"d", L""},
                                   {L"e", L"\u4e91\u57a3 \u4e0b\u8f7d"},
                                   {L"f n", L"x=y+z"}}),
              0);
    Json::Value req = OnlyRequest(kStatFormPath);
    const std::string body =
        "a=a+b%26c&b=%C3%A9&c=%2D&d=&e=%E4%BA%91%E5%9E%A3+%E4%B8%8B%E8%BD%BD&f+n=x%3Dy%2Bz";
    EXPECT_EQ(body, req["body"].asString());
    EXPECT_EQ(std::to_string(body.size()), gameservice::Header(req, "Content-Length"));

    // The service decodes the pairs back to the original texts, in order.
    Json::Value stats = gameservice::Stats();
    // One post records one statistics event whose fields are the decoded [name, value] pairs in
    // body order, so index 5 is the pair named "f n".
    ASSERT_EQ(1u, stats.size());
    const Json::Value& fields = stats[0]["fields"];
    ASSERT_EQ(6u, fields.size());
    EXPECT_EQ("a b&c", fields[0][1].asString());
    EXPECT_EQ("\xC3\xA9", fields[1][1].asString());
    EXPECT_EQ("\xE4\xBA\x91\xE5\x9E\xA3 \xE4\xB8\x8B\xE8\xBD\xBD", fields[4][1].asString());
    EXPECT_EQ("f n", fields[5][0].asString());
}

// With the reply padded to 200000 bytes, the client keeps only kFormReplyLimit bytes and writes a
// zero after them, so body_ holds one byte past the limit.
TEST_F(HttpClientServiceTest, ReplyLongerThanTheLimitIsCutAtTheLimitAndTerminated) {
    ASSERT_TRUE(gameservice::SetFaults("{\"pad_reply\": 200000}"));
    ASSERT_EQ(int(kFormReplyLimit), Post(kStatFormPath, {{L"c", L"x"}}));
    EXPECT_EQ(200u, status_);
    EXPECT_EQ(0, body_[kFormReplyLimit]);
    // The padding is spaces after the 14-byte {"status":"1"}, so the kept bytes are those 14
    // followed by kFormReplyLimit - 14 spaces.
    EXPECT_EQ(std::string("{\"status\":\"1\"}") + std::string(kFormReplyLimit - 14, ' '),
              std::string(body_.get(), kFormReplyLimit));
}

TEST_F(HttpClientServiceTest, ReplyArrivingInPiecesIsReadWhole) {
    // Plain and chunked replies written in pauses; one read may return only
    // the first piece, and the form client must not stop there.
    for (const char* chunked : {"false", "true"}) {
        ASSERT_TRUE(gameservice::SetFaults(std::string("{\"pad_reply\": 30000, \"reply_piece_bytes\": 7000, "
                                                       "\"reply_piece_delay_ms\": 150, \"reply_chunked\": ") +
                                           chunked + "}"));
        // The result must equal the padded length, 30000, for both the plain and the chunked
        // style.
        ASSERT_EQ(30000, Post(kStatFormPath, {{L"c", L"x"}})) << "chunked " << chunked;
        EXPECT_EQ(200u, status_);
        EXPECT_EQ(0, body_[30000]);
        EXPECT_EQ(std::string("{\"status\":\"1\"}"), std::string(body_.get(), 14));
    }
}

TEST_F(HttpClientServiceTest, ErrorStatusStillGivesBodyAndStatus) {
    ASSERT_TRUE(gameservice::SetFaults("{\"refuse\": true}"));
    // A refused post still counts as read: the result is the body length, 8 for "refused\n", and
    // status 500 is kept.
    EXPECT_EQ(8, Post(kStatFormPath, {{L"c", L"x"}}));
    EXPECT_EQ(500u, status_);
    EXPECT_STREQ("refused\n", body_.get());
}

TEST_F(HttpClientServiceTest, UnusableUrlsReturnMinusOneAndSendNothing) {
    const std::wstring host = gameservice::Host();
    const std::wstring port = host.substr(host.find(L':') + 1);
    // Three URLs the analyzer rejects: empty (103), port 123456 (107), and a missing host with the
    // real port (103). Each must give -1, leave status at 0 and put nothing in the service log.
    for (const std::wstring& url : {std::wstring(), L"http://127.0.0.1:123456" + std::wstring(kStatFormPath),
                                    L"http://:" + port + kStatFormPath}) {
        CHttpClientT client;
        client.AddParam(L"c", L"x");
        std::unique_ptr<char[]> body;
        DWORD status = 0;
        EXPECT_EQ(-1, PostForm(url, client, body, status)) << testing::PrintToString(url);
        EXPECT_EQ(0u, status);
    }
    EXPECT_EQ(0u, gameservice::Requests(L"").size());
}

TEST_F(HttpClientServiceTest, ServiceNotListeningReturnsMinusOne) {
    // Port 1 on the loopback has no listener.
    CHttpClientT client;
    client.AddParam(L"c", L"x");
    std::unique_ptr<char[]> body;
    DWORD status = 0;
    // A refused connection is reported as -1, the same as an unusable URL.
    EXPECT_EQ(-1, PostForm(L"http://127.0.0.1:1/client_stat.xhtml", client, body, status));
}

TEST_F(HttpClientServiceTest, BodyWrittenInStepsEndsWithTheSameBytes) {
    CHttpClientT client;
    client.AddParam(L"b", L"two");
    client.AddParam(L"a", L"one");
    client.AddParam(L"c", L"\u00e9");
    client.SetUseUtf8();
    // Parameters added as b, a, c are sent sorted. SetUseUtf8 makes the last value two escaped
    // bytes, so "a=one&b=two&c=%C3%A9" is 20 bytes, known before the post starts.
    EXPECT_EQ(DWORD(strlen("a=one&b=two&c=%C3%A9")), client.BodyLength());
    client.StartPost(gameservice::BaseUrl() + kStatFormPath, 0);
    int steps = 1;
    std::unique_ptr<CHttpResponseT> response;
    while (!(response = client.ContinuePost(1))) ++steps;
    EXPECT_EQ(3, steps) << "one parameter per step of one byte";
    EXPECT_EQ(200u, response->GetStatus());
    response.reset();
    EXPECT_EQ("a=one&b=two&c=%C3%A9", OnlyRequest(kStatFormPath)["body"].asString());
}

// While a post is active, AddParam throws code 0 and SetUseUtf8 throws too. ContinuePost with its
// default step then finishes in one call and clears postActive.
TEST_F(HttpClientServiceTest, ParametersAreRefusedWhileAPostIsActive) {
    CHttpClientT client;
    client.AddParam(L"c", L"x");
    client.SetUseUtf8();
    client.StartPost(gameservice::BaseUrl() + kStatFormPath, 0);
    ASSERT_TRUE(client.postActive());
    try {
        client.AddParam(L"d", L"y");
        ADD_FAILURE();
    } catch (const httpclientexceptionW& e) {
        EXPECT_EQ(0, e.code());
        EXPECT_STREQ(
            L"CHttpClientT::AddParam: It is not allowed to call this method if the POST context is active.",
            e.message());
    }
    EXPECT_THROW(client.SetUseUtf8(), httpclientexceptionW);
    std::unique_ptr<CHttpResponseT> response = client.ContinuePost();
    ASSERT_TRUE(response);
    EXPECT_FALSE(client.postActive());
    EXPECT_EQ(200u, response->GetStatus());
}

}  // namespace

// A service that accepts the post and holds its answer (up to 30 s) is a
// failed post once the handles' timeouts run out; one that answers a little
// late, within them, is still read.
TEST_F(HttpClientServiceTest, AHeldAnswerFailsWithinTheTimeoutsALateOneIsRead) {
    struct Case {
        const char* faults;
        int result;
        DWORD status;
    } const cases[] = {
        {"{\"form_delay_ms\": 1500}", 14, 200},
        {"{\"hold_forms\": true}", -1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gameservice::SetFaults(c.faults));
        EXPECT_EQ(c.result, Post(kStatFormPath, {{L"c", L"x"}})) << c.faults;
        EXPECT_EQ(c.status, status_) << c.faults;
        // Release and Reset run after each case, before the next case sets its faults.
        gameservice::Release();
        ASSERT_TRUE(gameservice::Reset());
    }
}
