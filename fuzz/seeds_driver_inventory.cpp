// The starting corpus of fuzz_driver_inventory: whole inventories as the
// companion writes them, from empty to one of every record with escaped
// texts, so that mutations start from records the parser takes.

#include "driver_inventory.h"
#include "seed_files.h"

namespace {

// Goes through the real serializer, so the seeds follow whatever format SerializeDriverInventory
// writes.
std::vector<std::uint8_t> Bytes(const DriverInventory& inventory)
{
    const std::string text = SerializeDriverInventory(inventory);
    return {text.begin(), text.end()};
}

DriverInventory Full()
{
    DriverInventory inventory;
    inventory.systemDirectory = "C:\\windows\\syswow64";
    DriverInventory::DriverFile file;
    file.name = "kt32.dll";
    file.found = true;
    // A percent sign, a tab and a newline in one value give the escaping something to do, as the
    // carriage return in the stereo text does.
    file.description = "50%\ttab\nline";
    file.version = "1.0.0.32";
    file.company = "Aurele Kestrin";
    inventory.files.push_back(file);
    // Only the name is set, so the corpus has a sparse file record beside the full one.
    DriverInventory::DriverFile gone;
    gone.name = "gone.dll";
    inventory.files.push_back(gone);
    DriverInventory::Compressor compressor;
    compressor.type = 0x63646976; // vidc
    // The first character sits in the low byte: 0x4B, 0x54, 0x33, 0x32 from the low end up spell
    // KT32.
    compressor.handler = 0x3233544B; // KT32
    compressor.flags = 1;
    compressor.version = 2;
    compressor.versionIcm = 0x104;
    compressor.name = "KT32";
    compressor.description = "Kinotell KT32";
    compressor.driver = "kt32.dll";
    inventory.compressors.push_back(compressor);
    DriverInventory::Format mono;
    mono.channels = 1;
    mono.samplesPerSec = 8000;
    mono.avgBytesPerSec = 1000;
    mono.blockAlign = 1;
    mono.bitsPerSample = 8;
    mono.support = 1;
    mono.text = "8000 Hz, mono";
    // Starts as a copy, so the rates, block size and support stay those of mono; only the channels
    // and the text differ.
    DriverInventory::Format stereo = mono;
    stereo.channels = 2;
    stereo.text = "8000 Hz\r, stereo";
    DriverInventory::FormatTag tag;
    tag.tag = 0x4B32;
    tag.formatSize = 18;
    tag.support = 1;
    tag.standardFormats = 2;
    tag.name = "KT32";
    tag.formats = {mono, stereo};
    DriverInventory::AudioDriver driver;
    driver.enumSupport = 1;
    driver.support = 1;
    driver.formatTagCount = 1;
    driver.shortName = "KT32";
    driver.longName = "Kinotell KT32 audio";
    driver.tags.push_back(tag);
    inventory.audioDrivers.push_back(driver);
    return inventory;
}

} // namespace

int main(int argc, char** argv)
{
    // The {} makes an inventory with nothing filled in, so the first seed is what the serializer
    // writes for no records at all.
    return WriteSeedFiles(argc, argv, {{"empty", Bytes({})}, {"full", Bytes(Full())}});
}
