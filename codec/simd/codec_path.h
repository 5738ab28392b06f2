// Which instructions the codec's inner loops use. The choice is made once, from what the processor
// offers; QUORVANE_CODEC_PATH=scalar (or another path's name) forces a path for tests and
// benchmarks. The plain path is always offered, and every path gives the same bytes.
#pragma once

#include <span>
#include <string_view>

namespace codec {

enum class CodecPath { Scalar, Sse41, Avx2, Avx512Vbmi, Neon };

// "scalar", "sse41", "avx2", "avx512vbmi", "neon": the names QUORVANE_CODEC_PATH takes.
std::string_view CodecPathName(CodecPath path);

// The paths this processor can run, the plain one first and the fastest last.
std::span<const CodecPath> OfferedCodecPaths();

// The path in use: the one QUORVANE_CODEC_PATH names when the processor offers it, otherwise the
// fastest offered. Read once, on first use.
CodecPath ActiveCodecPath();

// The path a value of QUORVANE_CODEC_PATH chooses among `offered` (empty or unknown names and paths
// not offered give the fastest offered).
CodecPath ChooseCodecPath(std::string_view requested, std::span<const CodecPath> offered);

}  // namespace codec
