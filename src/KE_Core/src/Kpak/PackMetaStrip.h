#pragma once

#include <cstdint>
#include <vector>

namespace Kpak {

// Empties the source-file path (the third string of the first META chunk) of
// a container image in place and shortens the chunk to match, so no path of
// the building machine reaches an archive. Anything that is not a container,
// or whose META has no such string, is left as it is. True when bytes were removed.
bool stripSourcePath(std::vector<uint8_t>& bytes);

} // namespace Kpak
