/*
 * Works out which instruction sets the processor offers and settles on one of them for the
 * process. ActiveCodecPath passes the environment's request and the probed list to
 * ChooseCodecPath, which looks for the request by name and otherwise takes the last entry. The
 * list and the choice are kept in function-local statics, so each is computed on first call.
 */
#include "codec_path.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace codec {
namespace {

// In the order of CodecPath, since CodecPathName indexes it by the enum's value.
constexpr std::array kNames{std::string_view{"scalar"}, std::string_view{"sse41"},
                            std::string_view{"avx2"}, std::string_view{"avx512vbmi"},
                            std::string_view{"neon"}};

std::vector<CodecPath> ProbeProcessor() {
  // Scalar goes in unconditionally, so the list is never empty and back() in ChooseCodecPath has
  // an entry to return.
  std::vector<CodecPath> offered{CodecPath::Scalar};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1"))
    offered.push_back(CodecPath::Sse41);
  if (__builtin_cpu_supports("avx2")) offered.push_back(CodecPath::Avx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi"))
    offered.push_back(CodecPath::Avx512Vbmi);
#elif defined(__aarch64__)
  offered.push_back(CodecPath::Neon);
#endif
  return offered;
}

}  // namespace

std::string_view CodecPathName(CodecPath path) {
  return kNames[static_cast<std::size_t>(path)];
}

std::span<const CodecPath> OfferedCodecPaths() {
  static const std::vector<CodecPath> offered = ProbeProcessor();
  return offered;
}

CodecPath ChooseCodecPath(std::string_view requested, std::span<const CodecPath> offered) {
  for (const CodecPath path : offered) {
    if (CodecPathName(path) == requested) return path;
  }
  return offered.back();
}

CodecPath ActiveCodecPath() {
  static const CodecPath active = [] {
    const char* requested = std::getenv("QUORVANE_CODEC_PATH");
    return ChooseCodecPath(requested != nullptr ? requested : "", OfferedCodecPaths());
  }();
  return active;
}

}  // namespace codec
