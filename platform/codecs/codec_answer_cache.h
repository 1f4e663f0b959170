#pragma once
// The codec managers' answers about the files' codecs, kept for one run of
// the report or one selection in the window. The installed codecs do not
// change meanwhile, and a question costs far more than the rest of a file
// (some 12 ms under Wine, against well under one): each distinct question
// goes to the managers once, and every file gets the answer asking would
// give it, the same result and the same record.
//
// Kept, each by everything the caller hands in: ICInfo; acmFormatTagDetailsA
// and acmFormatDetailsA without a driver handle (by tag, and by tag and the
// bytes of the wave format); whether a driver file is found; which views
// have a compressor or a format tag. Everything else
// (the questions by driver handle, the driver enumeration) goes to the
// backend every time. Used from one thread, as the analysis is.

#include "codec_backend.h"

#include <map>
#include <memory>
#include <string>

class CodecAnswerCache final : public CodecBackend {
public:
    // Asks backend, which must outlive the cache.
    explicit CodecAnswerCache(CodecBackend& backend) : backend_(backend) {}

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override;
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;
    bool DriverFileFound(std::string_view driverFile) const override;
    void StartLoading() override;
    bool Loading() const override;
    bool LibrariesToLoad() const override { return backend_.LibrariesToLoad(); }
    std::string LoadError() const override;
    const CodecBackend& Source() const override { return backend_.Source(); }
    std::size_t ViewCount() const override { return backend_.ViewCount(); }
    CodecViewName ViewName(std::size_t view) const override { return backend_.ViewName(view); }
    CodecBackend& View(std::size_t view) override { return backend_.View(view); }
    std::string ViewLoadError(std::size_t view) const override { return backend_.ViewLoadError(view); }
    CodecViewSet CompressorViews(FOURCC code) override;
    CodecViewSet FormatTagViews(DWORD tag) override;
    void BeginSession() override { backend_.BeginSession(); }

private:
    template <typename Record>
    struct Answer {
        int result;
        Record record;
    };

    CodecBackend& backend_;
    std::map<std::string, Answer<ICINFO>> compressors_;
    std::map<std::string, Answer<ACMFORMATTAGDETAILSA>> formatTags_;
    std::map<std::string, Answer<ACMFORMATDETAILSA>> formats_;
    mutable std::map<std::string, bool, std::less<>> driverFiles_;
    std::map<FOURCC, CodecViewSet> compressorViews_;
    std::map<DWORD, CodecViewSet> formatTagViews_;
};

// Puts a CodecAnswerCache in front of the backend set, for as long as it
// lives: one per run of the report and per selection in the window. Does
// nothing when no backend is set.
class ScopedCodecAnswers {
public:
    ScopedCodecAnswers();
    ~ScopedCodecAnswers();
    ScopedCodecAnswers(const ScopedCodecAnswers&) = delete;
    ScopedCodecAnswers& operator=(const ScopedCodecAnswers&) = delete;

private:
    std::unique_ptr<CodecAnswerCache> cache_;
    CodecBackend* previous_ = nullptr;
};
