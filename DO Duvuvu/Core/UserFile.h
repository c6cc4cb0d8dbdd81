// Opening a user's file to read it: only a regular file is opened, and never
// in a way that can block, and what a reader could not use is told apart by
// whose failure it was: the file's, or the process's for the moment.
#pragma once

#include <cstdio>
#include <string>

// Why a reader does not use what stands at a path.
struct FileTrouble {
  enum Kind {
    kNone,        // nothing wrong: a regular file was opened
    kNoFile,      // nothing stands there
    kDamaged,     // the reader declined its contents
    kUnreadable,  // it could not be opened or read (error)
    kNotAFile,    // a named pipe, a socket or a device (type, its S_IFMT bits); never opened
    kPassing,     // the process could not open or read it for now (error): the file is not at fault
    kUnknown,     // the path could not be looked at (error): whether anything stands there is not known
  };
  Kind kind = kNone;
  int error = 0;
  unsigned type = 0;
};

// Failures that belong to the process, not to the file: no descriptor or
// memory left, an interrupted or refused-for-now call.
bool IsPassingError(int error);

// The regular file at path, or at the end of a link there, open for reading;
// nil, with why in *trouble, for anything else. A named pipe, a socket or a
// device is never opened, so nothing blocks on it or reads from it.
std::FILE* OpenUserFile(const std::string& path, FileTrouble* trouble);

// The trouble of a read that failed with errno error (0: none).
FileTrouble ReadTrouble(int error);

// What a line to the player says of it after the file's name: "was damaged",
// "could not be read (Permission denied)", "is not a file but a named pipe".
std::string TroubleWords(const FileTrouble& trouble);
