/*
 * Keeps form parameters and headers in one vector sorted by name, where names compare with only
 * the ASCII letters A to Z folded. Add copies the strings into an Entry and inserts it after every
 * entry that sorts at or before it, so equal names keep the order they were added in.
 */
#include "service/HttpClientMap.h"

#include <algorithm>
#include <new>

#include "service/HttpClientError.h"

namespace {
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }
}  // namespace

int CHttpClientMapT::CompareNames(const std::wstring& a, const std::wstring& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
        // The first differing folded unit decides, so "Ab" and "aB" compare equal and "abc" sorts
        // before "abd"; units outside 'A' to 'Z' compare unfolded.
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void CHttpClientMapT::Add(const wchar_t* name, const wchar_t* value, bool nameEncoded, bool valueEncoded,
                          bool isFile) {
    if (!name) throw httpclientexceptionW(L"CHttpClientMapT::Add: szName can not be NULL.");
    try {
        Entry entry;
        entry.name = name;
        if (value) entry.value = std::wstring(value);
        entry.nameEncoded = nameEncoded;
        entry.valueEncoded = valueEncoded;
        entry.isFile = isFile;
        // After every entry whose name sorts before or equal to the new one.
        auto at = entries_.end();
        while (at != entries_.begin() && CompareNames((at - 1)->name, entry.name) > 0) --at;
        entries_.insert(at, std::move(entry));
    } catch (const std::bad_alloc&) {
        throw httpclientexceptionW(kHttpOutOfMemory);
    }
}
