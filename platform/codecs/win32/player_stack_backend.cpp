/*
 * Answers codec questions for the player stacks from a list of the decoders each stack reports.
 * The factories at the end make a backend that holds only its settings; its first question runs
 * one of the two Collect functions, and a DecoderListCodecBackend built from the result answers
 * from then on. Both functions feed a DecoderCollector, which turns media types into AVI codes and
 * merges entries that match. A stack that can't start or be listed gives a list holding just an
 * error text. The stacks stop once the last owner of the shared PlayerStacks lets go.
 */
#include "player_stack_backend.h"

#include "decoder_list_backend.h"
#include "forwarding_codec_backend.h"
#include "media_bridge.h"
#include "media_types.h"
#include "win32_codec_backend.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

enum class Stack { mediaFoundation, directShow };

// A filter must rank strictly above this: 0x00200000 itself is refused, 0x00200001 passes.
constexpr DWORD meritDoNotUse = 0x00200000;

// Cuts after the last separator of either kind, so both "C:\codecs\a.dll" and "C:/codecs/a.dll"
// give "a.dll". A path without a separator comes back whole, and one that ends in a separator
// gives an empty name.
std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills a list it doesn't own, which must outlive it. One collector serves all passes over a
// stack, so that merging and the version cache work across video, audio, filters and DMOs.
class DecoderCollector {
public:
    explicit DecoderCollector(DecoderList& list) : list_(list) {}

    // A decoder taking the inputs; one that takes no AVI code is left out.
    void Add(const win32::RegisteredDecoder& found, const std::vector<MediaTypeGuids>& inputs)
    {
        // Several subtypes can map to one code, so each code is kept once, in the order first met.
        // That order matters below, where two rows match only if their code vectors are equal
        // element by element.
        DecoderList::Decoder decoder;
        for (const MediaTypeGuids& input : inputs) {
            switch (KindOfMajorType(input.major)) {
            case MediaKind::video:
                if (const std::optional<FOURCC> code = VideoCodeOfSubtype(input.subtype);
                    code && std::ranges::find(decoder.videoCodes, *code) == decoder.videoCodes.end())
                    decoder.videoCodes.push_back(*code);
                break;
            case MediaKind::audio:
                if (const std::optional<WORD> tag = AudioTagOfSubtype(input.subtype);
                    tag && std::ranges::find(decoder.audioTags, *tag) == decoder.audioTags.end())
                    decoder.audioTags.push_back(*tag);
                break;
            case MediaKind::other:
                break;
            }
        }
        if (decoder.videoCodes.empty() && decoder.audioTags.empty())
            return;
        decoder.name = found.name;
        decoder.file = BaseName(found.server);
        if (!found.server.empty()) {
            // Keyed by the full path, so a DLL that serves many decoders has its version read
            // once, while DLLs of the same name in different folders stay apart.
            auto [version, added] = versions_.try_emplace(found.server);
            if (added)
                version->second = win32::DllVersionOf(found.server);
            decoder.version = version->second.version;
            decoder.company = version->second.company;
            decoder.versionNumber = version->second.number;
        }
        // DirectShow lists a DMO among its filters too, where the class is the
        // DMO wrapper's: one decoder, one row, with the DLL the DMO names.
        for (DecoderList::Decoder& listed : list_.decoders) {
            if (listed.name == decoder.name && listed.videoCodes == decoder.videoCodes
                && listed.audioTags == decoder.audioTags) {
                // The row that names no file is replaced whole and in place, which keeps its
                // position in the list. If it already has a file, the row listed first stays and
                // the new one is dropped.
                if (listed.file.empty())
                    listed = std::move(decoder);
                return;
            }
        }
        list_.decoders.push_back(std::move(decoder));
    }

    // For registrations whose inputs come as a ready list; DirectShow filters have theirs parsed
    // from filter data and use the other overload.
    void Add(const win32::RegisteredDecoder& found)
    {
        std::vector<MediaTypeGuids> inputs;
        for (const win32::RegisteredMediaType& type : found.inputs)
            inputs.push_back({type.major, type.subtype});
        Add(found, inputs);
    }

private:
    DecoderList& list_;
    std::map<std::string, win32::DllVersion> versions_;
};

DecoderList CollectMediaFoundation(const std::string& library)
{
    DecoderList list;
    if (std::string error = win32::StartMediaFoundation(library); !error.empty()) {
        list.error = "Media Foundation could not start: " + error;
        return list;
    }
    DecoderCollector collector(list);
    for (const bool video : {true, false}) {
        std::vector<win32::RegisteredDecoder> found;
        std::string error;
        if (!win32::MediaFoundationDecoders(video, found, error)) {
            // Drops rows a finished video pass may have added, so that an error never comes with
            // half a list.
            list = DecoderList{};
            list.error = "Media Foundation's decoders could not be listed: " + error;
            return list;
        }
        for (const win32::RegisteredDecoder& decoder : found)
            collector.Add(decoder);
    }
    // Names that don't yield a source code are skipped; the rest become pairs of source code and
    // the code it maps to.
    for (const auto& [name, to] : win32::MapVideo4ccValues())
        if (const std::optional<FOURCC> from = FourCCOfMappingName(name))
            list.videoMappings.emplace_back(*from, to);
    return list;
}

// Filters go in before DMOs, so a DMO that is also listed as a filter without a file meets that
// row and supplies the DLL.
DecoderList CollectDirectShow()
{
    DecoderList list;
    if (std::string error = win32::StartCom(); !error.empty()) {
        list.error = "DirectShow could not start: " + error;
        return list;
    }
    DecoderCollector collector(list);
    std::vector<win32::RegisteredDecoder> filters;
    std::string error;
    if (!win32::DirectShowFilters(filters, error)) {
        list = DecoderList{};
        list.error = "DirectShow's filters could not be listed: " + error;
        return list;
    }
    for (const win32::RegisteredDecoder& filter : filters) {
        // A filter whose data can't be parsed has no pins here and is passed over without failing
        // the whole listing.
        const std::optional<FilterPins> pins = ParseFilterData(filter.filterData);
        // Intelligent Connect tries no filter of merit MERIT_DO_NOT_USE or
        // less; and one without an output pin renders what it takes.
        if (pins && pins->merit > meritDoNotUse && pins->hasOutput)
            collector.Add(filter, pins->inputs);
    }
    for (const bool video : {true, false}) {
        std::vector<win32::RegisteredDecoder> found;
        if (!win32::DmoDecoders(video, found, error)) {
            list = DecoderList{};
            list.error = "DirectShow's DMOs could not be listed: " + error;
            return list;
        }
        for (const win32::RegisteredDecoder& decoder : found)
            collector.Add(decoder);
    }
    return list;
}

// Asks its stack at the first question, then answers from what it listed.
class PlayerStackCodecBackend final : public ForwardingCodecBackend {
public:
    PlayerStackCodecBackend(std::shared_ptr<PlayerStacks> stacks, Stack stack, std::string library,
                            CodecBackend* wrapped)
        : stacks_(std::move(stacks)), stack_(stack), library_(std::move(library)), wrapped_(wrapped)
    {
    }

    std::string LoadError() const override { return Answers().LoadError(); }

private:
    // Builds the answers on the thread of the first question; other threads asking meanwhile wait
    // in call_once. A stack's error is kept as the answer and not tried again, whereas an
    // exception leaves the flag unset, so the next question starts over.
    DecoderListCodecBackend& Answers() const override
    {
        std::call_once(once_, [this] {
            DecoderList list = stack_ == Stack::mediaFoundation ? CollectMediaFoundation(library_) : CollectDirectShow();
            list.systemDirectory = Win32CodecBackend().SystemDirectory();
            answers_ = std::make_unique<DecoderListCodecBackend>(std::move(list), wrapped_);
        });
        return *answers_;
    }

    // Never read: holding it keeps the stacks started. Members are destroyed in reverse order, so
    // as the first one it is released after answers_ is gone.
    std::shared_ptr<PlayerStacks> stacks_;
    Stack stack_;
    std::string library_;
    // Not owned, and null for Media Foundation.
    CodecBackend* wrapped_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<DecoderListCodecBackend> answers_;
};

} // namespace

// Runs on whichever thread drops the last reference, and calls the stop even if no backend was
// ever asked anything.
PlayerStacks::~PlayerStacks()
{
    win32::StopMediaStacks();
}

std::unique_ptr<CodecBackend> MakeMediaFoundationBackend(std::shared_ptr<PlayerStacks> stacks, std::string library)
{
    return std::make_unique<PlayerStackCodecBackend>(std::move(stacks), Stack::mediaFoundation, std::move(library),
                                                     nullptr);
}

std::unique_ptr<CodecBackend> MakeDirectShowBackend(std::shared_ptr<PlayerStacks> stacks, CodecBackend& videoForWindows)
{
    return std::make_unique<PlayerStackCodecBackend>(std::move(stacks), Stack::directShow, std::string(),
                                                     &videoForWindows);
}
