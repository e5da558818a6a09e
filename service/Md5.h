#pragma once
// MD5 (RFC 1321). Our own code: it makes the request token, the machine
// identifier and the digest of every downloaded installer file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

class Md5Context {
public:
    Md5Context() { Start(); }
    void Start();
    void Update(const void* bytes, size_t length);
    // Finishes the digest on first call; later calls give the same text.
    std::string HexDigest();

private:
    void Finish();

    uint32_t state_[4];
    uint32_t count_[2];  // message length in bits, low and high words
    unsigned char buffer_[64];
    bool finished_ = false;
    unsigned char digest_[16];
};

// 32 lower-case hexadecimal characters.
std::string Md5Hex(const std::string& bytes);

// Feeds the rest of the stream into the context, then closes the file. A
// stream already in a failed state is left alone (and open).
void Md5OfStream(Md5Context& context, std::ifstream& in);
