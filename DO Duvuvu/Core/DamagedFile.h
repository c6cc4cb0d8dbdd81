// A user's file that its reader declines, or cannot open or read, is kept,
// never overwritten: it is set aside under a name of its own before a fresh
// file takes its place. One that cannot be set aside is held where it is: no
// safe save of this run writes over it, nor over what the player puts in its
// place (the settings or table in memory never read that), since it is the
// only copy of what it held. A file the process could not read for the
// moment (no descriptor or memory left) is held and never moved: the next
// start reads it.
#pragma once

#include <cstdio>
#include <string>

#include "UserFile.h"

// Renames the file at path to the first of "<path>.damaged",
// "<path>.damaged 2", ... that names nothing, and answers that name. Where
// such a name would pass the folder's name limit or the path limit, the
// file's name is cut short before the suffix (never inside a UTF-8
// character). Nothing that exists is ever replaced. Empty when the folder
// cannot tell or the rename fails: the file then stays and is held, for the
// trouble given.
std::string SetDamagedFileAside(const std::string& path, const FileTrouble& trouble = {FileTrouble::kDamaged});

// Sets aside a file its reader could not use and tells the player in one
// line on stderr: what it is ("The preferences file"), why (trouble), and
// what takes its place ("the default settings take its place"). A file the
// process could not read for now, or a path that could not be looked at, is
// held as it stands and never moved. The name it is kept under, or empty
// where it is held.
std::string KeepUnusableFile(const char* what, const std::string& path, const FileTrouble& trouble,
                             const char* instead);

// Whether nothing at all stands at path, so that a reader that cannot open
// it may count it as no file: a link to nothing, or a file behind a folder
// that may not be searched, is something.
bool NothingAtPath(const std::string& path);

// Why a reader's stream that has been read to its end failed it: EISDIR for
// a folder, the read's errno (EIO where none was left), or 0. errno must be
// cleared before the read.
int StreamReadError(std::FILE* stream);

// Moves from to the name to, never replacing anything that stands there, on
// any file system. False with errno EEXIST where the name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// What a save of this run may do at path.
enum class SaveAtPath {
  kReplace,     // write over what stands there, as any save does
  kCreateOnly,  // a file was set aside from there, or the held one was removed
  kRefused,     // a held file, or what the player put in its place, stands there
};
SaveAtPath HowToSaveAt(const std::string& path);

// Why a save is refused at a held path, as the end of a line to the player:
// why the file there was held, or that what stands there now is not what
// was held, or that the path cannot be looked at.
std::string WhySaveIsRefused(const std::string& path);

// A save made a new file at path where HowToSaveAt said kCreateOnly: later
// saves replace it as usual.
void MadeNewFileAt(const std::string& path);

// True while anything stands at a path where a failed SetDamagedFileAside
// held a file.
bool IsHeldDamagedFile(const std::string& path);
