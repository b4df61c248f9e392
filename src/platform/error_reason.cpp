#include "platform/error_reason.h"

#include <cerrno>
#include <cstring>

#include "platform/sjis.h"

namespace sumbra::platform {

std::string ErrorReason(int error) {
  const char* words = nullptr;
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT  // a quota is a POSIX host's notion; Windows reports a full disk for it
    case EDQUOT:
#endif
      words = "空き容量が足りません";
      break;
    case EROFS:
      words = "書き込みが禁止されています";
      break;
    case EACCES:
    case EPERM:
      words = "アクセスが拒否されました";
      break;
#ifdef ENOTUNIQ  // only a host with case-sensitive folders has names equal but for case
    case ENOTUNIQ:
      words = "名前が大文字・小文字だけ違うファイルがあります";
      break;
#endif
    case ENOENT:
      words = "ファイルが見つかりません";
      break;
    case ENOTDIR:
      words = "フォルダーが見つかりません";
      break;
    case ENAMETOOLONG:
      words = "パスが260バイトを超えます";
      break;
    case EILSEQ:
      words = "名前をShift-JISで表せません";
      break;
    case EISDIR:
      words = "フォルダーです";
      break;
    case EEXIST:
      words = "同じ名前があります";
      break;
    case ENOTEMPTY:
      words = "フォルダーが空ではありません";
      break;
    case EBUSY:
      words = "使用中です";
      break;
    case EIO:
      words = "読み書きのエラーです";
      break;
    case ECANCELED:
      words = "中止しました";
      break;
    case EXDEV:  // the one cause this program gives it: a link that leaves its drive
      words = "ドライブの外を指すリンクです";
      break;
    default:
      break;
  }
  if (words) return sjis::Cp932(words);
    // The system's text is ASCII (never translated), so it is CP932 as it stands.
#ifdef __GLIBC__
  const char* system = ::strerrordesc_np(error);
  return system ? system : "error " + std::to_string(error);
#else
  // The C run-time of Windows has one untranslated English table for its errno values.
  return std::strerror(error);
#endif
}

}  // namespace sumbra::platform
