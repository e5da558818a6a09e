/*
 * Checks the MD5 helpers: Md5Hex over a whole string, Md5Context fed in pieces, and Md5OfStream
 * over an open file. It also checks CryptSha1Hex, which returns 0 on success and writes lower-case
 * hex into a wide string. Known digests fix the output, and piecewise or file digests are compared
 * with Md5Hex of the same bytes, so every path must agree.
 */
#include <windows.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "service/Md5.h"
#include "service/Sha1.h"

namespace {

struct DigestSample {
    const char* input;
    const char* hex;
};

// The test suite published with RFC 1321.
const DigestSample kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(DigestMd5, Rfc1321Samples) {
    for (const auto& sample : kRfc1321)
        EXPECT_EQ(sample.hex, Md5Hex(sample.input)) << '"' << sample.input << '"';
}

// Piece sizes straddle the 64-byte block and the 56-byte padding limit, so buffered bytes must
// carry across block edges; 300 bytes span five blocks.
TEST(DigestMd5, PiecewiseUpdatesAcrossBlockEdgesMatchOneUpdate) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
    const std::string whole = Md5Hex(text);
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u}) {
        Md5Context context;
        for (size_t at = 0; at < text.size(); at += piece)
            context.Update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(whole, context.HexDigest()) << "pieces of " << piece;
    }
}

TEST(DigestMd5, PaddingBoundaryLengths) {
    // Lengths around the 56-byte padding edge, checked against md5sum.
    EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Md5Hex(std::string(55, 'a')));
    EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Md5Hex(std::string(56, 'a')));
    EXPECT_EQ("014842d480b571495a4a0363793f7367", Md5Hex(std::string(64, 'a')));
}

// Repeated HexDigest calls on a finished context must give the same text, not a digest of padding
// applied twice.
TEST(DigestMd5, FinishedContextGivesTheSameTextAgain) {
    Md5Context context;
    context.Update("abc", 3);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", context.HexDigest());
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", context.HexDigest());
}

TEST(DigestSha1, Fips180SamplesThroughCryptoApi) {
    const DigestSample samples[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& sample : samples) {
        std::wstring out;
        // The length goes in as a DWORD, so a single call covers only inputs whose size fits in 32
        // bits.
        ASSERT_EQ(0u, CryptSha1Hex(sample.input, DWORD(strlen(sample.input)), out)) << sample.input;
        EXPECT_EQ(std::wstring(sample.hex, sample.hex + 40), out) << sample.input;
    }
}

TEST(DigestSha1, OneMillionAs) {
    std::string input(1000000, 'a');
    // out starts non-empty to show that the result replaces its contents rather than appending to
    // them.
    std::wstring out = L"old";
    ASSERT_EQ(0u, CryptSha1Hex(input.data(), DWORD(input.size()), out));
    EXPECT_EQ(L"34aa973cd4c4daa4f61eeb2bdbad27316534016f", out);
}

class DigestFileTest : public testing::Test {
protected:
    void TearDown() override { DeleteFileW(path_.c_str()); }

    // Writes the bytes, reopens them in binary mode and hashes them through Md5OfStream, which is
    // expected to close the stream when it finishes.
    std::string DigestOfFile(const std::string& bytes) {
        EXPECT_TRUE(testsupport::WriteFileBytes(path_, bytes));
        std::ifstream in(path_.c_str(), std::ios::in | std::ios::binary);
        EXPECT_TRUE(in.is_open());
        Md5Context context;
        Md5OfStream(context, in);
        EXPECT_FALSE(in.is_open()) << "the stream is closed afterwards";
        return context.HexDigest();
    }

    const std::wstring path_ = testsupport::ModuleFolder() + L"digest-test.bin";
};

TEST_F(DigestFileTest, EmptyFileGivesTheDigestOfNothing) {
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", DigestOfFile(""));
}

TEST_F(DigestFileTest, FilesOfBlockSizePlusOneMatchTheirBytes) {
    // 1024 * n + 1 bytes, including sizes past the stream's own read block.
    for (size_t n : {1u, 2u, 1024u, 1025u, 3000u}) {
        // 1024 * n + 1 bytes leaves one byte past a multiple of 1024; the pattern depends on n, so
        // contents differ from case to case.
        std::string bytes(1024 * n + 1, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + n) >> 3);
        EXPECT_EQ(Md5Hex(bytes), DigestOfFile(bytes)) << "n = " << n;
    }
}

TEST_F(DigestFileTest, KnownFileDigest) {
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6",
              DigestOfFile("The quick brown fox jumps over the lazy dog"));
}

// A stream that failed to open contributes nothing, and the context keeps the digest of empty
// input.
TEST(DigestStream, FailedStreamIsLeftAlone) {
    std::ifstream in(L"C:\\kvtest\\no-such-file.bin", std::ios::in | std::ios::binary);
    ASSERT_TRUE(in.fail());
    Md5Context context;
    Md5OfStream(context, in);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", context.HexDigest());
}

}  // namespace
