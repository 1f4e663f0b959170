/*
 * Builds one DriverInventory by asking the codec managers for everything they list.
 * CollectDriverInventory first walks the video compressors by index, noting each driver file once,
 * then has acmDriverEnum call CollectAudioDriver for the audio drivers. That callback opens a
 * driver, reads its format tags, and passes each to CollectFormats before storing it. An
 * AudioCollection carries the inventory and a running format count through the callback's instance
 * value, so the limit on formats covers the drivers together. A failed query ends or shortens its
 * own part of the inventory and leaves the rest in place.
 */
#include "collect_driver_inventory.h"

#include "acm.h"
#include "codec_backend.h"
#include "driver_version_info.h"
#include "vfw.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// A driver that reports more formats than a tag can list, or a format larger
// than a format can be, is asked no further.
constexpr DWORD maxFormatSize = 4096;

// A field filled to its last byte has no zero; std::find then gives field + N and the whole field
// is taken.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, std::find(field, field + N, '\0'));
}

// Several compressors may name the same driver file, so a name already entered is not looked up
// again. The comparison is exact: names differing only in case get separate entries.
void AddDriverFile(DriverInventory& inventory, const std::string& name)
{
    if (name.empty())
        return;
    for (const DriverInventory::DriverFile& file : inventory.files)
        if (file.name == name)
            return;
    const DriverVersionInfo version = ReadDriverVersionInfo(name);
    inventory.files.push_back(
        {name, CodecDriverFileFound(name), version.fileDescription, version.fileVersion, version.companyName});
}

// Appends the tag's formats to tag.formats by asking the open driver for index 0, 1, 2 and so on.
// It stops at the tag's own count, at either inventory limit, or at the first failing query.
void CollectFormats(HACMDRIVER had, DriverInventory::FormatTag& tag, std::size_t& total)
{
    // The smallest size accepted is WAVEFORMATEX without its trailing cbSize: 18 - 2 = 16 bytes,
    // the size of a plain PCM format.
    if (tag.formatSize < sizeof(WAVEFORMATEX) - sizeof(WORD) || tag.formatSize > maxFormatSize)
        return;
    // A tag may report 16 bytes, but the buffer is accessed as an 18-byte WAVEFORMATEX, so it is
    // never smaller than that.
    std::vector<unsigned char> buffer(std::max<std::size_t>(tag.formatSize, sizeof(WAVEFORMATEX)));
    for (DWORD index = 0; index < tag.standardFormats && tag.formats.size() < maxInventoryFormatsPerTag
         && total < maxInventoryFormats;
         ++index) {
        // The buffer is reused, so bytes of the previous format must not remain where the driver
        // writes fewer.
        std::fill(buffer.begin(), buffer.end(), 0);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
        wf->wFormatTag = static_cast<WORD>(tag.tag);
        ACMFORMATDETAILSA details{};
        details.cbStruct = sizeof details;
        details.dwFormatIndex = index;
        details.dwFormatTag = tag.tag;
        details.pwfx = wf;
        details.cbwfx = tag.formatSize;
        if (acmFormatDetailsA(had, &details, ACM_FORMATDETAILSF_INDEX) != MMSYSERR_NOERROR)
            break;
        // Copies the first 16 bytes only; cbSize stays zero, as a 16-byte format does not have it.
        WAVEFORMATEX format{};
        std::copy_n(buffer.data(), sizeof format - sizeof(WORD), reinterpret_cast<unsigned char*>(&format));
        // An answer for another tag is skipped without counting toward the total, and the next
        // index is still asked.
        if (format.wFormatTag != tag.tag)
            continue;
        tag.formats.push_back({format.nChannels, format.nSamplesPerSec, format.nAvgBytesPerSec, format.nBlockAlign,
                               format.wBitsPerSample, details.fdwSupport, FieldText(details.szFormat)});
        ++total;
    }
}

struct AudioCollection {
    DriverInventory* inventory;
    std::size_t formats = 0;
};

// Called by acmDriverEnum once per driver: returning 0 stops the enumeration, 1 goes on to the
// next driver.
BOOL CollectAudioDriver(HACMDRIVERID hadid, DWORD_PTR instance, DWORD support)
{
    AudioCollection& collection = *reinterpret_cast<AudioCollection*>(instance);
    std::vector<DriverInventory::AudioDriver>& drivers = collection.inventory->audioDrivers;
    if (drivers.size() >= maxInventoryAudioDrivers)
        return 0;
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    if (acmDriverDetailsA(hadid, &details, 0) != MMSYSERR_NOERROR)
        return 1; // as the codec page, which lists no tag of such a driver
    DriverInventory::AudioDriver driver;
    driver.enumSupport = support;
    driver.type = details.fccType;
    driver.component = details.fccComp;
    driver.manufacturer = details.wMid;
    driver.product = details.wPid;
    driver.acmVersion = details.vdwACM;
    driver.driverVersion = details.vdwDriver;
    driver.support = details.fdwSupport;
    driver.formatTagCount = details.cFormatTags;
    driver.filterTagCount = details.cFilterTags;
    driver.shortName = FieldText(details.szShortName);
    driver.longName = FieldText(details.szLongName);
    driver.copyright = FieldText(details.szCopyright);
    driver.licensing = FieldText(details.szLicensing);
    driver.features = FieldText(details.szFeatures);
    // A driver that cannot be opened is still recorded with the details read above, but with no
    // tags.
    HACMDRIVER had = nullptr;
    if (acmDriverOpen(&had, hadid, 0) == MMSYSERR_NOERROR) {
        for (DWORD index = 0; index < details.cFormatTags && index < maxInventoryTagsPerDriver; ++index) {
            ACMFORMATTAGDETAILSA tagDetails{};
            tagDetails.cbStruct = sizeof tagDetails;
            tagDetails.dwFormatTagIndex = index;
            if (acmFormatTagDetailsA(had, &tagDetails, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
                break;
            DriverInventory::FormatTag tag;
            tag.tag = tagDetails.dwFormatTag;
            tag.formatSize = tagDetails.cbFormatSize;
            tag.support = tagDetails.fdwSupport;
            tag.standardFormats = tagDetails.cFormats;
            tag.name = FieldText(tagDetails.szFormatTag);
            // Must run before the tag is moved into the driver, as it fills tag.formats.
            CollectFormats(had, tag, collection.formats);
            driver.tags.push_back(std::move(tag));
        }
        acmDriverClose(had, 0);
    }
    drivers.push_back(std::move(driver));
    return 1;
}

} // namespace

DriverInventory CollectDriverInventory()
{
    DriverInventory inventory;
    if (const CodecBackend* backend = GetCodecBackend())
        inventory.systemDirectory = backend->SystemDirectory();
    ICINFO info{};
    for (DWORD index = 0; index < maxInventoryCompressors; ++index) {
        // Starts each query from a cleared record, so no text or flag of the previous compressor
        // carries over.
        info = ICINFO{};
        info.dwSize = sizeof info;
        if (!ICInfo(ICTYPE_VIDEO, index, &info))
            break;
        DriverInventory::Compressor c;
        c.type = info.fccType;
        c.handler = info.fccHandler;
        c.flags = info.dwFlags;
        c.version = info.dwVersion;
        c.versionIcm = info.dwVersionICM;
        c.name = WideToAnsi(info.szName, std::size(info.szName));
        c.description = WideToAnsi(info.szDescription, std::size(info.szDescription));
        c.driver = WideToAnsi(info.szDriver, std::size(info.szDriver));
        AddDriverFile(inventory, c.driver);
        inventory.compressors.push_back(std::move(c));
    }
    // The callback gets the address of this local, which is enough because acmDriverEnum makes its
    // calls before it returns.
    AudioCollection audio{&inventory};
    acmDriverEnum(CollectAudioDriver, reinterpret_cast<DWORD_PTR>(&audio), 0);
    return inventory;
}
