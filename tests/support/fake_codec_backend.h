#pragma once
// A scripted codec backend for tests: a table of what is "installed", forced
// failures, and a log of every call with its arguments.
//
//   FakeCodecBackend fake;
//   fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvidvfw.dll"}};
//   fake.drivers = {{"MS-ADPCM", 0x04000000, {{0x0002, "Microsoft ADPCM"}}}};
//   fake.drivers[0].openFails = true;
//   fake.formatTexts = {{0x0055, "44.100 kHz, Stereo, 128 kb/s"}};
//   ScopedCodecBackend use(fake);

#include "codec_backend.h"
#include "codec_views_backend.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FakeCompressor {
    FakeCompressor() = default;
    FakeCompressor(FOURCC code, std::string driverFile, std::string shortName = {}, std::string longName = {})
        : fccHandler(code), driver(std::move(driverFile)), name(std::move(shortName)), description(std::move(longName))
    {
    }

    FOURCC fccHandler = 0;
    std::string driver;      // szDriver, UTF-8 here, UTF-16 in the record
    std::string name;        // szName
    std::string description; // szDescription
};

struct FakeFormatTag {
    DWORD tag = 0;
    std::string name; // szFormatTag
};

struct FakeAcmDriver {
    FakeAcmDriver() = default;
    FakeAcmDriver(std::string name, DWORD driverVersion, std::vector<FakeFormatTag> formatTags)
        : shortName(std::move(name)), version(driverVersion), tags(std::move(formatTags))
    {
    }

    std::string shortName;
    std::string longName;
    DWORD version = 0; // vdwDriver
    std::vector<FakeFormatTag> tags;

    bool detailsFail = false; // acmDriverDetailsA fails and leaves the record untouched
    bool openFails = false;   // acmDriverOpen fails
    // acmFormatTagDetailsA by index fails from this index on.
    std::optional<DWORD> failTagQueryAt;
    // cFormatTags as reported, when it should differ from tags.size().
    std::optional<DWORD> reportedTagCount;
};

// acmFormatDetailsA succeeds for a format whose tag has a row here, and
// fails for every other.
struct FakeFormatText {
    DWORD tag = 0;
    std::string text; // szFormat
};

enum class FakeCodecOp {
    ICInfo,
    FormatTagDetails,
    FormatDetails,
    DriverEnum,
    DriverDetails,
    DriverOpen,
    DriverClose,
};

// One call as the backend received it. The records are copies taken on
// entry, before the backend wrote anything; only those of the call's own
// kind are meaningful.
struct FakeCodecCall {
    FakeCodecOp op;
    const void* record = nullptr; // the caller's record or out-pointer
    DWORD flags = 0;
    HACMDRIVER driver = nullptr;   // had
    HACMDRIVERID driverId = nullptr; // hadid
    DWORD fccType = 0;
    DWORD fccHandler = 0;
    DWORD_PTR instance = 0;
    ACMFORMATTAGDETAILSA tagDetails{};
    ACMFORMATDETAILSA formatDetails{};
    ACMDRIVERDETAILSA driverDetails{};
    MMRESULT result = 0; // the returned value (ICInfo's BOOL too)
};

class FakeCodecBackend final : public CodecBackend {
public:
    // ICInfo by index (fccHandler below compressors.size()) lists these in this order; by
    // code it finds the first entry with exactly that code. When
    // icInfoMatchesCaseBlind is set, codes match whatever the case of their
    // ASCII letters.
    std::vector<FakeCompressor> compressors;
    bool icInfoMatchesCaseBlind = false;

    // acmDriverEnum calls back once per driver, in this order. By tag,
    // acmFormatTagDetailsA answers from the first driver that lists the tag.
    std::vector<FakeAcmDriver> drivers;
    std::vector<FakeFormatText> formatTexts;

    std::string systemDirectory;
    // Drivers that are no files: their version information, by driver name
    // (asked for as systemDirectory, a slash and the name).
    std::vector<std::pair<std::string, DriverVersionStrings>> driverVersions;
    // Driver files that DriverFileFound does not find; it finds every other.
    std::vector<std::string> missingDriverFiles;

    std::vector<FakeCodecCall> calls;

    // What LoadError answers: as a backend whose libraries failed to load.
    std::string loadError;

    // Drivers opened and not closed yet.
    int OpenDriverCount() const;
    // The identifier acmDriverEnum passes for drivers[index].
    static HACMDRIVERID DriverId(std::size_t index);

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override { return systemDirectory; }
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;
    std::string LoadError() const override { return loadError; }
    bool DriverFileFound(std::string_view driverFile) const override;

private:
    std::vector<int> openCounts_; // per driver index
    const FakeAcmDriver* DriverOf(HACMDRIVERID hadid) const;
    const FakeAcmDriver* OpenDriverOf(HACMDRIVER had) const;
};

// Two scripted views as 64-bit Windows has them, "64-bit" and "32-bit",
// asked as one through views:
//
//   FakeCodecViews fake;
//   fake.view32.compressors = {{mmioFOURCC('D', 'I', 'V', '3'), "divxc32.dll"}};
//   fake.view32.loadError = "the companion crashed"; // a view that cannot answer
//   ScopedCodecBackend use(fake.views);
struct FakeCodecViews {
    FakeCodecViews();
    CodecViewsBackend views;
    FakeCodecBackend& view64;
    FakeCodecBackend& view32;

private:
    FakeCodecViews(std::unique_ptr<FakeCodecBackend> first, std::unique_ptr<FakeCodecBackend> second);
};
