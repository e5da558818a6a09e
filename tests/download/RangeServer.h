#pragma once
// A one-file HTTP server on 127.0.0.1 for answers the game service never
// gives: a 206 whose Content-Range starts elsewhere than the request asked.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

class RangeServer {
public:
    explicit RangeServer(std::string body);
    ~RangeServer();
    bool Start();
    // Address of the file.
    std::wstring Url() const;
    // Bytes by which the answered range is shifted from the asked one.
    std::atomic<int> shift{0};
    std::atomic<int> requests{0};

private:
    void AcceptLoop();
    void Serve(uintptr_t client);

    std::string body_;
    uintptr_t listener_ = ~uintptr_t(0);
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> clients_;
};

}  // namespace enginetest
