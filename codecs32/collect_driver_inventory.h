#pragma once
// The inventory of the codec managers that the codec backend set answers
// for, asked as the programs ask them: every compressor by index, its driver
// file looked for and its version information read from the system
// directory; every audio driver, its format tags and the formats each tag
// lists.

#include "driver_inventory.h"

DriverInventory CollectDriverInventory();
