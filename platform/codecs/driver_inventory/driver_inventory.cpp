/*
 * Turns a driver inventory into lines of text and back. SerializeDriverInventory builds one line
 * at a time in a Writer, which takes it in whole or not at all; ParseDriverInventory checks the
 * first and last lines, then splits each line between them and reads it through a Reader. Tags
 * belong to the latest acm line and formats to the latest tag line, so the order of lines carries
 * the structure. Both directions use the same text lengths and count limits: what the writer cuts
 * or leaves out, the reader would refuse. Parsing gives a full inventory or a reason, never a
 * part.
 */
#include "driver_inventory.h"

#include "acm.h"
#include "utf8.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Each line is a kind and its fields, separated by tabs, in this order:
//   kinotell-driver-inventory 1
//   system      DIRECTORY
//   file        NAME FOUND DESCRIPTION VERSION COMPANY        (any number)
//   compressor  TYPE HANDLER FLAGS VERSION VERSION_ICM NAME DESCRIPTION DRIVER
//   acm         ENUM_SUPPORT TYPE COMPONENT MID PID ACM_VERSION DRIVER_VERSION
//               SUPPORT TAG_COUNT FILTER_TAG_COUNT SHORT LONG COPYRIGHT LICENSING FEATURES
//   tag         TAG FORMAT_SIZE SUPPORT STANDARD_FORMATS NAME    (of the acm line above)
//   format      CHANNELS RATE AVG_BYTES BLOCK_ALIGN BITS SUPPORT TEXT (of the tag above)
//   end
// Numbers are decimal, FOUND is 0 or 1, a text escapes a per cent sign, tab,
// line feed and carriage return as %25 %09 %0A %0D, and a version text is empty
// when absent and begins with + when present. DRIVER is empty or names a
// file line.
constexpr std::string_view header = "kinotell-driver-inventory 1\n";
// Shows that the output is complete: a program stopped halfway leaves bytes without it, which the
// reader refuses.
constexpr std::string_view endLine = "end\n";

// The room of each text, in bytes of UTF-8, without the zero.
constexpr std::size_t directoryRoom = 4096;
// A UTF-16 unit takes at most 3 bytes in UTF-8 (a pair takes 4 for its two units), so 127 units
// take at most 381 bytes.
constexpr std::size_t fileNameRoom = 3 * 127;  // ICINFO's szDriver: 128 UTF-16 units
constexpr std::size_t versionTextRoom = 3 * 256; // more than a codec page shows
constexpr std::size_t compressorNameRoom = 3 * 15;
constexpr std::size_t compressorDescriptionRoom = 3 * 127;

// These structures hold char arrays, so here the room is the array's length less the closing zero,
// without the factor 3.
constexpr std::size_t formatTagNameRoom = ACMFORMATTAGDETAILS_FORMATTAG_CHARS - 1;
constexpr std::size_t formatTextRoom = ACMFORMATDETAILS_FORMAT_CHARS - 1;
constexpr std::size_t shortNameRoom = ACMDRIVERDETAILS_SHORTNAME_CHARS - 1;
constexpr std::size_t longNameRoom = ACMDRIVERDETAILS_LONGNAME_CHARS - 1;
constexpr std::size_t copyrightRoom = ACMDRIVERDETAILS_COPYRIGHT_CHARS - 1;
constexpr std::size_t licensingRoom = ACMDRIVERDETAILS_LICENSING_CHARS - 1;
constexpr std::size_t featuresRoom = ACMDRIVERDETAILS_FEATURES_CHARS - 1;

// ---- writing ----

class Writer {
public:
    void Text(std::string_view text, std::size_t room)
    {
        Separate();
        // The cut comes before escaping, so room counts the text itself; Unescape measures the
        // same way. A hundred per cent signs count as 100 though they take 300 bytes in the line.
        text = text.substr(0, Utf8CutLength(text, room));
        for (const char c : text) {
            switch (c) {
            case '%': line_ += "%25"; break;
            case '\t': line_ += "%09"; break;
            case '\n': line_ += "%0A"; break;
            case '\r': line_ += "%0D"; break;
            // ParseDriverInventory refuses any input holding a zero byte, so one is dropped here.
            case '\0': break;
            default: line_ += c;
            }
        }
    }
    void Optional(const std::optional<std::string>& text, std::size_t room)
    {
        // Absent gives an empty field, present but empty gives a lone +, so the reader can tell
        // them apart.
        if (!text) {
            Separate();
            return;
        }
        Text("+" + text->substr(0, Utf8CutLength(*text, room)), room + 1);
    }
    void Number(unsigned long long value)
    {
        Separate();
        line_ += std::to_string(value);
    }
    void Kind(std::string_view kind)
    {
        line_ = kind;
        fields_ = 1;
    }
    // Ends the line; a line that would take the bytes past their cap is
    // left out, and false says so (its records below are left out too).
    bool EndLine()
    {
        line_ += '\n';
        fields_ = 0;
        // Room for the end line is always held back, so it can be added at the end whatever was
        // left out before.
        const bool fits = out_.size() + line_.size() + endLine.size() <= maxDriverInventoryBytes;
        if (fits)
            out_ += line_;
        line_.clear();
        return fits;
    }
    std::string& Bytes() { return out_; }

private:
    void Separate()
    {
        if (fields_++ > 0)
            line_ += '\t';
    }
    std::string out_;
    std::string line_;
    int fields_ = 0;
};

// ---- reading ----

struct Line {
    std::vector<std::string_view> fields;
};

bool Unescape(std::string_view field, std::size_t room, std::string& text)
{
    text.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '%') {
            // At the end of the field fewer than two characters may be left; the short code
            // matches none of the four and the text is refused. Lower case, as in %0a, is refused
            // too.
            const std::string_view code = field.substr(i + 1, 2);
            i += 2;
            if (code == "25")
                c = '%';
            else if (code == "09")
                c = '\t';
            else if (code == "0A")
                c = '\n';
            else if (code == "0D")
                c = '\r';
            else
                return false;
        }
        text += c;
        if (text.size() > room)
            return false;
    }
    return true;
}

template <typename T>
bool Number(std::string_view text, T& value)
{
    // Ten digits hold the largest DWORD, 4294967295. Leading zeros are refused, so a number has
    // one spelling; from_chars takes no sign for unsigned types and reports a value too large for
    // T, such as 70000 for a 16-bit one.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads the fields of one record in order through chained calls. The first failure makes ok_ false
// for good and later calls then read nothing, so callers test Whole() once at the end; until it
// says true, the values may be incomplete.
class Reader {
public:
    explicit Reader(const std::vector<std::string_view>& fields) : fields_(fields) {}

    template <typename T>
    Reader& Num(T& value)
    {
        ok_ = ok_ && next_ < fields_.size() && Number(fields_[next_++], value);
        return *this;
    }
    Reader& Flag(bool& value)
    {
        ok_ = ok_ && next_ < fields_.size() && (fields_[next_] == "0" || fields_[next_] == "1");
        if (ok_)
            value = fields_[next_++] == "1";
        return *this;
    }
    Reader& Text(std::string& text, std::size_t room)
    {
        ok_ = ok_ && next_ < fields_.size() && Unescape(fields_[next_++], room, text);
        return *this;
    }
    Reader& Optional(std::optional<std::string>& text, std::size_t room)
    {
        if (!ok_ || next_ >= fields_.size()) {
            ok_ = false;
            return *this;
        }
        const std::string_view field = fields_[next_++];
        // An empty field is a valid absent text; anything else must begin with +, so a bare text
        // is refused.
        if (field.empty()) {
            text.reset();
            return *this;
        }
        std::string value;
        ok_ = field[0] == '+' && Unescape(field.substr(1), room, value);
        text = std::move(value);
        return *this;
    }
    // Every field read, none left over.
    bool Whole() const { return ok_ && next_ == fields_.size(); }

private:
    const std::vector<std::string_view>& fields_;
    std::size_t next_ = 1; // after the kind
    bool ok_ = true;
};

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        // The longest record, acm, has 16 fields with its kind. Stopping at 17 limits the work on
        // a line full of tabs and still leaves one field too many, so Whole() fails.
        if (tab == std::string_view::npos || fields.size() > 16)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

ParsedDriverInventory Refuse(std::string error)
{
    return {std::nullopt, std::move(error)};
}

} // namespace

std::string SerializeDriverInventory(const DriverInventory& inventory)
{
    Writer w;
    w.Bytes() = header;
    w.Kind("system");
    w.Text(inventory.systemDirectory, directoryRoom);
    w.EndLine();
    std::vector<std::string_view> written; // the driver files listed
    for (const DriverInventory::DriverFile& f : inventory.files) {
        if (written.size() >= maxInventoryCompressors)
            break;
        w.Kind("file");
        w.Text(f.name, fileNameRoom);
        w.Number(f.found ? 1 : 0);
        w.Optional(f.description, versionTextRoom);
        w.Optional(f.version, versionTextRoom);
        w.Optional(f.company, versionTextRoom);
        if (w.EndLine())
            written.push_back(f.name);
    }
    std::size_t count = 0;
    for (const DriverInventory::Compressor& c : inventory.compressors) {
        if (count >= maxInventoryCompressors)
            break;
        // The reader refuses the whole inventory for one compressor that names an unlisted file,
        // so leaving out this one keeps the others.
        if (!c.driver.empty() && std::find(written.begin(), written.end(), c.driver) == written.end())
            continue; // its file could not be listed
        w.Kind("compressor");
        for (const DWORD n : {c.type, c.handler, c.flags, c.version, c.versionIcm})
            w.Number(n);
        w.Text(c.name, compressorNameRoom);
        w.Text(c.description, compressorDescriptionRoom);
        w.Text(c.driver, fileNameRoom);
        // Only a line that went in counts towards the limit; a later, shorter one may still fit.
        count += w.EndLine() ? 1 : 0;
    }
    std::size_t formats = 0;
    count = 0;
    for (const DriverInventory::AudioDriver& d : inventory.audioDrivers) {
        if (++count > maxInventoryAudioDrivers)
            break;
        w.Kind("acm");
        for (const DWORD n : {d.enumSupport, d.type, d.component, DWORD{d.manufacturer}, DWORD{d.product},
                              d.acmVersion, d.driverVersion, d.support, d.formatTagCount, d.filterTagCount})
            w.Number(n);
        w.Text(d.shortName, shortNameRoom);
        w.Text(d.longName, longNameRoom);
        w.Text(d.copyright, copyrightRoom);
        w.Text(d.licensing, licensingRoom);
        w.Text(d.features, featuresRoom);
        // Without its acm line, the tags below would be read as those of the driver before.
        if (!w.EndLine())
            break;
        std::size_t tags = 0;
        for (const DriverInventory::FormatTag& t : d.tags) {
            if (++tags > maxInventoryTagsPerDriver)
                break;
            if (t.tag > 0xFFFF)
                continue; // no format tag: a WORD
            w.Kind("tag");
            for (const DWORD n : {t.tag, t.formatSize, t.support, t.standardFormats})
                w.Number(n);
            w.Text(t.name, formatTagNameRoom);
            // Formats belong to the latest tag line, so they must not follow one that was left
            // out; the next driver is still tried.
            if (!w.EndLine())
                break;
            std::size_t ofTag = 0;
            for (const DriverInventory::Format& f : t.formats) {
                // The first count is for this tag, the second runs over all drivers. Once the
                // total is used up, later tags are still written, without formats.
                if (++ofTag > maxInventoryFormatsPerTag || ++formats > maxInventoryFormats)
                    break;
                w.Kind("format");
                for (const DWORD n : {DWORD{f.channels}, f.samplesPerSec, f.avgBytesPerSec, DWORD{f.blockAlign},
                                      DWORD{f.bitsPerSample}, f.support})
                    w.Number(n);
                w.Text(f.text, formatTextRoom);
                // No record hangs on a format, so one that does not fit is just left out.
                w.EndLine();
            }
        }
    }
    w.Bytes() += endLine;
    // Bytes() gives a reference, so without the move the whole text would be copied.
    return std::move(w.Bytes());
}

ParsedDriverInventory ParseDriverInventory(std::string_view bytes)
{
    if (bytes.size() > maxDriverInventoryBytes)
        return Refuse("it is larger than " + std::to_string(maxDriverInventoryBytes >> 20) + " MB");
    if (!bytes.starts_with(header))
        return Refuse(bytes.empty() ? "it is empty" : "it does not begin as an inventory of this version");
    // The line feed in front makes sure that the end line stands alone and is not the tail of a
    // text.
    if (!bytes.ends_with("\n" + std::string(endLine)))
        return Refuse("it is cut short");
    if (bytes.find('\0') != std::string_view::npos)
        return Refuse("it holds a zero byte");

    DriverInventory inv;
    // The sections in their order; the comparisons below rely on it. part only moves forward, so a
    // file line after a compressor line is refused.
    enum class Part { Start, System, Files, Compressors, Audio } part = Part::Start;
    std::size_t formats = 0;
    std::size_t lineNumber = 1;
    // The ending test above found a line feed just before the end line, the header's or a
    // record's, so rest is empty or ends in one and each search for a line feed below succeeds.
    std::string_view rest = bytes.substr(header.size(), bytes.size() - header.size() - endLine.size());
    while (!rest.empty()) {
        ++lineNumber;
        const auto newline = rest.find('\n');
        const std::string_view text = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        const std::vector<std::string_view> f = Fields(text);
        const std::string_view kind = f[0];
        Reader r(f);
        bool ok = false;
        std::string why; // when the record's fields are whole but wrong
        if (kind == "system" && part == Part::Start) {
            // Leaving Start here makes a second system line out of place.
            part = Part::System;
            ok = r.Text(inv.systemDirectory, directoryRoom).Whole();
        } else if (kind == "file" && (part == Part::System || part == Part::Files)) {
            part = Part::Files;
            DriverInventory::DriverFile file;
            ok = r.Text(file.name, fileNameRoom)
                     .Flag(file.found)
                     .Optional(file.description, versionTextRoom)
                     .Optional(file.version, versionTextRoom)
                     .Optional(file.company, versionTextRoom)
                     .Whole();
            for (const DriverInventory::DriverFile& other : inv.files) {
                if (ok && other.name == file.name) {
                    ok = false;
                    why = "names a driver file twice";
                }
            }
            if (ok && inv.files.size() >= maxInventoryCompressors) {
                ok = false;
                why = "is one driver file too many";
            }
            // A failed record is added as well, but the test after the chain then refuses
            // everything and inv is dropped.
            inv.files.push_back(std::move(file));
        } else if (kind == "compressor" && part >= Part::System && part <= Part::Compressors) {
            part = Part::Compressors;
            DriverInventory::Compressor c;
            ok = r.Num(c.type)
                     .Num(c.handler)
                     .Num(c.flags)
                     .Num(c.version)
                     .Num(c.versionIcm)
                     .Text(c.name, compressorNameRoom)
                     .Text(c.description, compressorDescriptionRoom)
                     .Text(c.driver, fileNameRoom)
                     .Whole();
            // A compressor may name no driver; otherwise the name must match a file line exactly.
            // Files come first, so all of them are known by now.
            bool listed = c.driver.empty();
            for (const DriverInventory::DriverFile& file : inv.files)
                listed = listed || file.name == c.driver;
            if (ok && !listed) {
                ok = false;
                why = "names a driver file not listed";
            }
            if (ok && inv.compressors.size() >= maxInventoryCompressors) {
                ok = false;
                why = "is one compressor too many";
            }
            inv.compressors.push_back(std::move(c));
        } else if (kind == "acm" && part >= Part::System) {
            // Files and compressors may be absent, so acm may come right after system; once audio
            // begins, neither can follow.
            part = Part::Audio;
            DriverInventory::AudioDriver d;
            ok = r.Num(d.enumSupport)
                     .Num(d.type)
                     .Num(d.component)
                     .Num(d.manufacturer)
                     .Num(d.product)
                     .Num(d.acmVersion)
                     .Num(d.driverVersion)
                     .Num(d.support)
                     .Num(d.formatTagCount)
                     .Num(d.filterTagCount)
                     .Text(d.shortName, shortNameRoom)
                     .Text(d.longName, longNameRoom)
                     .Text(d.copyright, copyrightRoom)
                     .Text(d.licensing, licensingRoom)
                     .Text(d.features, featuresRoom)
                     .Whole();
            if (ok && inv.audioDrivers.size() >= maxInventoryAudioDrivers) {
                ok = false;
                why = "is one audio driver too many";
            }
            inv.audioDrivers.push_back(std::move(d));
        } else if (kind == "tag" && part == Part::Audio) {
            DriverInventory::FormatTag t;
            ok = r.Num(t.tag).Num(t.formatSize).Num(t.support).Num(t.standardFormats).Text(t.name, formatTagNameRoom).Whole();
            // Part::Audio is set only by an acm line, whose driver was added, so back() exists.
            auto& tags = inv.audioDrivers.back().tags;
            if (ok && t.tag > 0xFFFF) {
                ok = false;
                why = "names a format tag beyond 0xFFFF";
            }
            if (ok && tags.size() >= maxInventoryTagsPerDriver) {
                ok = false;
                why = "is one format tag too many";
            }
            tags.push_back(std::move(t));
        } else if (kind == "format" && part == Part::Audio && !inv.audioDrivers.back().tags.empty()) {
            DriverInventory::Format fm;
            ok = r.Num(fm.channels)
                     .Num(fm.samplesPerSec)
                     .Num(fm.avgBytesPerSec)
                     .Num(fm.blockAlign)
                     .Num(fm.bitsPerSample)
                     .Num(fm.support)
                     .Text(fm.text, formatTextRoom)
                     .Whole();
            auto& tagFormats = inv.audioDrivers.back().tags.back().formats;
            if (ok && (tagFormats.size() >= maxInventoryFormatsPerTag || ++formats > maxInventoryFormats)) {
                ok = false;
                why = "is one format too many";
            }
            tagFormats.push_back(std::move(fm));
        } else {
            why = "is not a record of its place";
        }
        if (!ok)
            return Refuse("line " + std::to_string(lineNumber) + " " + (why.empty() ? "is not a whole record" : why));
    }
    // Header and end line alone pass every test above without entering the loop.
    if (part == Part::Start)
        return Refuse("it names no system directory");
    return {std::move(inv), {}};
}
