// Feeds arbitrary bytes, as the first bytes of a file, to the header window
// parser, and checks what it leaves in the record.

#include "avi_header_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr FOURCC auds = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC vids = mmioFOURCC('v', 'i', 'd', 's');

bool IsZero(const void* p, std::size_t size)
{
    static const AviInfo zero{};
    return std::memcmp(p, &zero, size) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader hands over at most its window; the file may be longer.
    const std::span<const std::uint8_t> window(data, std::min(size, aviHeaderWindowSize));
    AviInfo record{};
    const AviHeaderParse parse = ParseAviHeaderWindow(window, size, record);

    if (parse.result > 0 || parse.result < aviNoStreams || parse.result == aviErrorOnOpening)
        std::abort();
    if (parse.result != aviHeadersOk && !IsZero(&record, sizeof record))
        std::abort(); // a failure records nothing
    if (record.audioStreamCount < 0 || record.audioStreamCount > 3)
        std::abort();
    for (int i = 0; i < 3; ++i)
        if (record.streams[i].fccType != auds && !IsZero(&record.waveFormats[i], sizeof record.waveFormats[i]))
            std::abort(); // only an audio stream has a format
    if (record.streams[0].fccType != vids && !IsZero(&record.videoFormatFrame, sizeof record.videoFormatFrame))
        std::abort(); // only a first video stream's format is kept
    if (record.videoFormatFrame.known != 0 && record.videoFormatFrame.known != 1)
        std::abort();
    return 0;
}
