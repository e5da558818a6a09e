/*
 * Computes a SHA-1 digest through the platform's CryptoAPI and returns it as lower-case
 * hexadecimal text. Two small holders release the provider context and the hash object when they
 * leave scope, so each early return after a failed call frees whatever was already acquired.
 */
#include "service/Sha1.h"

#include <wincrypt.h>

#include <cwchar>
#include <vector>

namespace {

class CryptProvider {
public:
    ~CryptProvider() {
        if (handle_) CryptReleaseContext(handle_, 0);
    }
    bool Acquire() {
        return CryptAcquireContextW(&handle_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) != FALSE;
    }
    HCRYPTPROV get() const { return handle_; }

private:
    HCRYPTPROV handle_ = 0;
};

class CryptHash {
public:
    ~CryptHash() {
        if (handle_) CryptDestroyHash(handle_);
    }
    bool Create(HCRYPTPROV provider) { return CryptCreateHash(provider, CALG_SHA1, 0, 0, &handle_) != FALSE; }
    HCRYPTHASH get() const { return handle_; }

private:
    HCRYPTHASH handle_ = 0;
};

}  // namespace

DWORD CryptSha1Hex(const void* bytes, DWORD length, std::wstring& out) {
    CryptProvider provider;
    if (!provider.Acquire()) return GetLastError();
    // Declared after the provider, so it is destroyed first: the hash object goes before its
    // context is released.
    CryptHash hash;
    if (!hash.Create(provider.get())) return GetLastError();
    if (!CryptHashData(hash.get(), static_cast<const BYTE*>(bytes), length, 0)) return GetLastError();

    DWORD hashSize = 0, sizeLength = sizeof(hashSize);
    if (!CryptGetHashParam(hash.get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&hashSize), &sizeLength, 0))
        return GetLastError();
    std::vector<BYTE> digest(hashSize);
    DWORD digestLength = hashSize;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &digestLength, 0)) return GetLastError();

    out.clear();
    for (DWORD i = 0; i < digestLength; ++i) {
        wchar_t pair[3];
        // Size 3 leaves room for two hex digits and the terminator; a 20-byte SHA-1 digest gives
        // 40 characters.
        swprintf(pair, 3, L"%02x", digest[i]);
        out += pair;
    }
    return 0;
}
