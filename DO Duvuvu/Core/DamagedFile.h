// A user's file that its reader declines is kept, never overwritten: it is
// set aside under a name of its own before a fresh file takes its place. One
// that cannot be set aside is held where it is: no safe save of this run
// replaces it, since it is the only copy of what it held.
#pragma once

#include <string>

// Renames the file at path to the first of "<path>.damaged",
// "<path>.damaged 2", ... that names nothing, and answers that name. Where
// such a name would pass the folder's name limit or the path limit, the
// file's name is cut short before the suffix (never inside a UTF-8
// character). Nothing that exists is ever replaced. Empty when the folder
// cannot tell or the rename fails: the file then stays and is held.
std::string SetDamagedFileAside(const std::string& path);

// True while path names a file a failed SetDamagedFileAside held, as it was
// then: the same file, of the same size and modification time. A file the
// user has since removed or replaced is held no longer.
bool IsHeldDamagedFile(const std::string& path);
