/*
 * Reads the start of a file into one static buffer, checks its signatures, then scans for stream
 * headers into the record at currentInfo. Failures pass through Fail, which leaves their reason in
 * lastErrorText.
 */
#include "avi_reader.h"

#include "avi_header_parser.h"
#include "avi_info.h"
#include "message_box.h"

#include <cstdio>
#include <string>

int lastOpenError = fileReadOk;

namespace {

int Fail(int result)
{
    std::snprintf(lastErrorText, sizeof lastErrorText, "%s", AviHeaderReasonText(result));
    return result;
}

} // namespace

int ReadAviHeaders(const char* path)
{
    // The one window every file is read into: no allocation per file.
    static std::uint8_t window[aviHeaderWindowSize];

    const FileStart file = ReadFileStart(path, window, sizeof window);
    return ReadAviHeadersFrom(path, file, std::span<const std::uint8_t>(window, file.n));
}

int ReadAviHeadersFrom(const char* path, const FileStart& file, std::span<const std::uint8_t> bytes)
{
    // Set on success too, so an earlier file's error does not linger.
    lastOpenError = file.error;
    if (file.error != fileReadOk)
        return Fail(aviErrorOnOpening);

    const AviSignatureCheck check = CheckAviSignatures(bytes, file.fileLength);
    // Comes before the result check: a cut-short RIFF file that is not AVI shows this message and
    // still returns -4.
    if (check.incomplete)
        ShowMessage(std::string(path) + " is incomplete (too small)");
    if (check.result != aviHeadersOk)
        return Fail(check.result);

    const int result = ScanStreamHeaders(bytes, *currentInfo);
    return result == aviHeadersOk ? result : Fail(result);
}
