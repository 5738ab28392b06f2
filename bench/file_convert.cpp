// Not timed itself: a file to its Base64 text, or a Base64 text file back to bytes, the way the
// window converts files (codec/base64_files.h, 1 MiB pieces), for scripts/bench_files.sh to time
// against cp and GNU base64. Lined standard Base64, as 加密文件 writes it by default.
//   file_convert encode|decode SOURCE TARGET
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base64_files.h"

namespace {

constexpr std::size_t kPiece = 1 << 20;

class File {
 public:
  File(const char* name, int flags) : fd_(::open(name, flags, 0644)) {
    if (fd_ < 0) throw std::runtime_error(std::string(name) + ": " + std::strerror(errno));
  }
  ~File() { ::close(fd_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t Read(std::span<std::uint8_t> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
      if (n < 0) throw std::runtime_error(std::strerror(errno));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }
  void Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) throw std::runtime_error(std::strerror(errno));
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

void Encode(File& source, File& target) {
  codec::Base64FileEncoder encoder({});
  codec::Bytes piece(kPiece);
  for (std::size_t n; (n = source.Read(piece)) != 0;)
    target.Write(encoder.Add(std::span(piece).first(n)));
  target.Write(encoder.Finish());
}

void Decode(File& source, File& target) {
  codec::Base64FileDecoder decoder(codec::Base64Format::Alphabet::Standard);
  codec::Bytes piece(kPiece);
  for (std::size_t n; (n = source.Read(piece)) != 0;) {
    if (!decoder.Add(std::span(piece).first(n))) throw std::runtime_error("a wrapper: not timed");
    target.Write(decoder.Decoded());
  }
  decoder.Finish();
  target.Write(decoder.Decoded());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 ||
      (std::string_view(argv[1]) != "encode" && std::string_view(argv[1]) != "decode")) {
    std::cerr << "usage: file_convert encode|decode SOURCE TARGET\n";
    return 2;
  }
  try {
    File source(argv[2], O_RDONLY);
    File target(argv[3], O_WRONLY | O_CREAT | O_TRUNC);
    if (std::string_view(argv[1]) == "encode") {
      Encode(source, target);
    } else {
      Decode(source, target);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
