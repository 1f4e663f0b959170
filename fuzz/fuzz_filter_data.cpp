// Feeds arbitrary bytes to the reader of a DirectShow filter's registered
// pins (FilterData, which any program may have written to the registry):
// it takes or refuses them without reading past them, and every type it
// takes lies inside them.

#include "media_types.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<FilterPins> pins = ParseFilterData(std::span<const BYTE>(data, size));
    if (pins && pins->inputs.size() * 16 > size)
        std::abort();
    if (pins)
        for (const MediaTypeGuids& type : pins->inputs) {
            VideoCodeOfSubtype(type.subtype);
            AudioTagOfSubtype(type.subtype);
            KindOfMajorType(type.major);
        }
    return 0;
}
