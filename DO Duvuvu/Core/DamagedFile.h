// A user's file that its reader declines is kept, never overwritten: it is
// set aside under a name of its own before a fresh file takes its place.
#pragma once

#include <string>

// Renames the file at path to the first of "<path>.damaged",
// "<path>.damaged 2", ... that names nothing, and answers that name; empty
// when the folder cannot tell or the rename fails (the file then stays).
std::string SetDamagedFileAside(const std::string& path);
