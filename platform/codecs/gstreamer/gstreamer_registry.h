#pragma once
// GStreamer's registry read as its players decide: the AVI demuxer hands a
// stream's FourCC or format tag to the RIFF library, which gives caps, and
// decodebin takes the decoder of highest rank (at least marginal) whose
// sink template can take them. Raw video and audio need no decoder.

#include "gstreamer_inventory.h"

#include <string>

// Starts GStreamer and reads its plugins into its registry in memory, once
// (the registry file is off: KeepGstreamerRegistryInMemory); empty when it
// started, else why it could not.
std::string StartGstreamer();

// What the registry of a started GStreamer decodes in an AVI file: every
// code the RIFF library knows, each with the decoder that would take it.
// Nothing when the AVI demuxer itself is not installed.
GstreamerInventory GstreamerRegistryInventory();
