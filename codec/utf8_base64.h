// The text entry points for UTF-8, a piece of text at a time. Taken whole, the text would become
// its bytes, then their Base64, then the result: two whole copies on the way, and on large texts
// the fresh memory they touch costs more than all the converting. Here each piece passes through
// small buffers that stay in the cache and only the result grows. What comes out is exactly what
// the whole route gives; the piece size is a parameter so that tests can cut pieces anywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base64_format.h"
#include "byte_sample.h"

namespace codec {

// Units of text per piece: its bytes and their Base64 fit in the cache.
inline constexpr std::size_t kUtf8PieceUnits = 16384;

std::u16string EncodeUtf8Base64Text(std::u16string_view text, const Base64Format& format,
                                    std::size_t piece_units = kUtf8PieceUnits);
// `sample`, when given, sees the decoded bytes.
std::u16string DecodeUtf8Base64Text(std::u16string_view text, Base64Format::Alphabet alphabet,
                                    std::size_t piece_units = kUtf8PieceUnits,
                                    ByteSample* sample = nullptr);
// The same for text that holds no wrappers, with the look for them (MayHoldWrappers in
// base64_wrappers.h) made a piece at a time beside the decoding, so that the text is read from
// memory once: nothing when the text may hold some.
std::optional<std::u16string> DecodeUnwrappedUtf8Base64Text(
    std::u16string_view text, Base64Format::Alphabet alphabet,
    std::size_t piece_units = kUtf8PieceUnits);

}  // namespace codec
