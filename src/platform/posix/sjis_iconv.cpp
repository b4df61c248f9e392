// CP932 conversion on a POSIX host: glibc iconv "CP932" (never "SHIFT_JIS", which maps
// 0x5C to the yen sign).
#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "platform/sjis_convert.h"

namespace sumbra::sjis {

namespace {

// One converter per direction, opened once; iconv descriptors are not thread-safe, so each
// use holds the lock.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }

  std::optional<std::string> Convert(std::string_view in) {
    std::lock_guard lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 8, '\0');
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    while (in_left > 0) {
      if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) {
          std::size_t used = out.size() - out_left;
          out.resize(out.size() * 2);
          out_ptr = out.data() + used;
          out_left = out.size() - used;
          continue;
        }
        return std::nullopt;  // an invalid or unconvertible sequence: never replaced
      }
    }
    if (iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& ToUtf8Converter() {
  static Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& FromUtf8Converter() {
  static Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

std::optional<std::string> ConvertToUtf8(std::string_view cp932) {
  return ToUtf8Converter().Convert(cp932);
}

std::optional<std::string> ConvertFromUtf8(std::string_view utf8) {
  return FromUtf8Converter().Convert(utf8);
}

}  // namespace sumbra::sjis
