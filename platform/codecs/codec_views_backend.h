#pragma once
// A backend made of views (codec_backend.h): the codec managers of each kind
// of program the system runs, asked as one. A compressor or a format tag is
// installed when any view has it, and the answer is that view's record (the
// first such view's); CompressorViews and FormatTagViews say which views
// have it. Questions by index or by driver handle (what the codec pages
// list) belong to one view: they go to the first view here, and the pages
// ask each view through ForEachCodecView.
//
// A view's backend lives as long as this object, or is made afresh for each
// session (BeginSession): made when a question of the session first needs
// it, so that a run that asks nothing starts nothing. Used from one thread,
// as the analysis is.

#include "codec_backend.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CodecViewsBackend final : public CodecBackend {
public:
    using MakeView = std::function<std::unique_ptr<CodecBackend>()>;

    // A view answered by backend for this object's whole life.
    void AddView(CodecViewName name, std::unique_ptr<CodecBackend> backend);
    // A view whose backend make makes for each session.
    void AddSessionView(CodecViewName name, MakeView make);

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    // The first view's.
    std::string SystemDirectory() const override;
    // Found by any view.
    bool DriverFileFound(std::string_view driverFile) const override;
    // The first view's that provides one.
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;
    // The views that live as long as this object start loading; those of a
    // session wait for a question.
    void StartLoading() override;
    bool Loading() const override;
    // Those of the views that live as long as this object.
    bool LibrariesToLoad() const override;
    // The first view's; each view's own is ViewLoadError.
    std::string LoadError() const override;

    std::size_t ViewCount() const override { return views_.size(); }
    CodecViewName ViewName(std::size_t view) const override { return views_.at(view).name; }
    CodecBackend& View(std::size_t view) override { return Backend(view); }
    std::string ViewLoadError(std::size_t view) const override { return Backend(view).LoadError(); }
    CodecViewSet CompressorViews(FOURCC code) override;
    CodecViewSet FormatTagViews(DWORD tag) override;
    void BeginSession() override;

private:
    struct Entry {
        CodecViewName name;
        MakeView make; // empty: backend lives as long as this object
        std::unique_ptr<CodecBackend> backend;
        bool stale = false; // made for an earlier session
    };

    CodecBackend& Backend(std::size_t view) const;
    // Asks every view for the compressor; the index of the first that has
    // it, or of the first view when none has.
    std::size_t AskCompressor(DWORD fccType, FOURCC code, ICINFO* icinfo);
    std::size_t AskFormatTag(ACMFORMATTAGDETAILSA* details, DWORD fdwDetails, MMRESULT& result);

    mutable std::vector<Entry> views_;
    // This session's answers, by code and by tag.
    std::map<FOURCC, CodecViewSet> compressors_;
    std::map<DWORD, CodecViewSet> formatTags_;
};
