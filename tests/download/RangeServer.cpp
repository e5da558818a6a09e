// Before windows.h (pulled in by the header), as Winsock requires.
#include <winsock2.h>

#include "download/RangeServer.h"

#include <cstdio>

namespace enginetest {

namespace {

// Winsock is loaded at run time: the test executable links no socket library.
struct Winsock {
    // Members initialize in declaration order, so the DLL is loaded before any export below is
    // looked up. Start refuses to go on when dll is null.
    HMODULE dll = LoadLibraryW(L"ws2_32.dll");
    template <class F>
    F Get(const char* name) {
        // Casts the untyped export to the exact prototype from the Winsock headers, so each call
        // through these pointers is checked against that prototype.
        return reinterpret_cast<F>(GetProcAddress(dll, name));
    }
    decltype(&WSAStartup) startup = Get<decltype(&WSAStartup)>("WSAStartup");
    decltype(&::socket) socket = Get<decltype(&::socket)>("socket");
    decltype(&::bind) bind = Get<decltype(&::bind)>("bind");
    decltype(&::listen) listen = Get<decltype(&::listen)>("listen");
    decltype(&::accept) accept = Get<decltype(&::accept)>("accept");
    decltype(&::recv) recv = Get<decltype(&::recv)>("recv");
    decltype(&::send) send = Get<decltype(&::send)>("send");
    decltype(&::closesocket) close = Get<decltype(&::closesocket)>("closesocket");
    decltype(&::setsockopt) setsockopt = Get<decltype(&::setsockopt)>("setsockopt");
    decltype(&::WSAGetLastError) lastError = Get<decltype(&::WSAGetLastError)>("WSAGetLastError");
    decltype(&::getsockname) getsockname = Get<decltype(&::getsockname)>("getsockname");
    decltype(&::htons) htons = Get<decltype(&::htons)>("htons");
    decltype(&::ntohs) ntohs = Get<decltype(&::ntohs)>("ntohs");
    decltype(&::htonl) htonl = Get<decltype(&::htonl)>("htonl");
};

// A function-local static, built once on first use and then shared by the acceptor thread and
// every client thread.
Winsock& Ws() {
    static Winsock ws;
    return ws;
}

// Loops because send may take fewer bytes than offered: 10000 bytes accepted 4096 at a time go out
// from offsets 0, 4096 and 8192. A send timeout is retried until stopping is set. Any other
// failure, or a return of zero, yields false so the caller closes the connection.
bool SendAll(SOCKET s, const std::string& data, const std::atomic<bool>& stopping) {
    size_t sent = 0;
    while (sent < data.size()) {
        int n = Ws().send(s, data.data() + sent, int(data.size() - sent), 0);
        if (n < 0 && Ws().lastError() == WSAETIMEDOUT && !stopping) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

}  // namespace

RangeServer::RangeServer(std::string body) : body_(std::move(body)) {}

// stopping_ is set before the listener is closed, so AcceptLoop does not go back to waiting.
// Closing the listener makes the blocking accept fail. The acceptor is joined before clients_ is
// walked, because AcceptLoop appends to that vector.
RangeServer::~RangeServer() {
    stopping_ = true;
    if (listener_ != INVALID_SOCKET) Ws().close(listener_);
    if (acceptor_.joinable()) acceptor_.join();

    // Each client thread ends at its next 200 ms timeout or when the peer closes, because with
    // stopping_ set a timeout no longer loops.
    for (std::thread& t : clients_) t.join();
}

bool RangeServer::Start() {
    WSADATA data;
    // Fails without touching the network if ws2_32.dll could not be loaded.
    if (!Ws().dll || Ws().startup(MAKEWORD(2, 2), &data) != 0) return false;
    listener_ = Ws().socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    // Binds to loopback only. sin_port stays zero from the zero-initialized address, so the system
    // picks a free port, which getsockname then reads back into addr.
    addr.sin_addr.s_addr = Ws().htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    if (Ws().bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        Ws().listen(listener_, 16) != 0 ||
        Ws().getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return false;
    }
    // The port arrives in network byte order; Url builds the address from this converted value.
    port_ = Ws().ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

std::wstring RangeServer::Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/file.bin"; }

void RangeServer::AcceptLoop() {
    while (!stopping_) {
        SOCKET client = Ws().accept(listener_, nullptr, nullptr);
        // Fails once the destructor has closed the listener, which ends the loop.
        if (client == INVALID_SOCKET) return;
        // WinINet keeps idle connections for a minute; the server must not
        // wait for them when the test ends.
        DWORD timeout = 200;
        // With these timeouts, recv and send return WSAETIMEDOUT every 200 ms, giving Serve a
        // chance to check stopping_.
        Ws().setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), sizeof(timeout));
        Ws().setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&timeout), sizeof(timeout));
        clients_.emplace_back([this, client] { Serve(client); });
    }
}

// Keep-alive: answers every request on the connection until it closes.
void RangeServer::Serve(uintptr_t client) {
    std::string pending;
    char chunk[4096];
    for (;;) {
        size_t endOfHead;
        // Reads until a complete header block has arrived. Bytes past the blank line stay in
        // pending for the next request on the same connection.
        while ((endOfHead = pending.find("\r\n\r\n")) == std::string::npos) {
            int n = Ws().recv(client, chunk, sizeof(chunk), 0);
            if (n < 0 && Ws().lastError() == WSAETIMEDOUT && !stopping_) continue;
            if (n <= 0) {
                Ws().close(client);
                return;
            }
            pending.append(chunk, size_t(n));
        }
        const std::string head = pending.substr(0, endOfHead);
        // Drops the head and its four-byte terminator, keeping any request that followed it.
        pending.erase(0, endOfHead + 4);
        ++requests;

        // With no Range header the answer is the whole body: bytes 0 to size-1.
        unsigned long long first = 0, last = body_.size() - 1;
        size_t at = head.find("bytes=");  // "Range:bytes=" or "Range: bytes="
        // An open-ended "bytes=100-" fills only first, so last keeps the end of the body.
        if (at != std::string::npos) sscanf(head.c_str() + at + 6, "%llu-%llu", &first, &last);
        if (last >= body_.size()) last = body_.size() - 1;
        // Both ends move by the same amount. Asked for 0-99 with shift 10, the server answers
        // 10-109, and Content-Range says so.
        first += unsigned(shift.load());
        last += unsigned(shift.load());
        // Clamped again, so a shifted range near the end comes back shorter than asked.
        if (last >= body_.size()) last = body_.size() - 1;
        const std::string part = body_.substr(size_t(first), size_t(last - first + 1));
        char header[256];
        // Always 206, even for a request without Range. Content-Length lets the client find the
        // end of this answer on a kept-alive connection.
        snprintf(header, sizeof(header),
                 "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes %llu-%llu/%zu\r\n"
                 "Content-Length: %zu\r\nContent-Type: application/octet-stream\r\n\r\n",
                 first, last, body_.size(), part.size());
        if (!SendAll(client, header + part, stopping_)) {
            Ws().close(client);
            return;
        }
    }
}

}  // namespace enginetest
