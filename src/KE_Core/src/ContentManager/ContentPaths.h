#pragma once
// Rules shared by everything that turns a content path into a file path.

#include <string>

namespace KE {

// False for a content path that is absolute or has a ".." segment: such a path
// could name a file outside the folder it is resolved against, so it is never
// read or written.
bool isContainedContentPath(const std::string& contentPath);

} // namespace KE
