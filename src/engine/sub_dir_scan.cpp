// The subfolder tree of mode 3: every folder below SrcDir, breadth first, then in byte order
// so that each folder comes after its parent and the pass can create parents first.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/search_failure.h"
#include "engine/transfer_pass.h"
#include "platform/sjis.h"
#include "state/scoped_flag.h"

namespace sumbra {
namespace {

using platform::FolderIdentity;

// What the scan keeps beside each queued folder to stop a link that leads back to one of the
// folder's own ancestors: the folder's identity, its parent's place, and the spelling the
// search returned, so that resolving it on the host finds each name at the first try.
struct ScanNode {
  std::optional<FolderIdentity> id;
  int parent = -1;  // -1: the source folder itself
  std::string exact_path;
};

bool LeadsToAncestor(const std::vector<ScanNode>& nodes, const ScanNode& root, int parent,
                     const FolderIdentity& id) {
  for (int at = parent; at >= 0; at = nodes[at].parent) {
    if (nodes[at].id == id) return true;
  }
  return root.id == id;
}

}  // namespace

void SubDirScan(Session& s) {
  RunState& st = s.state;
  std::vector<std::string>& list = st.SubDirList;
  list.clear();
  st.SubDirExact.clear();

  // Links are followed as the search returns them, so a folder link to an ancestor would
  // make the tree endless; such a link is left out (it is not an ordinary folder of this
  // tree). Links to anywhere else are followed as before.
  ScanNode root{s.fs.FolderIdentityOf(st.SrcDir), -1, {}};
  std::vector<ScanNode> nodes;

  int this_level = 1;
  int next_level = 0;
  int cursor = -1;
  bool first = true;
  while (this_level > 0 && st.StopFlag == kGoOn) {
    for (int i = 0; i < this_level && st.StopFlag == kGoOn; ++i) {
      std::string prefix;
      std::string exact_prefix;
      if (!first) {
        prefix = list[cursor];
        exact_prefix = nodes[cursor].exact_path;
      }
      // A tree of tens of thousands of folders takes a while: a stop is seen per folder.
      s.host.ProcessMessages();
      if (st.StopFlag != kGoOn) break;
      // Only folders matter here, and the mask 63 lets every one through, so the backend's
      // folders-only search answers what the full search would, without reading every file.
      // It is searched by its spelling on disk, so that of twins it is the one found.
      std::string folder = first ? st.SrcDir : st.SrcDir + exact_prefix + "\\";
      std::vector<platform::FolderEntry> entries;
      int error = 0;
      platform::DosError failure;
      {
        ScopedFlag counting(st.CountLeftOut);
        error = s.fs.FindFolders(folder, entries, &failure);
      }
      if (error != 0) {
        // A folder that cannot be listed (no access, gone since it was found) would leave
        // its whole subtree out of a run that then reports success.
        StopForSearch(s, first ? st.SrcDir + "*.*" : st.SrcDir + prefix + "\\*.*",
                      failure.Reason());
        break;
      }
      // Names equal but for case come next to each other; the first is the one the tree
      // keeps.
      std::string kept_upper;
      std::string kept_exact;
      for (platform::FolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        std::string exact = exact_prefix.empty() ? entry.name : exact_prefix + "\\" + entry.name;
        std::optional<FolderIdentity> id =
            entry.has_identity ? std::optional(FolderIdentity{entry.device, entry.inode})
                               : s.fs.FolderIdentityOf(st.SrcDir + exact);
        if (id && LeadsToAncestor(nodes, root, first ? -1 : cursor, *id)) continue;
        std::string name = sjis::UpperCase(entry.name);
        if (!kept_upper.empty() && kept_upper == name) {
          // Both would be copied into one destination folder, the second over the first:
          // the second is left out, with everything in it.
          ++st.LeftOut;
          s.host.Notice(
              sjis::Cp932("大文字と小文字だけが違うフォルダー名なので中身ごと残します: ") +
              st.SrcDir + exact + sjis::Cp932(" (書込先 ") + st.DesDir +
              (prefix.empty() ? name : prefix + "\\" + name) + sjis::Cp932(" は ") + st.SrcDir +
              kept_exact + sjis::Cp932(" と同じです)"));
          continue;
        }
        list.push_back(prefix.empty() ? name : prefix + "\\" + name);
        kept_upper = name;
        kept_exact = exact;
        nodes.push_back({id, first ? -1 : cursor, std::move(exact)});
        ++next_level;
      }
      first = false;
      ++cursor;
    }
    this_level = next_level;
    next_level = 0;
  }

  // A stable sort keeps equal entries in the order found, which is exactly the order the
  // neighbour-exchange sort gives, in O(n log n) instead of quadratic time. Each spelling on
  // disk moves with its entry.
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&list](std::size_t a, std::size_t b) {
    return sjis::Compare(list[a], list[b]) < 0;
  });
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  st.SubDirExact.reserve(order.size());
  for (std::size_t at : order) {
    sorted.push_back(std::move(list[at]));
    st.SubDirExact.push_back(std::move(nodes[at].exact_path));
  }
  list = std::move(sorted);
}

}  // namespace sumbra
