// The causes a backend knows more of than the errno value tells, in the user's words (UTF-8),
// one table for every backend: the same fault reads the same on every host.
#pragma once

namespace sumbra::platform::cause {

inline constexpr const char* kReadOnly = "書き込みが禁止されています";
inline constexpr const char* kHiddenDestination = "隠しファイルには上書きできません";
inline constexpr const char* kSystemDestination = "システムファイルには上書きできません";
inline constexpr const char* kSameFile = "同じファイルです";
inline constexpr const char* kDestinationLink = "書き込み先がシンボリックリンクです";
inline constexpr const char* kChangedWhileCopied = "コピー中に変更されました";
inline constexpr const char* kChangedAfterCopy = "コピーの後で変更されました";
inline constexpr const char* kLinkToNothing = "リンク先がありません";
inline constexpr const char* kCannotKeep = "古いファイルをごみ箱に移せません";

}  // namespace sumbra::platform::cause
