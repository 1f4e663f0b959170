#pragma once
// The description, version and maker of a driver file in the system
// directory, read from the file's version resource.

#include <optional>
#include <string>
#include <string_view>

struct DriverVersionInfo {
    std::optional<std::string> fileDescription; // "FileDescription"
    std::optional<std::string> fileVersion;     // "FileVersion"
    std::optional<std::string> companyName;     // "CompanyName"
};

// The name is always taken inside the system directory, even when it holds a
// directory part of its own. A missing or unreadable file, or one without
// version information, gives three absent values.
DriverVersionInfo ReadDriverVersionInfo(std::string_view driverFileName);
