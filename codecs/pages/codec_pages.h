#pragma once
// The records that carry the compressor, driver and tag being listed from
// the code that adds a row to the list's insert handler.

#include "acm.h"
#include "vfw.h"

#include <cstdint>

extern ICINFO compressorInfo;
extern ACMDRIVERDETAILSA driverDetails;
extern ACMFORMATTAGDETAILSA tagDetails;
// Non-zero once the PCM tag has a row in the current rebuild of the audio list.
extern std::int32_t pcmListed;

// The callback of acmDriverEnum: adds the rows of one audio driver to LVac.
BOOL ListDriverFormatTags(HACMDRIVERID hadid, DWORD_PTR instance, DWORD support);
