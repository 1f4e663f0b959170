#pragma once
// The codec managers answered from a driver inventory (driver_inventory.h),
// as the managers it was taken from answer: the compressors by index and by
// code (whatever the case of its letters, as the registry names them), the
// audio drivers in their order with their details and format tags, a tag
// asked without a driver from the first driver that has it, and a format's
// text when a driver listed exactly that format (otherwise none: the
// analysis then writes its own). Driver files are found and their version
// information read as the inventory says.

#include "codec_backend.h"
#include "driver_inventory.h"

#include <memory>

class DriverInventoryCodecBackend final : public CodecBackend {
public:
    explicit DriverInventoryCodecBackend(DriverInventory inventory);

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override;
    bool DriverFileFound(std::string_view driverFile) const override;
    // The version information of each listed driver file, by its path in
    // the system directory.
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;

    const DriverInventory& Inventory() const { return inventory_; }

private:
    const DriverInventory::AudioDriver* DriverOf(HACMDRIVERID hadid) const;
    const DriverInventory::AudioDriver* OpenDriverOf(HACMDRIVER had) const;
    HACMDRIVERID IdOf(std::size_t index) const;
    HACMDRIVER HandleOf(std::size_t index) const;

    DriverInventory inventory_;
    // Each driver's identifier and open handle are the addresses of its two
    // bytes here.
    std::unique_ptr<char[]> handles_;
};
