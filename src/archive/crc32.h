#pragma once

// The archive readers check entries with the core's CRC-32.
#include "core/base/crc32.h"
