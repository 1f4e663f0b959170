/*
 * Supplies a fake codec set and six small files, each with the row and box a scan should give for
 * it. The expectations hold only while that codec set is installed.
 */
#include "scan_cases.h"

#include "codec_tables.h"

namespace {

riff::Bytes Avi(const char* video, std::uint16_t audioTag)
{
    riff::WaveFormat wave;
    wave.formatTag = audioTag;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(video)),
                          riff::audioStreamList(riff::audioHeader(), wave)});
}

// The analysis stops at the second stream, which is not audio (-4).
riff::Bytes TwoVideoStreams(const char* video)
{
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(video)),
                          riff::videoStreamList(riff::videoHeader(video))});
}

} // namespace

FakeCodecBackend ScanCaseCodecs()
{
    FakeCodecBackend fake;
    fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid.dll", "", ""}};
    FakeAcmDriver driver;
    driver.shortName = "L3";
    driver.version = 0x01020003;
    driver.tags = {{0x0055, "MPEG Layer-3"}};
    fake.drivers = {driver};
    return fake;
}

std::vector<ScanCase> ScanCases()
{
    // These names come from the built-in tables, as expected where no fake driver names the
    // format. The MP3 name is written out because it is the driver's own.
    const std::string xvid = LookupVideoCodecName("XVID");
    const std::string cvid = LookupVideoCodecName("CVID");
    const std::string wma = LookupAudioFormatName(0x0161);
    // The leading letters fix the order by name. Icon 1 means both codecs are found, 2 only audio,
    // 3 only video, and 0 neither, or nothing analysed as in f.
    return {
        {"a both.avi", Avi("XVID", 0x0055), 1, {xvid, "MPEG Layer-3"}, 0, ""},
        {"b video only.avi", Avi("XVID", 0x0161), 3, {xvid, wma}, 0, ""},
        {"c audio only.avi", Avi("CVID", 0x0055), 2, {cvid, "MPEG Layer-3"}, 0, ""},
        {"d neither.avi", Avi("CVID", 0x0161), 0, {cvid, wma}, 0, ""},
        {"e second stream video.avi", TwoVideoStreams("XVID"), 3, {xvid}, -4, "The 2nd stream is not audio"},
        {"f not riff.avi", riff::Bytes(40, 0x20), 0, {}, -1, "Not a RIFF file"},
    };
}

std::string ScanCaseBox(const ScanCase& file, const std::string& path)
{
    return "Opening error " + std::to_string(file.error) + " for " + path + " : " + file.reason;
}
