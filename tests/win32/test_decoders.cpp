/*
 * Registers a set of made-up decoders with Media Foundation and DirectShow for as long as an
 * object lives, so that tests can find known entries in the system's lists. The constructor starts
 * COM, registers two transforms and three filters, and adds a MapVideo4cc registry value. It
 * carries on after a failure, and error_ keeps the text of the latest one. The destructor takes
 * everything out again and closes COM last.
 */
#include "test_decoders.h"

#include <windows.h>
#include <objbase.h>
#include <mfapi.h>
#include <mftransform.h>
#include <dshow.h>

#include <cstdio>

namespace {

// Made up for these tests.
const CLSID videoMft = {0x6b746d66, 0x0001, 0x4b54, {0x8a, 0x01, 0x4b, 0x69, 0x6e, 0x6f, 0x74, 0x65}};
const CLSID audioMft = {0x6b746d66, 0x0002, 0x4b54, {0x8a, 0x01, 0x4b, 0x69, 0x6e, 0x6f, 0x74, 0x65}};
// The three filters differ in what they show: a decoder has an input and an output pin, the
// renderer an input only, and the wildcard names no particular subtype.
const CLSID decoderFilter = {0x6b746473, 0x0001, 0x4b54, {0x8a, 0x01, 0x4b, 0x69, 0x6e, 0x6f, 0x74, 0x65}};
const CLSID rendererFilter = {0x6b746473, 0x0002, 0x4b54, {0x8a, 0x01, 0x4b, 0x69, 0x6e, 0x6f, 0x74, 0x65}};
const CLSID wildcardFilter = {0x6b746473, 0x0003, 0x4b54, {0x8a, 0x01, 0x4b, 0x69, 0x6e, 0x6f, 0x74, 0x65}};

const wchar_t mapKey[] = L"MediaFoundation\\MapVideo4cc";
// The value name spells the code's bytes in reading order (4B 'K', 54 'T', 4D 'M', 32 '2'), while
// a FourCC held in a DWORD has them reversed, as in 0x464D544B for 'KTMF'.
const wchar_t mapName[] = L"4B544D32"; // 'KTM2'

// Media subtypes share one base GUID and differ in Data1, which holds a FourCC for video or a wave
// format tag for audio.
GUID OnBase(DWORD code)
{
    GUID guid = MFVideoFormat_Base;
    guid.Data1 = code;
    return guid;
}

// Gives, for example, "MFTRegister (video) failed (0x80070005)"; snprintf cuts a longer text to
// fit the array.
std::string Failed(const char* what, HRESULT result)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
    return text;
}

// Describes a filter with one input pin for the subtype and, if output is true, one output pin.
// The type and pin structures are locals that point to one another, which is enough because they
// are needed only during the call.
HRESULT RegisterFilter(IFilterMapper2* mapper, const CLSID& clsid, const wchar_t* name, const GUID& subtype,
                       bool output)
{
    REGPINTYPES input{&MEDIATYPE_Video, &subtype};
    REGPINTYPES decoded{&MEDIATYPE_Video, &GUID_NULL};
    REGFILTERPINS2 pins[2] = {};
    // dwFlags stays 0 here, which makes this the input pin.
    pins[0].nMediaTypes = 1;
    pins[0].lpMediaType = &input;
    pins[0].cInstances = 1;
    pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
    pins[1].nMediaTypes = 1;
    pins[1].lpMediaType = &decoded;
    pins[1].cInstances = 1;
    REGFILTER2 filter{};
    // Version 2 tells the mapper to read the cPins2 and rgPins2 members of the structure's union.
    filter.dwVersion = 2;
    filter.dwMerit = MERIT_NORMAL;
    // With a count of 1 the output pin filled in above is not seen, which is how the renderer is
    // registered.
    filter.cPins2 = output ? 2 : 1;
    filter.rgPins2 = pins;
    return mapper->RegisterFilter(clsid, name, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &filter);
}

} // namespace

RegisteredTestDecoders::RegisteredTestDecoders()
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MFT_REGISTER_TYPE_INFO video{MFMediaType_Video, OnBase(0x464D544B)}; // 'KTMF'
    // For audio the code is a 16-bit wave format tag, not a FourCC.
    MFT_REGISTER_TYPE_INFO audio{MFMediaType_Audio, OnBase(0x4B4D)};
    MFT_REGISTER_TYPE_INFO decoded{MFMediaType_Video, MFVideoFormat_NV12};
    MFT_REGISTER_TYPE_INFO pcm{MFMediaType_Audio, MFAudioFormat_PCM};
    if (HRESULT r = ::MFTRegister(videoMft, MFT_CATEGORY_VIDEO_DECODER, const_cast<LPWSTR>(L"Kinotell test MFT"), 0, 1,
                                  &video, 1, &decoded, nullptr);
        FAILED(r))
        error_ = Failed("MFTRegister (video)", r);
    if (HRESULT r = ::MFTRegister(audioMft, MFT_CATEGORY_AUDIO_DECODER, const_cast<LPWSTR>(L"Kinotell test audio MFT"),
                                  0, 1, &audio, 1, &pcm, nullptr);
        FAILED(r))
        error_ = Failed("MFTRegister (audio)", r);

    IFilterMapper2* mapper = nullptr;
    if (HRESULT r = ::CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                       reinterpret_cast<void**>(&mapper));
        FAILED(r)) {
        error_ = Failed("CoCreateInstance (filter mapper)", r);
    } else {
        // Read from the low byte up, 0x5344544B is 'KTDS', and the renderer's 0x4E52544B is
        // 'KTRN'.
        if (HRESULT d = RegisterFilter(mapper, decoderFilter, L"Kinotell test filter", OnBase(0x5344544B), true); FAILED(d))
            error_ = Failed("RegisterFilter (decoder)", d);
        if (HRESULT d = RegisterFilter(mapper, rendererFilter, L"Kinotell test renderer", OnBase(0x4E52544B), false);
            FAILED(d))
            error_ = Failed("RegisterFilter (renderer)", d);
        // GUID_NULL as the subtype stands for any video subtype.
        if (HRESULT d = RegisterFilter(mapper, wildcardFilter, L"Kinotell test wildcard", GUID_NULL, true); FAILED(d))
            error_ = Failed("RegisterFilter (wildcard)", d);
        mapper->Release();
    }

    // Maps 'KTM2' to 'KTMF', the code the video transform is registered for, so the first leads to
    // the same decoder.
    HKEY key = nullptr;
    const DWORD to = 0x464D544B; // 'KTMF'
    if (::RegCreateKeyExW(HKEY_CLASSES_ROOT, mapKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
            != ERROR_SUCCESS
        || ::RegSetValueExW(key, mapName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&to), sizeof to) != ERROR_SUCCESS)
        error_ = "the MapVideo4cc entry could not be written";
    if (key)
        ::RegCloseKey(key);
}

// Results are not checked, so this also runs through when the constructor registered only some of
// the items. The mapper is released before CoUninitialize, as it needs COM to be running.
RegisteredTestDecoders::~RegisteredTestDecoders()
{
    ::MFTUnregister(videoMft);
    ::MFTUnregister(audioMft);
    IFilterMapper2* mapper = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                     reinterpret_cast<void**>(&mapper)))) {
        for (const CLSID* clsid : {&decoderFilter, &rendererFilter, &wildcardFilter})
            mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *clsid);
        mapper->Release();
    }
    ::RegDeleteKeyValueW(HKEY_CLASSES_ROOT, mapKey, mapName);
    ::CoUninitialize();
}
