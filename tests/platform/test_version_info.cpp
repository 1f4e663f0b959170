// The version resource reader of PE files and the driver version
// information read through it.

#include "driver_version_info.h"
#include "fake_codec_backend.h"
#include "pe_builder.h"
#include "pe_version_resource.h"
#include "riff_builder.h"
#include "version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A block as GetFileVersionInfoA fills it, made from resource bytes.
Bytes BlockOf(const Bytes& resource, std::size_t size)
{
    // The size may be smaller or larger than the resource. A refusal by MakeBlock is recorded as a
    // failure without ending the test, so a block comes back in either case.
    Bytes block(size);
    EXPECT_TRUE(versioninfo::MakeBlock(resource, block));
    return block;
}

// Gives nullopt when the query fails, so a missing value stays apart from an empty one, which
// comes back as "". The reported length has to count the terminating zero: for "1.3.7" it must be
// 6.
std::optional<std::string> Text(const Bytes& block, const char* name)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), name, &value, &length))
        return std::nullopt;
    const auto* text = static_cast<const char*>(value);
    EXPECT_EQ(length, std::strlen(text) + 1);
    return std::string(text);
}

// The middle part is a string table's key, four hexadecimal digits of language and four of code
// page: 0x0409 and 0x04E4. It is also the key the driver information falls back to when no
// translation is given.
const char* const description = "\\StringFileInfo\\040904E4\\FileDescription";
const char* const version = "\\StringFileInfo\\040904E4\\FileVersion";
const char* const company = "\\StringFileInfo\\040904E4\\CompanyName";

// The root node's wLength, which bounds every query of the block.
std::size_t RootLength(const Bytes& block) { return static_cast<std::size_t>(block[0] | block[1] << 8); }

// The translation pair and the table's key must agree, 0x0409 and 0x04E4 giving 040904E4, or a
// reader that goes by the translation would miss the three strings.
Bytes TypicalResource()
{
    return pe::versionResource("040904E4",
                               {{"CompanyName", u"Acme Video"},
                                {"FileDescription", u"Acme MPEG-4 codec"},
                                {"FileVersion", u"1.3.7"}},
                               pe::Translation{0x0409, 0x04E4});
}

// Reads the version information whole: the size is asked for first, then a block of exactly that
// size is filled. Meant for files that have a version resource, since a size of 0 would fail the
// expectation.
Bytes FileBlock(const std::filesystem::path& path)
{
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    Bytes block(size);
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    return block;
}

// ---- The platform's functions over files ----

TEST(VersionInfo, readsTheResourceOfPe32AndPe32PlusImages)
{
    riff::TempDir dir;
    // Two switches give four images, PE32 and PE32+ each in a plain and a more crowded resource
    // layout. The same checks run on all of them, so a reader bound to one header size or to the
    // first directory entry fails here.
    for (const bool pe32Plus : {false, true}) {
        for (const bool otherResourcesFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pe32Plus " << pe32Plus << ", others first " << otherResourcesFirst);
            // The second layout also names the version resource and lists it in two languages.
            const pe::ImageOptions options{.pe32Plus = pe32Plus,
                                           .otherResourcesFirst = otherResourcesFirst,
                                           .languages = otherResourcesFirst ? std::vector<std::uint16_t>{0x407, 0x409}
                                                                            : std::vector<std::uint16_t>{0x409},
                                           .namedVersion = otherResourcesFirst};
            const auto path = dir.write("codec.dll", pe::image(TypicalResource(), options));
            // Any value but 0 will do: it shows that the function really writes 0 to the handle
            // instead of leaving it alone.
            DWORD handle = 7;
            // The size is that of the resource data, not of the file, and nothing is added for the
            // converted texts, which stay in the space of their UTF-16 form.
            EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), TypicalResource().size());
            EXPECT_EQ(handle, 0u);
            const Bytes block = FileBlock(path);

            EXPECT_EQ(Text(block, description), "Acme MPEG-4 codec");
            EXPECT_EQ(Text(block, version), "1.3.7");
            EXPECT_EQ(Text(block, company), "Acme Video");
            // This path also lacks the leading backslash, which a query may leave out.
            EXPECT_EQ(Text(block, "stringfileinfo\\040904e4\\FILEVERSION"), "1.3.7") << "keys match case-blind";
            EXPECT_EQ(Text(block, "\\StringFileInfo\\040904E4\\Comments"), std::nullopt);

            void* value = nullptr;
            UINT length = 0;
            // The queries whose pointers are read below are asserted, because a failed one would
            // leave a null pointer to be followed.
            ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
            ASSERT_EQ(length, 4u);
            const auto* pair = static_cast<const std::uint8_t*>(value);
            // The entry is two little-endian 16-bit words, language first: 0x0409 lies in memory
            // as 09 04 and 0x04E4 as E4 04.
            EXPECT_EQ(Bytes(pair, pair + 4), (Bytes{0x09, 0x04, 0xE4, 0x04}));
            // A lone backslash asks for the root's own value, VS_FIXEDFILEINFO. Its 13 fields of 4
            // bytes make the 52 bytes expected, and the first field is the signature checked
            // below.
            ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
            EXPECT_EQ(length, 52u);
            std::uint32_t signature = 0;
            std::memcpy(&signature, value, 4);
            EXPECT_EQ(signature, 0xFEEF04BDu);
        }
    }
}

TEST(VersionInfo, filesWithoutVersionResourceHaveNone)
{
    riff::TempDir dir;
    Bytes elf = riff::repeat(0, 200);
    // The literal is split because the E would otherwise be read as one more digit of the
    // hexadecimal escape.
    std::memcpy(elf.data(), "\x7F" "ELF", 4);
    Bytes notPe = pe::image(TypicalResource());
    // One letter of the signature changes and the version resource stays in place further on, so
    // the reader has to give up at the header and not search for the resource.
    notPe[0x40] = 'N'; // "NE\0\0": not a PE header
    const struct {
        const char* name;
        std::filesystem::path path;
    } cases[] = {
        {"missing", dir.path() / "missing.dll"},
        {"directory", dir.path()},
        {"empty", dir.write("empty.dll", {})},
        {"only MZ", dir.write("mz.dll", {'M', 'Z'})},
        {"shared object", dir.write("libcodec.so", elf)},
        {"old executable", dir.write("old.exe", notPe)},
        {"no version resource", dir.write("plain.dll", pe::imageWithoutVersion())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD handle = 7;
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path.c_str(), &handle), 0u);
        // There is room enough for a small resource, so the refusal cannot come from a block that
        // is too short.
        Bytes block(4096);
        EXPECT_FALSE(GetFileVersionInfoA(c.path.c_str(), 0, 4096, block.data()));
    }
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

// A driver file is read where its headers say the resources lie, not whole:
// here they stand 256 MiB into a sparse file.
TEST(VersionInfo, resourcesFarIntoALargeFileAreFound)
{
    riff::TempDir dir;
    Bytes image = pe::image(TypicalResource());
    // The bytes are taken in the host's order, which matches the image's little-endian fields on a
    // little-endian machine. Copying them avoids a read at an address that may not be aligned.
    const auto le32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, image.data() + at, 4);
        return v;
    };
    // The DOS header holds the offset of the PE signature at 0x3C.
    const std::size_t pe = le32(0x3C);
    // SizeOfOptionalHeader lies 16 bytes into the COFF header, which follows the 4-byte signature,
    // hence 20. The size differs between PE32 and PE32+, so it is read and not assumed.
    const std::size_t optionalSize = static_cast<std::size_t>(image[pe + 20] | image[pe + 21] << 8);
    // Signature and COFF header take 24 bytes, then comes the optional header, then the section
    // table. Skipping one entry of 40 bytes and going 20 into the next reaches PointerToRawData.
    const std::size_t rsrcRawOffset = pe + 24 + optionalSize + 40 + 20; // the second section's
    const std::uint32_t nearOffset = le32(rsrcRawOffset);
    // Takes everything from the section's data to the end of the image, which relies on that
    // section being the last one in the file.
    const Bytes resources(image.begin() + nearOffset, image.end());
    const std::uint32_t farOffset = 256u << 20;
    // Only the place in the file changes. The section keeps its virtual address, and the resource
    // entries, which hold virtual addresses, still lead to the right bytes.
    std::memcpy(image.data() + rsrcRawOffset, &farOffset, 4);
    image.resize(nearOffset);

    const auto path = dir.write("far.dll", image);
    // Growing the file leaves a hole that takes hardly any disk space where sparse files are
    // supported. The bytes appended next therefore begin exactly at farOffset, 268435456.
    std::filesystem::resize_file(path, farOffset);
    {
        // The inner scope closes the stream, so the bytes have reached the file before it is read
        // below.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(resources.data()), static_cast<std::streamsize>(resources.size()));
    }

    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), TypicalResource().size());
    Bytes block(4096);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, 4096, block.data()));
    EXPECT_EQ(Text(block, description), "Acme MPEG-4 codec");
}

TEST(VersionInfo, textsBecomeUtf8CutToTheRoomTheyHad)
{
    // Each text keeps the bytes its UTF-16 form took: characters of three
    // UTF-8 bytes may not all fit and the text ends before the first that does not.
    const Bytes block = BlockOf(pe::versionResource("040904E4",
                                                    {{"CompanyName", u"Société Générale"},
                                                     {"FileDescription", u"映像コーデック"},
                                                     {"FileVersion", u"v\U0001F3AC2"}},
                                                    std::nullopt),
                                4096);
    // 16 characters, four of them accented, need 20 bytes and a zero in UTF-8. The UTF-16 form had
    // 34, so nothing is cut.
    EXPECT_EQ(Text(block, company), "Société Générale");
    // 7 characters and the zero had 16 bytes: 5 characters of 3 bytes fit.
    EXPECT_EQ(Text(block, description), "映像コーデ");
    // The character beyond U+FFFF is a surrogate pair in UTF-16, so the text took 10 bytes with
    // its zero and needs 7 in UTF-8. The escape has exactly eight digits, which leaves the 2 as a
    // character of its own.
    EXPECT_EQ(Text(block, version), "v\U0001F3AC2");
}

// Tries each block size from the smallest allowed up to the whole resource. At any size a value is
// either found complete and equal to that of the whole block, or not found, and one found once
// must be found at all larger sizes.
TEST(VersionInfo, blockCutShortFindsOnlyValuesItWhollyHolds)
{
    const Bytes resource = TypicalResource();
    const Bytes whole = BlockOf(resource, resource.size());
    const char* const names[] = {description, version, company, "\\VarFileInfo\\Translation", "\\"};
    // Tells for each name whether the block one byte smaller already held the value.
    std::vector<bool> foundBefore(std::size(names), false);
    for (std::size_t size = versioninfo::minBlockSize; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        const Bytes cut = BlockOf(resource, size);
        EXPECT_EQ(RootLength(cut), size) << "the root's wLength is cut to the bytes held";
        for (std::size_t i = 0; i < std::size(names); ++i) {
            void* value = nullptr;
            UINT length = 0;
            void* wholeValue = nullptr;
            UINT wholeLength = 0;
            ASSERT_TRUE(VerQueryValueA(whole.data(), names[i], &wholeValue, &wholeLength));
            const bool found = VerQueryValueA(cut.data(), names[i], &value, &length) != 0;
            // Fails only when the smaller block had the value and this one has not, so a value may
            // appear as the block grows but may not vanish again.
            EXPECT_TRUE(found || !foundBefore[i]) << names[i] << " is lost in a larger block";
            foundBefore[i] = found;
            if (!found) {
                EXPECT_EQ(value, nullptr);
                continue;
            }
            // Whatever is found is the whole value, inside the block.
            const auto* bytes = static_cast<const std::uint8_t*>(value);
            // These bounds are asserted before memcmp runs, since a wrong pointer or length would
            // make the comparison itself read outside the block.
            ASSERT_GE(bytes, cut.data());
            ASSERT_LE(bytes + length, cut.data() + cut.size());
            ASSERT_EQ(length, wholeLength);
            EXPECT_EQ(std::memcmp(value, wholeValue, length), 0) << names[i];
        }
    }
    // The last round used the full size, so each name must have been found by then. Without this
    // check the loop would also pass if no query had ever succeeded.
    EXPECT_TRUE(std::all_of(foundBefore.begin(), foundBefore.end(), [](bool b) { return b; }));
    // Fewer bytes than a root node's header, in the block or in the file.
    Bytes tooSmall(versioninfo::minBlockSize - 1);
    EXPECT_FALSE(versioninfo::MakeBlock(resource, tooSmall));
    Bytes block(4096);
    // Plenty of room does not help when the resource itself is shorter than a header.
    EXPECT_FALSE(versioninfo::MakeBlock(Bytes(resource.begin(), resource.begin() + 5), block));
}

TEST(VersionInfo, damagedTreesGiveWhatTheyHoldAndNeverMore)
{
    // The damaged nodes are copies of this one. A node starts with three little-endian words,
    // wLength at byte 0, wValueLength at byte 2 and wType at byte 4, and the key follows at byte
    // 6.
    const Bytes good = pe::string("FileVersion", u"2.0");
    // wValueLength counted in bytes, as some writers store it.
    Bytes valueInBytes = good;
    // A text's length is normally counted in characters with the zero, 4 for "2.0". Doubled it is
    // 8, the number of bytes, and the reader must give the same text for both.
    valueInBytes[2] = static_cast<std::uint8_t>(2 * valueInBytes[2]);
    // A node claiming more than its parent holds.
    Bytes tooLong = good;
    // The two bytes make 0xFFF0, far more than the table around the node holds. The reader has to
    // stop at the parent's end, and the value, which lies before it, is still found.
    tooLong[0] = 0xF0;
    tooLong[1] = 0xFF;
    // A node shorter than its own header ends its siblings.
    Bytes tooShort = good;
    // A length of 4 is less than the 6 bytes of the three header words, so nothing after this
    // point in the table can be located and the search has to end there.
    tooShort[0] = 4;
    tooShort[1] = 0;
    // A key without its terminating zero.
    Bytes endlessKey(6);
    for (int i = 0; i < 20; ++i)
        endlessKey.insert(endlessKey.end(), {'A', 0});
    // Six header bytes and 20 letters of 2 bytes make 46, which fits in the low byte of wLength.
    // The node thus ends right after the last letter, with no zero inside it.
    endlessKey[0] = static_cast<std::uint8_t>(endlessKey.size());

    const struct {
        const char* name;
        Bytes versionNode;
        std::optional<std::string> expected;
    } cases[] = {
        {"well formed", good, "2.0"},
        {"value length in bytes", valueInBytes, "2.0"},
        {"node longer than its parent", tooLong, "2.0"},
        {"node shorter than its header", tooShort, std::nullopt},
        {"key without end", endlessKey, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged node stands behind a sound one, so each case also shows that the damage
        // costs nothing that came before it.
        const Bytes resource = pe::versionInfo({pe::stringFileInfo(
            {pe::stringTable("040904E4", {pe::string("FileDescription", u"Codec"), c.versionNode})})});
        const Bytes block = BlockOf(resource, resource.size());
        EXPECT_EQ(Text(block, description), "Codec");
        EXPECT_EQ(Text(block, version), c.expected);
    }
}

// Every prefix of an image, and every byte of its headers and resource tree
// set to 0x00, 0x7F and 0xFF in turn, read from an allocation of exactly
// its size: under the address sanitizer any read past it fails the test.
TEST(VersionInfo, truncatedOrGarbledImagesNeverReadPastTheirBytes)
{
    const Bytes image = pe::image(TypicalResource());
    // Takes one image through the whole chain: find the resource, make a block, query it. A
    // damaged image may well give nothing. A failed assertion leaves just this lambda, and the
    // loops below go on with the next image.
    const auto readAll = [](const Bytes& bytes) {
        const std::span<const std::uint8_t> resource = versioninfo::FindVersionResource(bytes);
        if (resource.empty())
            return;
        ASSERT_GE(resource.data(), bytes.data());
        ASSERT_LE(resource.data() + resource.size(), bytes.data() + bytes.size());
        // 4096 is the room the driver information works with; the exact size leaves no spare bytes
        // behind the resource that could hide a read past its end.
        for (const std::size_t size : {std::size_t{4096}, resource.size()}) {
            // MakeBlock refuses fewer bytes than a root header, which BlockOf would count as a
            // failure although it is right for such an image.
            if (std::min(size, resource.size()) < versioninfo::minBlockSize)
                continue;
            // The resource is copied into a vector of its own, so a read past its end is caught
            // even where more bytes of the image follow it.
            const Bytes block = BlockOf(Bytes(resource.begin(), resource.end()), size);
            for (const char* name : {description, version, company, "\\VarFileInfo\\Translation", "\\"}) {
                void* value = nullptr;
                UINT length = 0;
                if (!VerQueryValueA(block.data(), name, &value, &length))
                    continue;
                const auto* found = static_cast<const std::uint8_t*>(value);
                if (found < block.data() || found >= block.data() + block.size()) {
                    EXPECT_TRUE(length == 1 && *found == 0) << "only the empty text lives outside the block";
                    continue;
                }
                // The limit is the root's length and not the block's size: in a block of 4096
                // bytes the room behind a short resource is not part of the data.
                ASSERT_LE(found + length, block.data() + RootLength(block));
            }
        }
    };
    // The lengths run from the empty file up to and including the complete image.
    for (std::size_t size = 0; size <= image.size(); ++size)
        readAll(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)));
    for (std::size_t at = 0; at < image.size(); ++at) {
        // Leaves out 512 bytes, which at three values a byte saves 1536 images.
        if (at >= 0x200 && at < 0x400)
            continue; // the .text section's filler
        // As the top byte of an offset or length, 0x7F and 0xFF make it huge on either side of the
        // sign bit, where sums overflow, while 0x00 makes it small or zero.
        for (const int garbage : {0x00, 0x7F, 0xFF}) {
            Bytes garbled = image;
            garbled[at] = static_cast<std::uint8_t>(garbage);
            readAll(garbled);
        }
    }
}

// ---- The system directory and the driver version information ----

class DriverVersionInfoTest : public testing::Test {
protected:
    void SetUp() override { fake.systemDirectory = (dir.path() / "system").string(); }

    // Puts an image with the given resource into the backend's system directory. The tests below
    // install the same name several times and count on the later file replacing the earlier one.
    std::filesystem::path Install(const std::string& name, const Bytes& resource)
    {
        return dir.write("system/" + name, pe::image(resource));
    }

    riff::TempDir dir;
    FakeCodecBackend fake;
    // Built from fake, so it has to be declared after it: members are destroyed in reverse order,
    // and this one must go while the backend still exists.
    ScopedCodecBackend use{fake};
};

TEST_F(DriverVersionInfoTest, systemDirectoryIsTheBackendsDriverDirectory)
{
    char buffer[515];
    const std::string expected = fake.systemDirectory;
    // When the path fits, the result leaves out the terminating zero.
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);

    // With 4 bytes the path does not fit. The result then counts the zero as well, and the buffer
    // keeps what it held.
    char small[4] = {'x', 'x', 'x', 0};
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), expected.size() + 1) << "the room it needs";
    EXPECT_STREQ(small, "xxx");

    // Without a backend there is no system directory, and the result is 0. The fixture's backend
    // is set again before the test ends.
    SetCodecBackend(nullptr);
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
    SetCodecBackend(&fake);
}

TEST_F(DriverVersionInfoTest, valuesAreReadUnderTheKeyOfTheFirstTranslation)
{
    const pe::Strings all = {{"FileDescription", u"Desc"}, {"FileVersion", u"4.1"}, {"CompanyName", u"Maker"}};
    // The strings are stored under stringsKey while translation is the pair the file announces.
    // They are found when the two agree, digits compared without regard to case, or when no pair
    // is given and the key is 040904E4. 0xFDE9 has its top bit set: formatted from a signed 16-bit
    // value it would come out as FFFFFDE9.
    const struct {
        const char* name;
        const char* stringsKey;
        std::optional<pe::Translation> translation;
        bool found;
    } cases[] = {
        {"German, Unicode", "040704B0", pe::Translation{0x0407, 0x04B0}, true},
        {"code page of 0x8000 and more", "0409FDE9", pe::Translation{0x0409, 0xFDE9}, true},
        {"lower-case digits in the file", "0409fde9", pe::Translation{0x0409, 0xFDE9}, true},
        {"no translation: the usual key", "040904E4", std::nullopt, true},
        {"no translation, strings under another key", "040904B0", std::nullopt, false},
        {"no other key is tried", "040904E4", pe::Translation{0x0407, 0x04B0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install("codec.dll", pe::versionResource(c.stringsKey, all, c.translation));
        const DriverVersionInfo info = ReadDriverVersionInfo("codec.dll");
        if (c.found) {
            EXPECT_EQ(info.fileDescription, "Desc");
            EXPECT_EQ(info.fileVersion, "4.1");
            EXPECT_EQ(info.companyName, "Maker");
        } else {
            // The fields are optionals, so this asks whether they are set. An empty text would
            // count as found and fail here.
            EXPECT_FALSE(info.fileDescription || info.fileVersion || info.companyName);
        }
    }
}

TEST_F(DriverVersionInfoTest, eachValueIsFoundOrMissedOnItsOwn)
{
    Install("a.dll", pe::versionResource("040904E4", {{"FileVersion", u"1.0"}}, std::nullopt));
    // The empty description is stored as a value and the version is not stored at all; the two
    // must give different results.
    Install("b.dll", pe::versionResource("040904E4", {{"CompanyName", u"B"}, {"FileDescription", u""}}, std::nullopt));

    const DriverVersionInfo a = ReadDriverVersionInfo("a.dll");
    EXPECT_EQ(a.fileDescription, std::nullopt);
    EXPECT_EQ(a.fileVersion, "1.0");
    EXPECT_EQ(a.companyName, std::nullopt);

    const DriverVersionInfo b = ReadDriverVersionInfo("b.dll");
    EXPECT_EQ(b.fileDescription, "") << "an empty value is still found";
    EXPECT_EQ(b.fileVersion, std::nullopt);
    EXPECT_EQ(b.companyName, "B");

    const DriverVersionInfo missing = ReadDriverVersionInfo("missing.dll");
    EXPECT_FALSE(missing.fileDescription || missing.fileVersion || missing.companyName);
}

TEST_F(DriverVersionInfoTest, onlyTheFirst4096BytesOfTheVersionInformationAreRead)
{
    // FileDescription near the start, CompanyName and the translation entry
    // beyond 4096 bytes, pushed there by a long comment.
    const std::u16string filler(2600, u'x');
    // The filler alone takes 5200 bytes in UTF-16, so whatever is written after the comment lies
    // past the first 4096.
    const auto resource = [&](const char* key, pe::Translation translation) {
        return pe::versionResource(
            key, {{"FileDescription", u"Near"}, {"Comments", filler}, {"CompanyName", u"Far"}}, translation);
    };
    const auto path = Install("big.dll", resource("040904E4", {0x0409, 0x04E4}));
    ASSERT_GT(GetFileVersionInfoSizeA(path.c_str(), nullptr), 4096u + 1000);
    // Reading the same file whole shows that the company is missing below because of the cut and
    // not because of the file.
    const Bytes whole = FileBlock(path);
    ASSERT_EQ(Text(whole, company), "Far") << "the value is there when the whole block is read";

    DriverVersionInfo info = ReadDriverVersionInfo("big.dll");
    EXPECT_EQ(info.fileDescription, "Near");
    EXPECT_EQ(info.companyName, std::nullopt);

    // The translation entry is cut off too: the usual key is used instead.
    Install("big.dll", resource("040704B0", {0x0407, 0x04B0}));
    info = ReadDriverVersionInfo("big.dll");
    // The strings stand under 040704B0, but the search uses 040904E4, so even the description is
    // missed, although its bytes are among those read.
    EXPECT_EQ(info.fileDescription, std::nullopt);
}

// The block holds the first 4096 bytes of the resource itself: a value that
// ends at byte 4096 is found, the next one, starting there, is not.
TEST_F(DriverVersionInfoTest, theCutFallsAtByte4096OfTheResource)
{
    const auto resource = [](std::size_t fillerLength) {
        return pe::versionResource("040904E4",
                                   {{"FileDescription", u"Near"},
                                    {"Comments", std::u16string(fillerLength, u'x')},
                                    {"FileVersion", u"1.2"},
                                    {"CompanyName", u"Far"}},
                                   pe::Translation{0x0409, 0x04E4});
    };
    const auto offsetOf = [](const Bytes& bytes, std::u16string_view text) {
        const Bytes needle = pe::utf16z(text);
        return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end())
                                        - bytes.begin());
    };
    // Values start on 4-byte boundaries; two filler characters move them by 4.
    const std::size_t shortFiller = 1000;
    const std::size_t versionAt = offsetOf(resource(shortFiller), u"1.2");
    // Each filler character moves the version by 2 bytes, hence the halving. Were the offset 2200
    // with the short filler, 944 more characters would move it by 1888 to 4088. The offset must
    // not exceed 4088 to begin with, as the subtraction is unsigned.
    const Bytes big = resource(shortFiller + (4088 - versionAt) / 2);
    ASSERT_EQ(offsetOf(big, u"1.2"), 4088u);
    // The node's 6 header bytes and its key, 11 letters and a zero in 24 bytes, make 30. The value
    // is aligned to 4 and so starts 32 bytes into the node.
    ASSERT_EQ(offsetOf(big, u"Far"), 4096u + 32) << "CompanyName's node starts at byte 4096";

    Install("edge.dll", big);
    const DriverVersionInfo info = ReadDriverVersionInfo("edge.dll");
    EXPECT_EQ(info.fileDescription, "Near");
    EXPECT_EQ(info.fileVersion, "1.2") << "its 8 bytes are resource bytes 4088 to 4095";
    EXPECT_EQ(info.companyName, std::nullopt);
}

TEST_F(DriverVersionInfoTest, aNameWithADirectoryPartIsStillTakenInsideTheSystemDirectory)
{
    const Bytes resource = pe::versionResource("040904E4", {{"FileVersion", u"3.2"}}, std::nullopt);
    Install("codecs/sub.dll", resource);
    EXPECT_EQ(ReadDriverVersionInfo("codecs/sub.dll").fileVersion, "3.2");

    // A sound image with the same version resource really exists at this path, so finding nothing
    // proves that the absolute name was not opened as given.
    const auto outside = dir.write("elsewhere/out.dll", pe::image(resource));
    EXPECT_EQ(ReadDriverVersionInfo(outside.string()).fileVersion, std::nullopt)
        << "an absolute name is appended to the system directory as well";
}

// Drivers that the backend provides itself have no file: the backend gives
// the strings of their version information, and the same block, keys and
// fallback key apply as for a file.
TEST_F(DriverVersionInfoTest, backendDriversAreReadUnderTheSameKeysAsFiles)
{
    using Values = std::vector<std::pair<std::string, std::string>>;
    const Values all = {{"FileDescription", "Desc"}, {"FileVersion", "4.1"}, {"CompanyName", "Maker"}};
    // The second case puts an empty table under the usual key in front of the real one, so a
    // reader that took the first table or the usual key would find nothing.
    const struct {
        const char* name;
        std::vector<DriverVersionStrings::Table> tables;
        std::vector<std::pair<WORD, WORD>> translations;
        bool found;
    } cases[] = {
        {"key of the first translation", {{"040704B0", all}}, {{0x0407, 0x04B0}, {0x0409, 0x04E4}}, true},
        {"the second table, as the translation says", {{"040904E4", {}}, {"0409FDE9", all}}, {{0x0409, 0xFDE9}}, true},
        {"no translation: the usual key", {{"040904E4", all}}, {}, true},
        {"no translation, strings under another key", {{"040904B0", all}}, {}, false},
        {"no other key is tried", {{"040904E4", all}}, {{0x0407, 0x04B0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the backend's whole set for each case. No file is installed, so the values can
        // come from nowhere else.
        fake.driverVersions = {{"mpeg4", {c.tables, c.translations}}};
        const DriverVersionInfo info = ReadDriverVersionInfo("mpeg4");
        if (c.found) {
            EXPECT_EQ(info.fileDescription, "Desc");
            EXPECT_EQ(info.fileVersion, "4.1");
            EXPECT_EQ(info.companyName, "Maker");
        } else {
            EXPECT_FALSE(info.fileDescription || info.fileVersion || info.companyName);
        }
    }
}

TEST_F(DriverVersionInfoTest, backendDriversAndDriverFilesStandSideBySide)
{
    fake.driverVersions = {{"mpeg4", {{{"040904E4", {{"FileVersion", "59.37.100"}, {"CompanyName", "FFmpeg"}}}}, {}}},
                           {"empty", {}}};
    Install("xvid.dll", TypicalResource());

    const DriverVersionInfo backend = ReadDriverVersionInfo("mpeg4");
    EXPECT_EQ(backend.fileDescription, std::nullopt) << "each value is found or missed on its own";
    EXPECT_EQ(backend.fileVersion, "59.37.100");
    EXPECT_EQ(backend.companyName, "FFmpeg");

    const DriverVersionInfo file = ReadDriverVersionInfo("xvid.dll");
    EXPECT_EQ(file.fileDescription, "Acme MPEG-4 codec");
    EXPECT_EQ(file.companyName, "Acme Video");

    const DriverVersionInfo empty = ReadDriverVersionInfo("empty");
    EXPECT_FALSE(empty.fileDescription || empty.fileVersion || empty.companyName);
    EXPECT_EQ(ReadDriverVersionInfo("sub/mpeg4").fileVersion, std::nullopt) << "only the backend's own names";

    // The backend's path is the system directory's, as for a file.
    const std::string path = fake.systemDirectory + "/mpeg4";
    // Nothing exists on disk at this path, yet the platform's two functions must answer for it in
    // the same two steps as for a file.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    Bytes block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    EXPECT_EQ(Text(block, version), "59.37.100");
    void* value = nullptr;
    UINT length = 0;
    // The driver was given no translations, so the block has no such entry at all.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
}

TEST(VersionInfo, builtResourceHoldsTextsWholeOrLeavesThemOut)
{
    // The literal is split before the c, which is itself a hexadecimal digit and would be drawn
    // into the escape.
    const std::string accented = "D\xC3\xA9" "codeur \xF0\x9F\x8E\x9E"; // two-byte and four-byte UTF-8
    const std::string longText(3000, 'x');
    std::vector<std::pair<std::string, std::string>> many;
    // 200 texts of 900 characters need more than 360000 bytes in UTF-16, while a 16-bit length
    // ends at 65535. FileVersion is added last and so falls among the values that have no room.
    for (int i = 0; i < 200; ++i)
        many.push_back({"Value" + std::to_string(i), std::string(900, 'v')});
    many.push_back({"FileVersion", "1.0"});
    const DriverVersionStrings strings{{{"040904E4", {{"FileDescription", accented}, {"Comments", longText}}},
                                        {"040704B0", many}},
                                       {{0x0409, 0x04E4}}};
    const Bytes resource = versioninfo::BuildResource(strings);
    // The root states the length of the whole resource in 16 bits, so the resource may not grow
    // beyond that.
    ASSERT_LE(resource.size(), 0xFFFFu);
    const Bytes block = BlockOf(resource, resource.size());
    EXPECT_EQ(Text(block, description), accented);
    const std::optional<std::string> comments = Text(block, "\\StringFileInfo\\040904E4\\Comments");
    ASSERT_TRUE(comments);
    EXPECT_LT(comments->size(), longText.size()) << "a very long text is cut";
    EXPECT_EQ(Text(block, "\\StringFileInfo\\040704B0\\FileVersion"), std::nullopt)
        << "values beyond a node's 16-bit length are left out";
    void* value = nullptr;
    UINT length = 0;
    // The translation has to be there although the strings alone would fill the resource several
    // times over.
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    EXPECT_EQ(length, 4u);
}

} // namespace
