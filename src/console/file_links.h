#pragma once
// Which links the console follows to its files. Inside the console only.
//
// In a folder that all may write and only the owner of an entry may delete
// from (sticky and world-writable, as /tmp), anyone can leave a link under
// the record's name that leads to another file of the player's: followed,
// it would get that file rewritten. A link there is followed only when it
// belongs to the player or to the folder's owner, the rule a system with
// protected links keeps itself; the console keeps it where the system does
// not.

#include <filesystem>

namespace rqpa {

// 0 when every link that `path` names in turn may be followed (or it names
// no link); EACCES when one is another's in such a shared folder.
int checkLinks(const std::filesystem::path& path);

} // namespace rqpa
