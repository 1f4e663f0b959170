#pragma once
// Included by a test program that starts GStreamer: it starts as in the
// programs, with its registry in memory, nothing written to the user's cache.

#include "gstreamer_inventory.h"

#include <gtest/gtest.h>

class GstreamerRegistryInMemory : public ::testing::Environment {
public:
    void SetUp() override { KeepGstreamerRegistryInMemory(); }
};

inline const auto* const gstreamerRegistryInMemory =
    ::testing::AddGlobalTestEnvironment(new GstreamerRegistryInMemory);
