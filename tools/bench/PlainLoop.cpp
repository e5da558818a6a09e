// The baseline the engine is measured against: the plainest twelve-thread
// WinINet download of one URL in 4 MiB ranges, without the URL cache, each
// range written at its offset into a pre-sized file.
//   PlainLoop.exe URL SIZE FOLDER [THREADS]
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each worker claims one 4 MiB range at a time, and each range is fetched with its own request.
constexpr uint32_t kSegment = 4194304;
// Reads asked of WinINet are at most 512 KiB, and never more than the buffer has left.
constexpr DWORD kReadSize = 524288;
constexpr DWORD kWritePiece = 262144;
// The responses go neither into nor out of the URL cache, so every run fetches from the server.
constexpr DWORD kFlags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD;

// State shared by all workers: one connection, the URL path, the pre-sized file and its size, the
// index of the next range to claim, and the failed fetches of all workers together. size is 32
// bits.
struct Shared {
    HINTERNET connection = nullptr;
    std::wstring path;
    HANDLE file = INVALID_HANDLE_VALUE;
    uint32_t size = 0;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> failures{0};
};

// One range; false when it must be fetched again.
bool Fetch(Shared& s, uint32_t start, uint32_t end, char* buffer) {
    wchar_t headers[256];
    // The header sends end as the last byte, so a full range asks for kSegment + 1 bytes; the
    // buffer's 8 spare bytes take the extra one, and only want = end - start bytes are written.
    swprintf(headers, 256,
             L"Accept:*/*\r\nPragma:no-cache\r\nCache-Control:no-cache\r\nConnection:Keep-Alive\r\n"
             L"Range:bytes=%lu-%lu\r\n",
             static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    HINTERNET request =
        HttpOpenRequestW(s.connection, L"GET", s.path.c_str(), nullptr, nullptr, nullptr, kFlags, 0);
    if (!request) return false;
    DWORD status = 0, size = sizeof(status);
    // A fetch counts only when the headers are added, the request is sent and the status is 206
    // Partial Content; any other status, such as 200, makes the range be fetched again.
    bool ok =
        HttpAddRequestHeadersW(request, headers, DWORD(-1),
                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) &&
        HttpSendRequestW(request, nullptr, 0, nullptr, 0) &&
        HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status == 206;
    uint32_t received = 0;
    const uint32_t want = end - start;
    while (ok) {
        DWORD got = 0;
        DWORD read = kReadSize;
        // Caps each read at the space left in the buffer: once 4 MiB has arrived, a read asks for
        // at most 8 bytes, and a full buffer asks for 0 and gets 0, which ends the loop.
        if (kSegment + 8 - received < read) read = kSegment + 8 - received;
        if (!InternetReadFile(request, buffer + received, read, &got)) ok = false;
        // A read of zero bytes ends the body; a failed read ends the loop through ok instead.
        if (got == 0) break;
        received += got;
    }
    InternetCloseHandle(request);
    // Fewer bytes than the range needs is a failure; bytes beyond want are dropped.
    if (!ok || received < want) return false;
    // Positional writes of 256 KiB, as the engine's: a single write of 1 MiB
    // or more costs Wine's Linux side far more (see download/SaveFile.cpp).
    for (uint32_t done = 0; done < want;) {
        const DWORD piece = want - done < kWritePiece ? want - done : kWritePiece;
        OVERLAPPED at = {};
        // The OVERLAPPED only carries the write position on this synchronous handle, so the
        // workers write their ranges without sharing a file pointer. Only Offset is set, which
        // matches the 32-bit size.
        at.Offset = start + done;
        DWORD written = 0;
        if (!WriteFile(s.file, buffer + done, piece, &written, &at) || written != piece) return false;
        done += piece;
    }
    return true;
}

// Claims ranges until none remain and returns 0 then. A range is fetched again until it succeeds,
// and the worker returns 1 once the shared count of failures passes 100.
DWORD WINAPI Worker(void* arg) {
    Shared& s = *static_cast<Shared*>(arg);
    std::vector<char> buffer(kSegment + 8);
    for (;;) {
        const uint32_t index = s.next.fetch_add(1);
        // Computed in 64 bits so that the end test cannot wrap. For a 10 MiB file, indexes 0, 1
        // and 2 give 0–4, 4–8 and 8–10 MiB, and index 3 starts at 12 MiB, which ends the worker.
        const uint64_t start = uint64_t(index) * kSegment;
        if (start >= s.size) return 0;
        const uint32_t end = start + kSegment < s.size ? uint32_t(start + kSegment) : s.size;
        while (!Fetch(s, uint32_t(start), end, buffer.data())) {
            if (++s.failures > 100) return 1;
        }
    }
}

// A set-up step that failed, said on stderr so that a failed bench run shows why.
int SetUpFailed(const char* what) {
    // GetLastError is read at once, before anything else can change it; the exit code is 2.
    fprintf(stderr, "PlainLoop: %s failed, error %lu\n", what, GetLastError());
    return 2;
}

// Kernel plus user time of the whole process, including every worker. FILETIME counts 100 ns
// units, hence the division by 1e7.
double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(value(kernel) + value(user)) / 1e7;
}

double Seconds(const LARGE_INTEGER& from) {
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return double(now.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

}  // namespace

// Exits with 1 on bad usage, 2 when set-up fails, 3 when a worker gave up and 0 otherwise.
int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: PlainLoop URL SIZE FOLDER [THREADS]\n");
        return 1;
    }
    Shared s;
    // SIZE is parsed as an unsigned long, which is 32 bits on Windows; THREADS defaults to 12.
    s.size = wcstoul(argv[2], nullptr, 10);
    const int threads = argc > 4 ? _wtoi(argv[4]) : 12;
    wchar_t host[256] = {}, path[512] = {};
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 512;
    if (!InternetCrackUrlW(argv[1], 0, 0, &parts)) return SetUpFailed("InternetCrackUrl");
    s.path = path;

    const std::wstring folder = argv[3];
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\plain.bin";
    // CREATE_ALWAYS empties a plain.bin left by an earlier run.
    s.file = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         0, nullptr);
    if (s.file == INVALID_HANDLE_VALUE) return SetUpFailed("CreateFile");
    LARGE_INTEGER length;
    length.QuadPart = s.size;
    // The file is sized before any worker starts, so every positional write lands inside it.
    if (!SetFilePointerEx(s.file, length, nullptr, FILE_BEGIN) || !SetEndOfFile(s.file)) {
        return SetUpFailed("sizing the file");
    }

    DWORD conns = 32;
    // Raises WinINet's per-server connection limits to 32 for the whole process before the session
    // opens, so each worker can hold its own connection.
    InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &conns, sizeof(conns));
    InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &conns, sizeof(conns));
    HINTERNET internet =
        InternetOpenW(L"Microsoft Internet Explorer", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    s.connection =
        InternetConnectW(internet, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!s.connection) return SetUpFailed("InternetConnect");

    // CPU and wall-clock readings start after all set-up, just before the threads, so only the
    // transfer is measured.
    const double cpu = CpuSeconds();
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    std::vector<HANDLE> workers;
    for (int i = 0; i < threads; ++i) workers.push_back(CreateThread(nullptr, 0, Worker, &s, 0, nullptr));
    WaitForMultipleObjects(DWORD(workers.size()), workers.data(), TRUE, INFINITE);
    const double transfer = Seconds(start);
    const double transferCpu = CpuSeconds() - cpu;
    DWORD failed = 0;
    for (HANDLE h : workers) {
        DWORD code = 0;
        GetExitCodeThread(h, &code);
        // The exit codes are ORed, so any single worker that gave up makes the run fail.
        failed |= code;
        CloseHandle(h);
    }
    CloseHandle(s.file);
    InternetCloseHandle(s.connection);
    InternetCloseHandle(internet);
    // failures counts every failed fetch, including ranges that succeeded on a later try.
    printf("transfer_s %.3f\ntransfer_cpu_s %.3f\nfailures %u\n", transfer, transferCpu, s.failures.load());
    fflush(stdout);
    DeleteFileW(file.c_str());
    return failed ? 3 : 0;
}
