// Where a redirect's "Location" sends a ranged request.
#include <gtest/gtest.h>

#include "base/TextConv.h"
#include "download/RedirectTarget.h"

namespace {

// Absolute locations come back unchanged, scheme case included. "//" borrows only the scheme. A
// leading "/" keeps host and port but drops the query of the address asked. A bare name replaces
// the last path segment. ".." is left in place, a fragment is cut off, and an empty location gives
// an empty target.
TEST(RedirectTarget, LocationsOfEveryFormResolveAgainstTheAddressAsked) {
    const wchar_t base[] = L"https://cdn.example.com:8443/game/v1/setup.bin?sig=abc";
    struct Case {
        const wchar_t* location;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"http://other.example.net/x/setup.bin?t=1", L"http://other.example.net/x/setup.bin?t=1"},
        {L"HTTPS://Other.example.net/a", L"HTTPS://Other.example.net/a"},
        {L"//mirror.example.org/b/setup.bin", L"https://mirror.example.org/b/setup.bin"},
        {L"/moved/setup.bin?sig=def", L"https://cdn.example.com:8443/moved/setup.bin?sig=def"},
        {L"setup2.bin", L"https://cdn.example.com:8443/game/v1/setup2.bin"},
        {L"../v2/setup.bin", L"https://cdn.example.com:8443/game/v1/../v2/setup.bin"},
        {L"/a/b#part", L"https://cdn.example.com:8443/a/b"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveLocation(base, c.location), c.target) << WideToUtf8(c.location);
    }
    // A base with no path still gets a "/" before the name.
    EXPECT_EQ(ResolveLocation(L"http://host.example", L"file.bin"), L"http://host.example/file.bin");
    // A base that cannot be parsed resolves nothing.
    EXPECT_EQ(ResolveLocation(L"not an address", L"/file.bin"), L"");
}

TEST(RedirectTarget, OnlyRedirectStatusesAreFollowed) {
    // 300, 304 and 305 are 3xx codes too but must not be followed.
    for (DWORD status : {301u, 302u, 303u, 307u, 308u}) EXPECT_TRUE(IsRedirectStatus(status)) << status;
    for (DWORD status : {200u, 206u, 304u, 305u, 300u, 404u, 416u}) EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

}  // namespace
