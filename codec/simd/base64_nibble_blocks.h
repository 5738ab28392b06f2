// The block functions of the decoding loop (base64_decode_runs.h) for the kernels that classify
// and translate characters by their nibbles (base64_nibble_tables.h), written once over the
// operations of a register width. `Ops` gives them, each compiled for its instruction set:
//   Vector, kWidth (characters per register) and kLine (where a line's registers are loaded from
//   and stored to, the last overlapping the one before);
//   Table(16 bytes) and Set1(byte): a table in every 16-byte lane, a byte in every place;
//   Load, And, Add, CmpEq, ShiftRight4 (whole words), Shuffle (table, indices);
//   Pack(values, out): a register of 6-bit values to its bytes, written a register wide;
//   AllWithin(low, high): whether every byte of `high` has no bit that `low` lacks;
//   RefusedBits(low, high): a bit for each byte where it has.
// Its functions are compiled for the instruction set that the including kernel file names as
// KERNEL_TARGET, so that they pass its registers as it does and inline with its operations.
#pragma once

#ifndef KERNEL_TARGET
#error "KERNEL_TARGET names the instruction set of the kernel file that includes this"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base64_format.h"
#include "base64_nibble_tables.h"

namespace codec::simd {

// Where one of a line's registers is loaded from and its bytes are stored to.
struct LineBlock {
  std::size_t characters;
  std::size_t bytes;
};

template <class Ops, Base64Format::Alphabet kAlphabet>
class NibbleBlocks {
 public:
  using Vector = typename Ops::Vector;
  static constexpr std::size_t kBlockCharacters = Ops::kWidth;

  KERNEL_TARGET NibbleBlocks()
      : low_(Ops::Table(kNibbles.low)),
        high_(Ops::Table(kNibbles.high)),
        offset_(Ops::Table(kNibbles.offset)),
        nibble_(Ops::Set1(0x0F)),
        rolled_(Ops::Set1(static_cast<std::int8_t>(kNibbles.rolled))) {
    for (std::size_t k = 0; k < kCorrections; ++k) {
      corrections_[k] = {Ops::Set1(static_cast<std::int8_t>(kNibbles.corrected[k])),
                         Ops::Set1(kNibbles.correction[k])};
    }
  }

  // A register of characters at `in` to bytes at `out`, written a whole register wide. Returns a
  // bit for each character that is not a Base64 character of the alphabet.
  KERNEL_TARGET auto Block(const std::uint8_t* in, std::uint8_t* out) const {
    Classes classes;
    Ops::Pack(Values(Ops::Load(in), &classes), out);
    return Ops::RefusedBits(classes.low, classes.high);
  }

  // A line's 76 characters to its 57 bytes; true when every character was taken.
  KERNEL_TARGET bool Line(const std::uint8_t* in, std::uint8_t* out) const {
    return LineOf(in, out, std::make_index_sequence<Ops::kLine.size() - 1>());
  }

 private:
  static constexpr const NibbleTables& kNibbles =
      kAlphabet == Base64Format::Alphabet::UrlSafe ? kUrlSafeNibbles : kStandardNibbles;
  static constexpr std::size_t kCorrections = kNibbles.corrections;

  struct Correction {
    Vector character;
    Vector add;
  };
  // A register's lookups by low and high nibble (base64_nibble_tables.h).
  struct Classes {
    Vector low;
    Vector high;
  };

  // One of a line's registers, decoded; returns whether it took every character.
  KERNEL_TARGET bool LineBlockAt(const std::uint8_t* in, std::uint8_t* out,
                                 const LineBlock& at) const {
    Classes classes;
    Ops::Pack(Values(Ops::Load(in + at.characters), &classes), out + at.bytes);
    return Ops::AllWithin(classes.low, classes.high);
  }

  // The registers in order, as each store overlaps the one before; all of them, taken or not.
  template <std::size_t... k>
  KERNEL_TARGET bool LineOf(const std::uint8_t* in, std::uint8_t* out,
                            std::index_sequence<k...>) const {
    bool taken = LineBlockAt(in, out, Ops::kLine[0]);
    ((taken &= LineBlockAt(in, out, Ops::kLine[k + 1])), ...);
    return taken;
  }

  // A register of characters to their 6-bit values, and the lookups that tell which are Base64
  // characters of the alphabet ("=" not among them). A byte beyond ASCII finds 0 in the low table,
  // as a shuffle index with bit 7 set does.
  KERNEL_TARGET Vector Values(Vector c, Classes* classes) const {
    const Vector high = Ops::And(Ops::ShiftRight4(c), nibble_);
    *classes = {Ops::Shuffle(low_, c), Ops::Shuffle(high_, high)};
    Vector offset = Ops::Shuffle(offset_, Ops::Add(high, Ops::CmpEq(c, rolled_)));
    for (const Correction& correction : corrections_)
      offset = Ops::Add(offset, Ops::And(Ops::CmpEq(c, correction.character), correction.add));
    return Ops::Add(c, offset);
  }

  Vector low_;
  Vector high_;
  Vector offset_;
  Vector nibble_;
  Vector rolled_;
  std::array<Correction, kCorrections> corrections_;
};

}  // namespace codec::simd
