// The DOS file attribute bits: the one definition that searches, attribute calls, the
// stored user.DOSATTRIB value, the settings file's FileAttri mask, the attribute dialog and
// the file lists all use.
#pragma once

namespace sumbra::platform {

enum AttrBits : int {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
  kAttrVolumeId = 8,
  kAttrDirectory = 16,
  // The attribute dialog's "normal file" box and the default mask stand for this bit: a
  // file with no other attribute has archive set, so a mask with it lists ordinary files.
  kAttrArchive = 32,
  kAttrAnyFile = 63,
};

}  // namespace sumbra::platform
