// Hashes one file with Md5OfStream and prints the digest, the seconds taken
// and the throughput: DigestBench.exe FILE [rounds]. Used by scripts/bench-digest.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>

#include "service/Md5.h"

// Exits with 2 when no file is given and 1 when the file cannot be opened; rounds defaults to 1
// when only the file is named.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: DigestBench FILE [rounds]\n");
        return 2;
    }
    int rounds = argc > 2 ? _wtoi(argv[2]) : 1;
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    double best = 0;
    long long size = 0;
    std::string hex;
    // Each round reopens the file, and its timing covers the open, the size probe and the hashing
    // together; the fastest round is the one reported.
    for (int r = 0; r < rounds; ++r) {
        QueryPerformanceCounter(&t0);
        std::ifstream in(argv[1], std::ios::in | std::ios::binary);
        if (!in.is_open()) {
            std::fprintf(stderr, "cannot open the file\n");
            return 1;
        }
        // The size comes from seeking to the end and back, so Md5OfStream still reads from the
        // first byte; only the throughput figure uses it.
        in.seekg(0, std::ios::end);
        size = in.tellg();
        in.seekg(0, std::ios::beg);
        Md5Context context;
        Md5OfStream(context, in);
        hex = context.HexDigest();
        QueryPerformanceCounter(&t1);
        double seconds = double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart);
        if (r == 0 || seconds < best) best = seconds;
    }
    // Prints the digest, the best seconds and MiB per second: a 100 MiB file hashed in 0.5 s
    // prints 200.0.
    std::printf("%s %.3f %.1f\n", hex.c_str(), best, double(size) / (1 << 20) / best);
    return 0;
}
