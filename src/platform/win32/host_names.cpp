/*
 * Converts names between UTF-16 and UTF-8, and builds, splits and compares Windows paths. Both
 * converters try the strict system conversion first and decode by hand only when it fails, so a
 * name with a lone surrogate survives the trip there and back. Paths made full by the system pass
 * through WithoutTrailingSeparator, which gives them one ending that Join can extend. The
 * functions share no state and need no order of calls.
 */
#include "platform/win32/host_names.h"

#include "platform/win32/windows_api.h"

namespace sumbra::platform::win32 {

std::string WideToName(std::wstring_view wide) {
  if (auto utf8 = WideToUtf8(wide)) return *utf8;
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::uint32_t c = wide[i];
    // A high surrogate followed by a low one is one character: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. The increment inside skips the second unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      // A lone D800 comes out as the three bytes ED A0 80, which NameToWide turns back into D800.
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {  // a lone surrogate too
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring NameToWide(std::string_view name) {
  if (auto wide = Utf8ToWide(name)) return *wide;
  // Decoded leniently: a sequence that is no character at all becomes U+FFFD, which names no
  // file this volume listed.
  std::wstring out;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The lead byte tells the length; 0 marks a continuation byte (80 to BF) that has no lead
    // before it.
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    std::uint32_t c = length == 1   ? lead
                      : length == 2 ? lead & 0x1F
                      : length == 3 ? lead & 0x0F
                                    : lead & 0x07;
    // Checked before the loop reads on, so a sequence cut off by the end of the name is never read
    // past it.
    bool whole = length > 0 && i + length <= name.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!whole) {
      out += L'\xFFFD';
      // Only one byte is skipped, so a valid character after a broken sequence is still found: E3
      // 81 41 gives U+FFFD twice, then A.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) {
    if (path.size() == 3 && path[1] == L':') break;  // D:\ keeps its own
    path.pop_back();
  }
  // A bare D: means the current folder on that drive, so the root needs its separator back.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

std::wstring FullHostPath(const std::wstring& path) {
  // With no buffer the call returns the size including the final NUL; the second call returns the
  // length without it, and the resize drops it.
  DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return WithoutTrailingSeparator(path);
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(length);
  return WithoutTrailingSeparator(full);
}

std::wstring Join(const std::wstring& folder, std::wstring_view name) {
  if (name == L".") return folder;
  if (!folder.empty() && folder.back() == L'\\') return folder + std::wstring(name);
  return folder + L"\\" + std::wstring(name);
}

std::string JoinShown(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::vector<std::wstring> SplitHost(std::wstring_view path) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  // Runs one step past the end so the last part is stored as well. Empty parts are dropped:
  // \\server\share gives server and share, and the leading separators are lost.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::wstring buffer(512, L'\0');
  for (;;) {
    DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    // A result that fits is a length without the NUL; otherwise it is the size needed, and the
    // loop asks again with a larger buffer.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.assign(length + 1, L'\0');
  }
  // Tested before the shorter prefix, which it also begins with: \\?\UNC\server\share becomes
  // \\server\share.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + buffer.substr(8);
  if (buffer.rfind(L"\\\\?\\", 0) == 0) buffer.erase(0, 4);
  return WithoutTrailingSeparator(buffer);
}

bool SameText(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Bytes outside a to z must match exactly, so the UTF-8 forms of é and É differ here.
bool EqualButForAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace sumbra::platform::win32
