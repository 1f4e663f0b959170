// The player stacks' decoders: the codes in their media types, DirectShow's
// registered pins, and the answers and rows of a stack's decoders.
#include "codec_rows.h"
#include "decoder_list_backend.h"
#include "fake_codec_backend.h"
#include "media_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The code that the test decoder below registers.
constexpr FOURCC KTMF = mmioFOURCC('K', 'T', 'M', 'F');

// Lays a GUID out as it stands in memory: the first number low byte first, then the remaining
// bytes as given. The list may hold at most 12, since the copy does not check against the 16-byte
// array; with fewer, the tail stays zero.
GuidBytes Guid(DWORD data1, std::initializer_list<BYTE> rest)
{
    GuidBytes guid{};
    for (int i = 0; i < 4; ++i)
        guid[i] = static_cast<BYTE>(data1 >> (8 * i));
    std::copy(rest.begin(), rest.end(), guid.begin() + 4);
    return guid;
}

// The major types for video and audio are themselves codes set on the same base GUID, so the
// helper for subtypes builds them as well.
const GuidBytes video = SubtypeOfCode(mmioFOURCC('v', 'i', 'd', 's'));
const GuidBytes audio = SubtypeOfCode(mmioFOURCC('a', 'u', 'd', 's'));

TEST(MediaTypes, aSubtypeOnTheBaseGuidCarriesItsCodeAndNoOtherDoes)
{
    EXPECT_EQ(KindOfMajorType(video), MediaKind::video);
    EXPECT_EQ(KindOfMajorType(audio), MediaKind::audio);
    EXPECT_EQ(KindOfMajorType(SubtypeOfCode(mmioFOURCC('t', 'x', 't', 's'))), MediaKind::other);

    EXPECT_EQ(VideoCodeOfSubtype(SubtypeOfCode(KTMF)), KTMF);
    // The case is kept: h264 comes back in small letters, not as H264.
    EXPECT_EQ(VideoCodeOfSubtype(SubtypeOfCode(mmioFOURCC('h', '2', '6', '4'))), mmioFOURCC('h', '2', '6', '4'));
    EXPECT_EQ(VideoCodeOfSubtype(SubtypeOfCode(22)), std::nullopt); // D3DFMT_X8R8G8B8: RGB32, no FourCC
    EXPECT_EQ(VideoCodeOfSubtype(GuidBytes{}), std::nullopt);        // a wildcard
    // MEDIASUBTYPE_RGB24: another base, not a code.
    EXPECT_EQ(VideoCodeOfSubtype(Guid(0xE436EB7D, {0x52, 0x4F, 0xCE, 0x11, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70})),
              std::nullopt);
    EXPECT_EQ(AudioTagOfSubtype(SubtypeOfCode(0x0055)), WORD{0x0055});
    EXPECT_EQ(AudioTagOfSubtype(SubtypeOfCode(0x1610)), WORD{0x1610});
    // A tag is a 16-bit number, so 0x10000 is refused and not cut down to 0. Zero itself names no
    // format here.
    EXPECT_EQ(AudioTagOfSubtype(SubtypeOfCode(0x10000)), std::nullopt);
    EXPECT_EQ(AudioTagOfSubtype(SubtypeOfCode(0)), std::nullopt);
}

// Each pair of digits is one character in reading order: 58 56 49 4D is X V I M. Both cases of the
// digits are taken.
TEST(MediaTypes, aMappingIsNamedByItsCodesHexDigitsFirstCharacterFirst)
{
    EXPECT_EQ(FourCCOfMappingName("61626364"), mmioFOURCC('a', 'b', 'c', 'd'));
    EXPECT_EQ(FourCCOfMappingName("5856494D"), mmioFOURCC('X', 'V', 'I', 'M'));
    EXPECT_EQ(FourCCOfMappingName("5856494d"), mmioFOURCC('X', 'V', 'I', 'M'));
    // Besides the empty name these are seven digits, nine digits, a last character that is not
    // hex, and a 0x prefix that brings the length to eight but puts an x among the digits.
    for (const char* bad : {"", "6162636", "616263640", "6162636g", "0x616263"})
        EXPECT_EQ(FourCCOfMappingName(bad), std::nullopt) << bad;
}

// A REGFILTER2 record as the filter mapper writes it: the header, each pin
// with its types' offsets, the GUIDs after them.
class FilterDataBuilder {
public:
    // One pin as a test wants it. The category and the mediums are there to shift the offsets
    // after them; their GUIDs are zeros.
    struct Pin {
        bool output = false;
        std::vector<MediaTypeGuids> types;
        bool category = false;
        DWORD mediums = 0;
    };

    // Works out the size of the part before the GUIDs first, since each offset has to be known
    // when it is written. The GUIDs are gathered on the way and appended at the end.
    std::vector<BYTE> Build(const std::vector<Pin>& pins, DWORD merit = 0x00600000) const
    {
        std::vector<BYTE> bytes;
        Le32(bytes, 2);
        Le32(bytes, merit);
        Le32(bytes, static_cast<DWORD>(pins.size()));
        Le32(bytes, 0);
        std::size_t guidCount = 0;
        // Four numbers of four bytes make the header: version, merit, pin count and a zero.
        std::size_t fixed = 16;
        // A pin takes 24 bytes: its four-byte signature and five numbers. To these come 4 for a
        // category offset, 16 for each type (signature, zero, two offsets) and 4 for each medium.
        // This sum must match what the loop below writes, or every offset points wrong.
        for (const Pin& pin : pins)
            fixed += 24 + (pin.category ? 4 : 0) + 16 * pin.types.size() + 4 * pin.mediums;
        std::vector<GuidBytes> guids;
        // Queues the GUID and returns where it will stand. The n-th call, counted from zero, gets
        // fixed + 16 * n, so the queue's order is the order in the record; equal GUIDs are stored
        // again, not shared.
        auto offsetOf = [&](const GuidBytes& guid) {
            guids.push_back(guid);
            return static_cast<DWORD>(fixed + 16 * guidCount++);
        };
        for (std::size_t p = 0; p < pins.size(); ++p) {
            const Pin& pin = pins[p];
            // The signature's first byte is the pin's number as a digit, which holds for up to ten
            // pins; the types below follow the same pattern.
            bytes.insert(bytes.end(), {static_cast<BYTE>('0' + p), 'p', 'i', '3'});
            // Bit 0x8 marks an output pin; an input pin has no flag set.
            Le32(bytes, pin.output ? 0x8 : 0);
            Le32(bytes, 1);
            Le32(bytes, static_cast<DWORD>(pin.types.size()));
            Le32(bytes, pin.mediums);
            Le32(bytes, pin.category ? 1 : 0);
            if (pin.category)
                Le32(bytes, offsetOf(GuidBytes{}));
            for (std::size_t t = 0; t < pin.types.size(); ++t) {
                bytes.insert(bytes.end(), {static_cast<BYTE>('0' + t), 't', 'y', '3'});
                Le32(bytes, 0);
                // Separate statements keep the major type's GUID queued ahead of the subtype's.
                Le32(bytes, offsetOf(pin.types[t].major));
                Le32(bytes, offsetOf(pin.types[t].subtype));
            }
            for (DWORD m = 0; m < pin.mediums; ++m)
                Le32(bytes, offsetOf(GuidBytes{}));
        }
        for (const GuidBytes& guid : guids)
            bytes.insert(bytes.end(), guid.begin(), guid.end());
        return bytes;
    }

private:
    static void Le32(std::vector<BYTE>& bytes, DWORD value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
};

TEST(FilterData, theInputPinsTypesAndAnOutputPinAreRead)
{
    const MediaTypeGuids ktds{video, SubtypeOfCode(mmioFOURCC('K', 'T', 'D', 'S'))};
    const MediaTypeGuids mp3{audio, SubtypeOfCode(0x0055)};
    // The input pin has a category and a medium, so its types do not stand at the plain distance.
    // It takes 24 + 4 + 32 + 4 = 64 bytes and the output pin 40, which puts the GUIDs at 120.
    // Eight of them follow, 248 bytes in all.
    const std::vector<BYTE> decoder = FilterDataBuilder().Build(
        {{.types = {ktds, mp3}, .category = true, .mediums = 1}, {.output = true, .types = {{video, GuidBytes{}}}}});
    const std::optional<FilterPins> pins = ParseFilterData(decoder);
    ASSERT_TRUE(pins);
    EXPECT_TRUE(pins->hasOutput);
    EXPECT_EQ(pins->merit, 0x00600000u);
    // The output pin's type is not among them: it only sets hasOutput.
    EXPECT_EQ(pins->inputs, (std::vector<MediaTypeGuids>{ktds, mp3}));

    const std::optional<FilterPins> renderer = ParseFilterData(FilterDataBuilder().Build({{.types = {ktds}}}));
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->hasOutput);

    // Every cut of the record is refused, and so is an offset past its end.
    for (std::size_t size = 0; size < decoder.size(); ++size)
        EXPECT_FALSE(ParseFilterData(std::span(decoder.data(), size))) << size;
    std::vector<BYTE> outside = decoder;
    // Header, pin, category offset, then the type's signature and zero: byte 52. The offset there
    // was 136, the second GUID; with its low byte 0xFF it is 255, past the 248 bytes.
    outside[16 + 24 + 4 + 8] = 0xFF; // the first type's major offset
    EXPECT_FALSE(ParseFilterData(outside));
    std::vector<BYTE> version1 = decoder;
    version1[0] = 1;
    EXPECT_FALSE(ParseFilterData(version1));
}

// The first decoder has no DLL, version or maker and takes one code and one tag. The second takes
// two codes and no tag.
DecoderList Stack()
{
    DecoderList list;
    list.systemDirectory = "C:\\windows\\system32";
    list.decoders = {
        {"Kinotell test MFT", "", std::nullopt, std::nullopt, 0, {KTMF}, {0x4B4D}},
        {"Wine H.264 decoder", "winegstreamer.dll", "8.0", "The Wine Project", 0x08000000,
         {mmioFOURCC('H', '2', '6', '4'), mmioFOURCC('A', 'V', 'C', '1')}, {}},
    };
    // KTM2 is registered by no decoder and is reachable only through this mapping to KTMF.
    list.videoMappings = {{mmioFOURCC('K', 'T', 'M', '2'), KTMF}};
    return list;
}

bool Installed(CodecBackend& backend, FOURCC code)
{
    ICINFO info{};
    return backend.ICInfo(ICTYPE_VIDEO, code, &info) != 0;
}

TEST(DecoderList, aCodeIsTakenExactlyAsRegisteredOrThroughTheStacksMapping)
{
    DecoderListCodecBackend stack(Stack());
    EXPECT_TRUE(Installed(stack, KTMF));
    // Case matters in this backend: ktmf is another code than KTMF.
    EXPECT_FALSE(Installed(stack, mmioFOURCC('k', 't', 'm', 'f')));
    EXPECT_TRUE(Installed(stack, mmioFOURCC('K', 'T', 'M', '2')));
    EXPECT_FALSE(Installed(stack, mmioFOURCC('K', 'T', '6', '4')));

    ICINFO info{};
    ASSERT_TRUE(stack.ICInfo(ICTYPE_VIDEO, mmioFOURCC('K', 'T', 'M', '2'), &info));
    // The record names the code that was asked, not the KTMF it was mapped to.
    EXPECT_EQ(info.fccHandler, mmioFOURCC('K', 'T', 'M', '2'));
    EXPECT_EQ(WideToAnsi(info.szDriver, std::size(info.szDriver)), "no DLL registered");
    // The driver field holds a text where the decoder has no DLL. It has to count as found, or the
    // codec would read as one whose driver file is missing.
    EXPECT_TRUE(stack.DriverFileFound("no DLL registered"));

    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = 0x4B4D;
    EXPECT_EQ(stack.acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
    EXPECT_STREQ(tag.szFormatTag, ""); // the decoder does not name the format; the analysis's table does
    tag.dwFormatTag = 0x0055;
    EXPECT_NE(stack.acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
}

// DirectShow reaches Video for Windows and the audio compression manager
// through its wrappers: what they have is installed, with their driver.
TEST(DecoderList, aWrappedManagersCodecsAreTheStacksToo)
{
    // Declared before the stack that is given its address, so it outlives the stack. GONE is
    // registered with its file missing, and the stack must apply that check to the managers'
    // codecs too.
    FakeCodecBackend managers;
    managers.compressors = {{mmioFOURCC('K', 'T', '6', '4'), "kt64.dll"}, {mmioFOURCC('G', 'O', 'N', 'E'), "gone.dll"}};
    managers.missingDriverFiles = {"gone.dll"};
    managers.drivers = {{"MS-ADPCM", 0x04000000, {{0x0002, "Microsoft ADPCM"}}}};
    DecoderListCodecBackend stack(Stack(), &managers);

    ICINFO info{};
    ASSERT_TRUE(stack.ICInfo(ICTYPE_VIDEO, mmioFOURCC('K', 'T', '6', '4'), &info));
    EXPECT_EQ(WideToAnsi(info.szDriver, std::size(info.szDriver)), "kt64.dll");
    // The stack's own list does not know kt64.dll, so the managers have to be reflected in this
    // answer as well.
    EXPECT_TRUE(stack.DriverFileFound("kt64.dll"));
    EXPECT_FALSE(Installed(stack, mmioFOURCC('G', 'O', 'N', 'E')));
    ACMFORMATTAGDETAILSA tag{};
    tag.cbStruct = sizeof tag;
    tag.dwFormatTag = 0x0002;
    EXPECT_EQ(stack.acmFormatTagDetailsA(nullptr, &tag, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);

    // The pages list the stack's own decoders only.
    const ScopedCodecBackend use(stack);
    // KT64 answers as installed above and yet has no row.
    for (const CodecRow& row : ListVideoCodecs(std::strcmp))
        EXPECT_NE(row.id, "KT64");
}

// Joins a row's cells into one text, so that a whole list can be compared at once and a difference
// shows in the message. The programs cell is left out.
std::vector<std::string> Cells(const std::vector<CodecRow>& rows)
{
    std::vector<std::string> cells;
    for (const CodecRow& row : rows)
        cells.push_back(row.id + "|" + row.name + "|" + row.version + "|" + row.company);
    return cells;
}

TEST(DecoderList, thePagesListARowForEachCodeOfEachDecoderWithItsDll)
{
    DecoderListCodecBackend stack(Stack());
    const ScopedCodecBackend use(stack);
    // The decoder with two codes gives two rows alike but for the id, and KTM2 gives none, since a
    // mapping is not a decoder's own code.
    EXPECT_EQ(Cells(ListVideoCodecs(std::strcmp)),
              (std::vector<std::string>{"AVC1|Wine H.264 decoder|8.0|The Wine Project (winegstreamer.dll)",
                                        "H264|Wine H.264 decoder|8.0|The Wine Project (winegstreamer.dll)",
                                        "KTMF|Kinotell test MFT||No Version Info available (no DLL registered)"}));
    // The decoder has no version number, so the zero is formatted like any other, and the text
    // standing in for the DLL fills the company cell.
    EXPECT_EQ(Cells(ListAudioCodecs(std::strcmp)),
              (std::vector<std::string>{"0x4B4D|Kinotell test MFT|0.0 .0|no DLL registered"}));
}

TEST(DecoderList, aStackThatCouldNotBeAskedSaysWhyAndHasNothing)
{
    DecoderList list;
    // The list has the error and no decoders; the backend passes the text on unchanged.
    list.error = "Media Foundation could not start: mfplat.dll could not be loaded (error 126)";
    DecoderListCodecBackend stack(list);
    EXPECT_EQ(stack.LoadError(), list.error);
    EXPECT_FALSE(Installed(stack, KTMF));
}

} // namespace
