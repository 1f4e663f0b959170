// The two rules both systems' listings and walks share, as pure functions:
// which folders a walk enters, and which names a pattern matches.

#include "find_file.h"

#include <gtest/gtest.h>

namespace {

// The attribute words as Windows gives them; Linux makes up the same bits.
TEST(WalkRules, everyDirectoryIsEnteredButLinksAndHiddenOrSystemOnes)
{
    constexpr DWORD compressed = 0x800, notContentIndexed = 0x2000, encrypted = 0x4000, offline = 0x1000;
    const struct {
        DWORD attributes;
        bool entered;
    } cases[] = {
        {FA_DIREC, true},
        {FA_DIREC | FA_RDONLY, true}, // a customised folder, or 0555 under Wine
        {FA_DIREC | FA_ARCH, true},
        {FA_DIREC | compressed, true},
        {FA_DIREC | notContentIndexed, true},
        {FA_DIREC | encrypted, true},
        {FA_DIREC | offline | FA_RDONLY | FA_ARCH, true},
        {FA_DIREC | FA_HIDDEN, false},
        {FA_DIREC | FA_SYSTEM, false},
        {FA_DIREC | FA_RDONLY | FA_SYSTEM, false},
        {FA_DIREC | FA_REPARSE, false}, // a link or junction
        {FA_DIREC | FA_REPARSE | FA_RDONLY, false},
        {FA_ARCH, false},
        {FA_RDONLY, false},
        {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWalkedDirectory(c.attributes), c.entered) << std::hex << c.attributes;
}

TEST(WalkRules, namePatternMatchesTheWholeNameWithoutRegardToAsciiCase)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.avi", "clip.avi", true},
        {"*.avi", "CLIP.AVI", true},
        {"*.avi", ".avi", true},
        {"*.avi", "a.avi.avi", true},
        {"*.avi", "z.avix", false}, // its 8.3 name Z~1.AVI matches; it does not
        {"*.avi", "v.avi~", false},
        {"*.avi", "clip.avi ", false},
        {"*.avi", "avi", false},
        {"*.*", "no-dot", true},
        {"*.*", "", true},
        {"?.avi", "a.avi", true},
        {"?.avi", "ab.avi", false},
        {"*.avi", "\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE.AVI", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

} // namespace
