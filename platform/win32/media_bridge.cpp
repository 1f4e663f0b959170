// The player stacks, asked as their players ask them. Media Foundation's
// library is loaded at run time: a Windows without it (the N editions, a
// server) still runs the programs, and the view says why it has no answer.

#include "media_bridge.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
#include <dshow.h>
#include <dmo.h>
#include <dmoreg.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace win32 {
namespace {

// Collects the decoders registered with Media Foundation, DirectShow and the DMOs as
// RegisteredDecoder records, and reads version information from DLL files. One Stacks object keeps
// what has been started, any error met, and the functions taken from the loaded library.
// StartMediaFoundation starts COM, then fills in the function pointers that
// MediaFoundationDecoders calls, so it has to come first; DirectShowFilters needs COM alone.
// StopMediaStacks undoes the starts and resets the state. ServerOf leads from a class to its DLL
// for all three listings.
std::string Utf8(const wchar_t* wide)
{
    if (!wide)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null, so 1 is an empty string and 0 a failed conversion;
    // both give an empty result.
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    // The call wrote the null into the buffer as well; it is cut off here, so "abc" has size 4 and
    // ends as 3 bytes.
    text.resize(static_cast<std::size_t>(size) - 1);
    return text;
}

std::wstring Wide(const std::string& text)
{
    const int room = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (room <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(room), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), room);
    wide.resize(static_cast<std::size_t>(room) - 1);
    return wide;
}

std::string HresultText(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

GuidData DataOf(const GUID& guid)
{
    GuidData data;
    // The bytes keep their order in memory, where the first three fields are little-endian: a GUID
    // written 73646976-... starts with 76 69 64 73.
    std::memcpy(data.data(), &guid, sizeof guid);
    return data;
}

using MFStartupFunction = HRESULT(WINAPI*)(ULONG, DWORD);
using MFShutdownFunction = HRESULT(WINAPI*)();
using MFTEnumExFunction = HRESULT(WINAPI*)(GUID, UINT32, const MFT_REGISTER_TYPE_INFO*, const MFT_REGISTER_TYPE_INFO*,
                                          IMFActivate***, UINT32*);
using MFTGetInfoFunction = HRESULT(WINAPI*)(CLSID, LPWSTR*, MFT_REGISTER_TYPE_INFO**, UINT32*, MFT_REGISTER_TYPE_INFO**,
                                           UINT32*, IMFAttributes**);

// The Tried flags mark an attempt, failed or not, while the ToStop flags are set only after a
// successful start, so that each shutdown is paired with a start. thread is the one that
// initialised COM, and stays 0 if this code did not.
struct Stacks {
    std::mutex mutex;
    bool comTried = false;
    std::string comError;
    bool comToStop = false;
    bool mediaFoundationTried = false;
    std::string mediaFoundationError;
    bool mediaFoundationToStop = false;
    DWORD thread = 0;
    HMODULE library = nullptr;
    MFShutdownFunction shutdown = nullptr;
    MFTEnumExFunction enumerate = nullptr;
    MFTGetInfoFunction info = nullptr;
};

Stacks& TheStacks()
{
    static Stacks stacks;
    return stacks;
}

// The DLL that the class's InprocServer32 names (RegGetValueW expands a REG_EXPAND_SZ).
std::string ServerOf(const GUID& clsid)
{
    wchar_t text[64];
    // The text form is 38 characters with its braces, plus the null, so 64 is ample.
    if (::StringFromGUID2(clsid, text, 64) == 0)
        return {};
    const std::wstring key = std::wstring(L"CLSID\\") + text + L"\\InprocServer32";
    DWORD size = 0;
    // The first query passes no buffer and only learns the size in bytes; a class without an
    // in-process server ends here with an empty string.
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                       nullptr, &size) != ERROR_SUCCESS || size == 0)
        return {};
    // The size is in bytes and may count the null. The extra element keeps the text terminated
    // either way: 20 bytes give 11 characters of room, and c_str() below stops at the first null.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                       value.data(), &size) != ERROR_SUCCESS)
        return {};
    return Utf8(value.c_str());
}

std::string ServerOf(const std::wstring& clsidText)
{
    CLSID clsid;
    // Text that is no valid CLSID gives an empty server, as an unregistered class does.
    return ::CLSIDFromString(clsidText.c_str(), &clsid) == NOERROR ? ServerOf(clsid) : std::string();
}

} // namespace

std::string StartCom()
{
    Stacks& stacks = TheStacks();
    std::lock_guard lock(stacks.mutex);
    if (!stacks.comTried) {
        stacks.comTried = true;
        const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, for a thread that already has COM in this model, counts as success too and
        // needs its own CoUninitialize.
        if (SUCCEEDED(result)) {
            stacks.comToStop = true;
            // COM is initialised per thread, so the CoUninitialize that matches this start has to
            // run on the same one.
            stacks.thread = ::GetCurrentThreadId();
        } else if (result != RPC_E_CHANGED_MODE) { // started already, in the other model: usable
            stacks.comError = "COM could not start (" + HresultText(result) + ")";
        }
    }
    return stacks.comError;
}

std::string StartMediaFoundation(const std::string& library)
{
    // StartCom takes and releases the same mutex. It has to be called before the lock below, since
    // std::mutex is not recursive and a call under the lock would deadlock.
    if (std::string error = StartCom(); !error.empty())
        return error;
    Stacks& stacks = TheStacks();
    std::lock_guard lock(stacks.mutex);
    // A later call gets the remembered result, even if it names another library, until
    // StopMediaStacks resets the flag.
    if (stacks.mediaFoundationTried)
        return stacks.mediaFoundationError;
    stacks.mediaFoundationTried = true;
    stacks.library = ::LoadLibraryW(Wide(library).c_str());
    if (!stacks.library) {
        stacks.mediaFoundationError = library + " could not be loaded (error " + std::to_string(::GetLastError()) + ")";
        return stacks.mediaFoundationError;
    }
    const auto startup = reinterpret_cast<MFStartupFunction>(
        reinterpret_cast<void*>(::GetProcAddress(stacks.library, "MFStartup")));
    stacks.shutdown = reinterpret_cast<MFShutdownFunction>(
        reinterpret_cast<void*>(::GetProcAddress(stacks.library, "MFShutdown")));
    stacks.enumerate = reinterpret_cast<MFTEnumExFunction>(
        reinterpret_cast<void*>(::GetProcAddress(stacks.library, "MFTEnumEx")));
    stacks.info = reinterpret_cast<MFTGetInfoFunction>(
        reinterpret_cast<void*>(::GetProcAddress(stacks.library, "MFTGetInfo")));
    // All four are needed: the pointers kept in stacks are called later with no check of their
    // own, apart from enumerate. The library stays loaded on this path and is freed by
    // StopMediaStacks.
    if (!startup || !stacks.shutdown || !stacks.enumerate || !stacks.info) {
        stacks.mediaFoundationError = library + " has no MFStartup, MFShutdown, MFTEnumEx or MFTGetInfo";
        return stacks.mediaFoundationError;
    }
    if (const HRESULT result = startup(MF_VERSION, MFSTARTUP_LITE); FAILED(result)) {
        stacks.mediaFoundationError = "MFStartup failed (" + HresultText(result) + ")";
        return stacks.mediaFoundationError;
    }
    // Set only once MFStartup has succeeded, as MFShutdown must not be called without it.
    stacks.mediaFoundationToStop = true;
    return {};
}

void StopMediaStacks()
{
    Stacks& stacks = TheStacks();
    std::lock_guard lock(stacks.mutex);
    // Another thread than the one that started COM changes nothing here. When COM was already
    // running in the other model, comToStop is false, and any thread may go on to stop Media
    // Foundation.
    if (stacks.thread != ::GetCurrentThreadId() && stacks.comToStop)
        return;
    // The order is the reverse of the start: Media Foundation before COM, and the library last,
    // because shutdown points into its code.
    if (stacks.mediaFoundationToStop)
        stacks.shutdown();
    if (stacks.comToStop)
        ::CoUninitialize();
    if (stacks.library)
        ::FreeLibrary(stacks.library);
    // Back to the initial state, so the next start tries again. The pointers are cleared too,
    // since they would otherwise lead into a library that may be unloaded.
    stacks.comTried = stacks.comToStop = false;
    stacks.mediaFoundationTried = stacks.mediaFoundationToStop = false;
    stacks.comError.clear();
    stacks.mediaFoundationError.clear();
    stacks.thread = 0;
    stacks.library = nullptr;
    stacks.shutdown = nullptr;
    stacks.enumerate = nullptr;
    stacks.info = nullptr;
}

// Found decoders are appended, so the caller's earlier entries stay; when it returns false,
// nothing has been added.
bool MediaFoundationDecoders(bool video, std::vector<RegisteredDecoder>& decoders, std::string& error)
{
    Stacks& stacks = TheStacks();
    if (!stacks.enumerate) {
        error = "Media Foundation has not started";
        return false;
    }
    const UINT32 flags = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_ASYNCMFT | MFT_ENUM_FLAG_HARDWARE
        | MFT_ENUM_FLAG_LOCALMFT | MFT_ENUM_FLAG_SORTANDFILTER;
    IMFActivate** activates = nullptr;
    UINT32 count = 0;
    // Both type filters are null, so decoders of every format are listed. The returned array and
    // the objects in it belong to this method: each is released in the loop, the array after it.
    const HRESULT result = stacks.enumerate(video ? MFT_CATEGORY_VIDEO_DECODER : MFT_CATEGORY_AUDIO_DECODER, flags,
                                            nullptr, nullptr, &activates, &count);
    if (FAILED(result)) {
        error = "MFTEnumEx failed (" + HresultText(result) + ")";
        return false;
    }
    for (UINT32 i = 0; i < count; ++i) {
        IMFActivate* activate = activates[i];
        RegisteredDecoder decoder;
        wchar_t* name = nullptr;
        UINT32 length = 0;
        if (SUCCEEDED(activate->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &name, &length))) {
            decoder.name = Utf8(name);
            ::CoTaskMemFree(name);
        }
        GUID clsid;
        // clsid has a value only when this succeeds, so each use of it below depends on
        // registered.
        const bool registered = SUCCEEDED(activate->GetGUID(MFT_TRANSFORM_CLSID_Attribute, &clsid));
        if (registered)
            decoder.server = ServerOf(clsid);
        UINT32 size = 0;
        if (SUCCEEDED(activate->GetBlobSize(MFT_INPUT_TYPES_Attributes, &size)) && size > 0) {
            // The size is in bytes and a record is two GUIDs, 32 bytes: a blob of 96 gives room
            // for 4 records, one to spare, and the loop below reads the 3 whole ones.
            std::vector<MFT_REGISTER_TYPE_INFO> types(size / sizeof(MFT_REGISTER_TYPE_INFO) + 1);
            if (SUCCEEDED(activate->GetBlob(MFT_INPUT_TYPES_Attributes, reinterpret_cast<UINT8*>(types.data()),
                                            static_cast<UINT32>(types.size() * sizeof(MFT_REGISTER_TYPE_INFO)),
                                            &size)))
                for (std::size_t t = 0; t < size / sizeof(MFT_REGISTER_TYPE_INFO); ++t)
                    decoder.inputs.push_back({DataOf(types[t].guidMajorType), DataOf(types[t].guidSubtype)});
        }
        // Where the enumeration carries no name or types (Wine gives them only
        // to a search by type), the registration has them.
        if (registered && (decoder.name.empty() || decoder.inputs.empty())) {
            // The pointers start as null because they are freed below whether or not the call
            // succeeds, and CoTaskMemFree ignores null.
            wchar_t* registeredName = nullptr;
            MFT_REGISTER_TYPE_INFO* inputs = nullptr;
            MFT_REGISTER_TYPE_INFO* outputs = nullptr;
            UINT32 inputCount = 0, outputCount = 0;
            if (SUCCEEDED(stacks.info(clsid, &registeredName, &inputs, &inputCount, &outputs, &outputCount, nullptr))) {
                // Only the gaps are filled: a name or input list that the enumeration did give is
                // kept.
                if (decoder.name.empty())
                    decoder.name = Utf8(registeredName);
                if (decoder.inputs.empty())
                    for (UINT32 t = 0; t < inputCount && inputs; ++t)
                        decoder.inputs.push_back({DataOf(inputs[t].guidMajorType), DataOf(inputs[t].guidSubtype)});
            }
            ::CoTaskMemFree(registeredName);
            ::CoTaskMemFree(inputs);
            ::CoTaskMemFree(outputs);
        }
        activate->Release();
        decoders.push_back(std::move(decoder));
    }
    ::CoTaskMemFree(activates);
    return true;
}

bool DirectShowFilters(std::vector<RegisteredDecoder>& filters, std::string& error)
{
    // The category decoders register in. The filter mapper would walk every
    // category, the sound and capture devices' too, and so load their drivers.
    ICreateDevEnum* devices = nullptr;
    HRESULT result = ::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                        reinterpret_cast<void**>(&devices));
    if (FAILED(result)) {
        error = "the device enumerator could not be made (" + HresultText(result) + ")";
        return false;
    }
    IEnumMoniker* monikers = nullptr;
    result = devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &monikers, 0);
    // The enumerator object is no longer needed, whatever the result; monikers carries its own
    // reference.
    devices->Release();
    // S_FALSE passes SUCCEEDED but comes with a null enumerator, so it has to be tested before the
    // check below, which would report an empty category as an error.
    if (result == S_FALSE)
        return true; // the category is empty
    if (FAILED(result) || !monikers) {
        error = "the filters could not be listed (" + HresultText(result) + ")";
        return false;
    }
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        // An entry whose property bag cannot be opened is left out, and the listing goes on with
        // the next.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            RegisteredDecoder filter;
            VARIANT value;
            ::VariantInit(&value);
            // One VARIANT serves all three reads. Its type is checked before the matching member
            // is used, and each VariantClear frees the string or array and leaves it empty for the
            // next read.
            if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR)
                filter.name = Utf8(value.bstrVal);
            ::VariantClear(&value);
            if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR)
                filter.server = ServerOf(std::wstring(value.bstrVal));
            ::VariantClear(&value);
            if (SUCCEEDED(bag->Read(L"FilterData", &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1)
                && value.parray) {
                void* bytes = nullptr;
                // These bounds describe an empty array, so if the calls below fail to set them,
                // high >= low is false and no data is touched.
                LONG low = 0, high = -1;
                ::SafeArrayGetLBound(value.parray, 1, &low);
                ::SafeArrayGetUBound(value.parray, 1, &high);
                if (high >= low && SUCCEEDED(::SafeArrayAccessData(value.parray, &bytes))) {
                    const auto* begin = static_cast<const std::uint8_t*>(bytes);
                    // Both bounds are inclusive: 0 to 99 is 100 bytes. They are copied here
                    // because the array is gone after VariantClear.
                    filter.filterData.assign(begin, begin + (high - low + 1));
                    ::SafeArrayUnaccessData(value.parray);
                }
            }
            ::VariantClear(&value);
            bag->Release();
            filters.push_back(std::move(filter));
        }
        moniker->Release();
    }
    monikers->Release();
    return true;
}

bool DmoDecoders(bool video, std::vector<RegisteredDecoder>& decoders, std::string& error)
{
    IEnumDMO* found = nullptr;
    // No input or output types are given, so the category is listed whole, including the DMOs that
    // need a key to be used.
    const HRESULT result = ::DMOEnum(video ? DMOCATEGORY_VIDEO_DECODER : DMOCATEGORY_AUDIO_DECODER,
                                     DMO_ENUMF_INCLUDE_KEYED, 0, nullptr, 0, nullptr, &found);
    if (FAILED(result) || !found) {
        error = "the DMOs could not be listed (" + HresultText(result) + ")";
        return false;
    }
    CLSID clsid;
    wchar_t* name = nullptr;
    while (found->Next(1, &clsid, &name, nullptr) == S_OK) {
        RegisteredDecoder decoder;
        decoder.name = Utf8(name);
        ::CoTaskMemFree(name);
        // The string has just been freed; null keeps the old pointer from being taken for the next
        // entry's name.
        name = nullptr;
        decoder.server = ServerOf(clsid);
        DMO_PARTIAL_MEDIATYPE types[256];
        unsigned long count = 0, outputs = 0;
        // Room for 256 input types and none for outputs, which are not wanted. A DMO whose types
        // cannot be read is still listed, with no inputs.
        if (SUCCEEDED(::DMOGetTypes(clsid, 256, &count, types, 0, &outputs, nullptr)))
            for (unsigned long t = 0; t < count && t < 256; ++t)
                decoder.inputs.push_back({DataOf(types[t].type), DataOf(types[t].subtype)});
        decoders.push_back(std::move(decoder));
    }
    found->Release();
    return true;
}

std::vector<std::pair<std::string, std::uint32_t>> MapVideo4ccValues()
{
    std::vector<std::pair<std::string, std::uint32_t>> values;
    HKEY key = nullptr;
    // A missing key gives the same empty list as a key without values.
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L"MediaFoundation\\MapVideo4cc", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // RegEnumValueW overwrites nameLength and size with what it stored, so both are set to the
        // full room again on each pass.
        DWORD nameLength = 256;
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        const LONG result = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(&data), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A value of another type, or one too long for the buffers, is passed over and the next
        // index is tried.
        if (result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data)
            values.emplace_back(Utf8(name), data);
    }
    ::RegCloseKey(key);
    return values;
}

DllVersion DllVersionOf(const std::string& path)
{
    DllVersion info;
    std::wstring file = Wide(path);
    if (file.empty())
        return info;
    // Only a bare file name is searched for; a path with a separator is used as it stands.
    if (file.find_first_of(L"\\/") == std::wstring::npos) {
        wchar_t found[MAX_PATH];
        const DWORD length = ::SearchPathW(nullptr, file.c_str(), nullptr, MAX_PATH, found, nullptr);
        // A length of MAX_PATH or more is the room that would be needed, and found then holds no
        // usable path.
        if (length == 0 || length >= MAX_PATH)
            return info;
        file = found;
    }
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return info;
    std::vector<std::uint8_t> block(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return info;
    void* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // Version 10.0.19041.1 gives 0x0A004A61: major 10 and minor 0 take 8 bits each, build
        // 19041 (0x4A61) takes 16, and the last part is dropped.
        info.number = (HIWORD(fixed->dwFileVersionMS) & 0xFF) << 24 | (LOWORD(fixed->dwFileVersionMS) & 0xFF) << 16
            | HIWORD(fixed->dwFileVersionLS);
    }
    // The string table to ask when the file names no translation: US English, code page 1252
    // (0x04E4).
    std::wstring key = L"040904E4";
    if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        WORD pair[2];
        std::memcpy(pair, value, sizeof pair);
        // The first translation is a language word followed by a code page word. 0x0409 and 0x04B0
        // combine to 0x040904B0, and the loop writes its eight hex digits from the top, giving the
        // key 040904B0.
        const DWORD both = DWORD{pair[0]} << 16 | pair[1];
        for (int i = 0; i < 8; ++i)
            key[i] = L"0123456789ABCDEF"[(both >> (28 - 4 * i)) & 0xF];
    }
    auto text = [&](const wchar_t* name) -> std::optional<std::string> {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\") + key + L"\\" + name;
        if (!::VerQueryValueW(block.data(), query.c_str(), &value, &length))
            return std::nullopt;
        // The length bounds the search for the null, so text stored without one is not read past
        // its end. An absent string is nullopt, while a present but blank one is an empty string.
        return Utf8(std::wstring(static_cast<const wchar_t*>(value), wcsnlen(static_cast<const wchar_t*>(value), length)).c_str());
    };
    info.version = text(L"FileVersion");
    info.company = text(L"CompanyName");
    return info;
}

} // namespace win32
