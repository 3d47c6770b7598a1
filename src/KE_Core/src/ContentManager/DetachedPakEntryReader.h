#pragma once
// A reader of one entry of a mounted archive that may run on any thread: it
// opens its own file handle (sharing only the mounted reader's immutable table
// of contents) and touches no member of the content manager.

#include "ContentManager/ContentManager.h"

#include <cstdint>
#include <functional>
#include <vector>

// Empty when the archive has no open reader. The callable returns the entry's
// decoded bytes, or an empty list when the archive cannot be opened or the
// entry cannot be read.
std::function<std::vector<uint8_t>()> makeDetachedPakEntryReader(const ContentManager::MountedPak& pak,
                                                                 KE::UUID id);
