// The hidden temporary files a copy writes beside its destination where the file system cannot
// make a nameless one. Each carries a mark, written before it holds a byte, that names the
// temporary and the machine that wrote it: in an extended attribute, or, where the file system
// keeps none (a network mount over SFTP, ramfs), in the name itself. The copy writing one holds
// a lock on it for as long as the file has its name. A marked temporary of this machine that nobody
// holds was left by a copy that was killed, and may go. Anything else of such a name is not known
// to be ours: a user's own file, or one that a copy on another machine (whose lock does not reach
// us across a share) is still writing, and stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sumbra::platform {

// ".sumbra-copy-" + 16 hex digits + "-" + this machine's 16 + ".tmp": hidden, and never a name
// a user gives a file. The machine's part is the mark a file system without extended attributes
// keeps. Temporaries of earlier versions have no machine's part (".sumbra-copy-" + 16 hex
// digits + ".tmp"); a sweep knows them too.
std::string CopyTemporaryName(std::uint64_t number);
bool IsCopyTemporaryName(std::string_view name);

// The extended attribute that carries the mark, and the mark of the temporary called name
// (a name of CopyTemporaryName's form) written on this machine.
inline constexpr char kCopyTemporaryMarkAttribute[] = "user.sumbra.copy";
std::string CopyTemporaryMark(std::string_view name);
// Marks the open file as the copy temporary called name. False with errno set where the mark
// cannot be stored (ENOTSUP: the file system keeps no user attributes); there the name's
// machine part is the only mark.
bool MarkCopyTemporary(int fd, std::string_view name);
// Takes the mark off a temporary that became the destination: the copy keeps nothing of it.
// The owner of a read-only file may not change its attributes, so there the mark may stay;
// its name is no temporary's, so no sweep ever looks at it.
void UnmarkCopyTemporary(int fd);

// Removes every temporary of the open folder that bears this machine's mark for its own name
// and that nobody holds. One that cannot be opened, locked, is no plain file or bears no such
// mark stays. Where the file system keeps no extended attributes, the name's machine part is
// the mark. Returns the names of those that stayed only because the folder's file system
// cannot keep a mark and their names carry none (an earlier version's): whether they are
// leftovers cannot be told.
std::vector<std::string> RemoveStrayCopyTemporaries(int folder_fd);

}  // namespace sumbra::platform
