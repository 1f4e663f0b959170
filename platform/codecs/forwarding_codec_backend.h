/*
 * Passes codec manager calls through one virtual accessor, with arguments and results untouched.
 * The class holds no state, so whatever a sequence of calls relies on lives in the backend behind
 * it.
 */
#pragma once
// A backend that answers from another one it makes at its first question (a
// program's printed inventory, a player stack's decoders): each question is
// forwarded to Answers(), which makes it.

#include "codec_backend.h"

class ForwardingCodecBackend : public CodecBackend {
public:
    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override
    {
        return Answers().ICInfo(fccType, fccHandler, icinfo);
    }
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override
    {
        return Answers().acmFormatTagDetailsA(had, details, fdwDetails);
    }
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override
    {
        return Answers().acmFormatDetailsA(had, details, fdwDetails);
    }
    // The ids given to the callback belong to the inner backend; GStreamer's are addresses of its
    // own entries. Later details, open and close calls can use them only while Answers() returns
    // that same object.
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override
    {
        return Answers().acmDriverEnum(fnCallback, dwInstance, fdwEnum);
    }
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override
    {
        return Answers().acmDriverDetailsA(hadid, details, fdwDetails);
    }
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override
    {
        return Answers().acmDriverOpen(phad, hadid, fdwOpen);
    }
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override { return Answers().acmDriverClose(had, fdwClose); }
    std::string SystemDirectory() const override { return Answers().SystemDirectory(); }
    bool DriverFileFound(std::string_view driverFile) const override { return Answers().DriverFileFound(driverFile); }
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override
    {
        return Answers().DriverVersion(path);
    }
    std::optional<std::string> CompressorName(const ICINFO& info) const override
    {
        return Answers().CompressorName(info);
    }

protected:
    // Const because the const questions call it too, yet the reference is not, since ICInfo and
    // the driver calls may change the backend. An override must return the same object each time.
    virtual CodecBackend& Answers() const = 0;
};
