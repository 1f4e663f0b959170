/*
 * Checks the conversions between byte text and wide text, and what the codec questions answer
 * while no backend is set. The sizes passed to AnsiToWide count 16-bit units and include the
 * closing zero, so a buffer of four holds three characters at most.
 */
#include "codec_backend.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

TEST(WideTexts, roundTripKeepsEveryCharacter)
{
    const std::string name = "pilote vidéo \xF0\x9F\x8E\xAC.dll"; // with a character beyond the 16-bit plane
    WCHAR wide[128];
    AnsiToWide(name, wide, std::size(wide));
    // Thirteen units come before the pair, é being one of them. 0x1F3AC less 0x10000 is 0xF3AC:
    // its upper ten bits, 0x3C, give 0xD83C and its lower ten, 0x3AC, give 0xDFAC.
    EXPECT_EQ(wide[13], 0xD83C);
    EXPECT_EQ(wide[14], 0xDFAC);
    EXPECT_EQ(WideToAnsi(wide, std::size(wide)), name);
}

TEST(WideTexts, malformedInputBecomesReplacementCharacters)
{
    const WCHAR loneSurrogates[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    EXPECT_EQ(WideToAnsi(loneSurrogates, std::size(loneSurrogates)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");

    WCHAR wide[16];
    // The literal is split after \xE9 because a following b would be read as another hex digit of
    // the escape.
    AnsiToWide("a\xC3(\xE9" "b\xC0\xAF", wide, std::size(wide)); // cut sequence, stray lead, overlong '/'
    EXPECT_EQ(std::u16string(wide), u"a\uFFFD(\uFFFDb\uFFFD\uFFFD");
}

TEST(WideTexts, bothDirectionsStayInsideTheirBuffers)
{
    const WCHAR unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(WideToAnsi(unterminated, std::size(unterminated)), "abc");
    EXPECT_EQ(WideToAnsi(nullptr, 10), "");

    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    AnsiToWide("ab\xF0\x9F\x8E\xAC", wide, 4); // the pair does not fit beside its zero
    EXPECT_EQ(std::u16string(wide), u"ab");
    AnsiToWide("abcdef", wide, 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
}

TEST(CodecServices, withoutABackendEveryQueryFails)
{
    // The failures below mean something only while no backend is set.
    ASSERT_EQ(GetCodecBackend(), nullptr);
    ICINFO icinfo{};
    EXPECT_EQ(ICInfo(ICTYPE_VIDEO, 0, &icinfo), 0);
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    EXPECT_NE(acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
    EXPECT_NE(acmDriverEnum([](HACMDRIVERID, DWORD_PTR, DWORD) -> BOOL { return 1; }, 0, 0), MMSYSERR_NOERROR);
    HACMDRIVER had = nullptr;
    EXPECT_NE(acmDriverOpen(&had, nullptr, 0), MMSYSERR_NOERROR);
}

} // namespace
