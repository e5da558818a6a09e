/*
 * Computes MD5 incrementally. Update buffers input until it forms 64-byte blocks and hands whole
 * blocks to Transform, which runs the four 16-step rounds on four chaining words held in locals.
 * count_ keeps the total length in bits; it locates the partial block, and Finish appends it after
 * padding. HexDigest finishes once and formats the stored digest, while Md5Hex and Md5OfStream
 * wrap one context around a string or a file read in large blocks.
 */
#include "service/Md5.h"

#include <cstring>
#include <memory>

namespace {

// Every shift used in Transform lies between 4 and 23, so neither shift here reaches 32.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLe32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);  // every target is little-endian
    return v;
}

// Each step's functions are written so that the newest value (b) enters
// last: the message word, the constant and the terms without b are added
// while b is still being computed, which shortens the chain of dependent
// instructions MD5 is bound by. G is (b & d) | (c & ~d), whose two terms
// never share a bit, so it can be added term by term.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// H is plain three-way exclusive or; the parentheses only make b enter last.
#define MD5_H(b, c, d) ((b) ^ ((c) ^ (d)))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))
// Each step computes a += f(b,c,d) + x + t, rotates left by s and adds b; successive steps rotate
// which variable plays a.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += (x) + (t);                    \
    (a) += f((b), (c), (d));             \
    (a) = Rotl((a), (s)) + (b);
#define MD5_STEP_G(a, b, c, d, x, t, s) \
    (a) += (x) + (t);                   \
    (a) += (c) & ~(d);                  \
    (a) += (b) & (d);                   \
    (a) = Rotl((a), (s)) + (b);

// Processes whole 64-byte blocks; the loop stays in registers for the bulk
// of a large file.
void Transform(uint32_t state[4], const unsigned char* data, size_t blocks) {
    // The chaining words stay in locals across all blocks and are stored back only once, after the
    // last one.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = LoadLe32(data + 4 * i);
        // These are the saved inputs for the feed-forward: after 64 steps, each word gets its
        // block-start value added back.
        const uint32_t sa = a, sb = b, sc = c, sd = d;

        // Round one takes message words 0 to 15 in order; for step i, rounds two to four take word
        // (1+5i) mod 16, (5+3i) mod 16 and 7i mod 16.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

        MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5)
        MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9)
        MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14)
        MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20)
        MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5)
        MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9)
        MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14)
        MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20)
        MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5)
        MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9)
        MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14)
        MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20)
        MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5)
        MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9)
        MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14)
        MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20)

        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

        a += sa;
        b += sb;
        c += sc;
        d += sd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

// Large enough that the file system cost per byte is negligible, small
// enough to stay a fixed, modest buffer whatever the file's size.
const size_t kStreamBlock = 1 << 20;

}  // namespace

void Md5Context::Start() {
    // These are the RFC 1321 initial chaining values; resetting the count and flag makes the
    // context forget any earlier input and digest.
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    count_[0] = count_[1] = 0;
    finished_ = false;
}

void Md5Context::Update(const void* bytes, size_t length) {
    finished_ = false;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    // This is the number of bytes already waiting in buffer_, which is the total byte count modulo
    // 64: after 70 bytes, count_[0] is 560 and used is 6.
    size_t used = (count_[0] >> 3) & 63;

    // Adding in 64 bits carries into the high word; the bit count wraps at 2^64.
    uint64_t bits = (uint64_t(count_[1]) << 32 | count_[0]) + (uint64_t(length) << 3);
    count_[0] = uint32_t(bits);
    count_[1] = uint32_t(bits >> 32);

    if (used) {
        size_t take = 64 - used;
        // The buffer is still short of a full block, so the bytes are kept and nothing is hashed
        // yet.
        if (length < take) {
            std::memcpy(buffer_ + used, in, length);
            return;
        }
        std::memcpy(buffer_ + used, in, take);
        // The completed buffered block is hashed before any input goes straight through.
        Transform(state_, buffer_, 1);
        in += take;
        length -= take;
    }
    size_t blocks = length / 64;
    if (blocks) {
        // Whole blocks are hashed in place from the caller's memory, without copying.
        Transform(state_, in, blocks);
        in += blocks * 64;
        length -= blocks * 64;
    }
    // The tail, under 64 bytes, starts a fresh buffer for the next call.
    if (length) std::memcpy(buffer_, in, length);
}

void Md5Context::Finish() {
    // The length is captured first because padding through Update increases count_.
    unsigned char lengthBytes[8];
    for (int i = 0; i < 4; ++i) {
        lengthBytes[i] = (unsigned char)(count_[0] >> (8 * i));
        lengthBytes[4 + i] = (unsigned char)(count_[1] >> (8 * i));
    }
    static const unsigned char padding[64] = {0x80};
    size_t used = (count_[0] >> 3) & 63;
    // Pads until 56 bytes are buffered: with used 6 it adds 50; with used 60 it adds 60, which
    // completes one block and leaves 56 in the next.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    // The 8 length bytes complete the final block, which Update then hashes.
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest_[4 * i + j] = (unsigned char)(state_[i] >> (8 * j));
    finished_ = true;
}

std::string Md5Context::HexDigest() {
    if (!finished_) Finish();
    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = digits[digest_[i] >> 4];
        hex[2 * i + 1] = digits[digest_[i] & 15];
    }
    return hex;
}

std::string Md5Hex(const std::string& bytes) {
    Md5Context context;
    context.Update(bytes.data(), bytes.size());
    return context.HexDigest();
}

void Md5OfStream(Md5Context& context, std::ifstream& in) {
    if (in.fail()) return;
    // Uses one MiB on the heap; if that allocation fails, a 1 KiB stack buffer is used instead.
    std::unique_ptr<char[]> block(new (std::nothrow) char[kStreamBlock]);
    size_t blockSize = block ? kStreamBlock : 1024;
    char small[1024];
    char* buffer = block ? block.get() : small;
    // A short final read sets eof and fail, but gcount still reports the bytes read, so they are
    // hashed before the loop ends.
    while (!in.eof()) {
        in.read(buffer, std::streamsize(blockSize));
        std::streamsize got = in.gcount();
        if (got > 0) context.Update(buffer, size_t(got));
        // A read error stops the loop; the bytes hashed so far remain in the context.
        if (in.bad()) break;
    }
    in.close();
}
