#pragma once
// Name/value multimap of the form client: parameters and extra headers,
// kept in body order (names compared with ASCII letters folded; equal
// names keep the order they were added in).
#include <optional>
#include <string>
#include <vector>

class CHttpClientMapT {
public:
    struct Entry {
        std::wstring name;
        std::optional<std::wstring> value;  // absent value: nothing after '='
        bool nameEncoded = false;
        bool valueEncoded = false;
        bool isFile = false;
    };

    // Throws httpclientexceptionW: code 0 for a null name, 102 out of memory.
    void Add(const wchar_t* name, const wchar_t* value, bool nameEncoded = false, bool valueEncoded = false,
             bool isFile = false);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](size_t i) const { return entries_[i]; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    // <0, 0, >0: 'A'-'Z' folded to 'a'-'z', then code-unit order.
    static int CompareNames(const std::wstring& a, const std::wstring& b);

private:
    std::vector<Entry> entries_;
};
