// The one random source: the minimal standard generator of Park and Miller,
// state := 48271 * state mod (2^31 - 1).
#include <cstdint>
#include <utility>

#include "model.hpp"

namespace tug {

std::int32_t randomState = kRandomStartState;

namespace {

constexpr std::uint32_t kModulus = 2147483647;  // 2^31 - 1, a prime
constexpr std::uint32_t kMultiplier = 48271;

// The product is formed in 64 bits and reduced by the modulus's own shape:
// since 2^31 = 1 modulo 2^31 - 1, a product hi * 2^31 + lo leaves the same
// remainder as hi + lo. For a state from 1 to 2^31 - 2 the product is below
// 2^47, so hi + lo is below 2^31 + 2^16 and one subtraction finishes the
// reduction. The result is 48271 * state mod (2^31 - 1) exactly, the same
// number Schrage's method reaches in 32-bit steps, without its two divisions.
std::int32_t NextState(std::int32_t state) {
  const std::uint64_t product = std::uint64_t{static_cast<std::uint32_t>(state)} * kMultiplier;
  std::uint64_t next = (product & kModulus) + (product >> 31);
  if (next >= kModulus) next -= kModulus;
  return static_cast<std::int32_t>(next);
}

// a * b mod (2^31 - 1) for a and b below 2^31: the product fits in 62 bits.
std::uint64_t MultiplyModulo(std::uint64_t a, std::uint64_t b) { return a * b % kModulus; }

// 48271^steps mod (2^31 - 1), by repeated squaring: one squaring and at most
// one multiplication per bit of `steps`.
std::uint64_t MultiplierPower(std::uint64_t steps) {
  std::uint64_t power = 1;
  for (std::uint64_t square = kMultiplier; steps != 0; steps >>= 1, square = MultiplyModulo(square, square)) {
    if ((steps & 1) != 0) power = MultiplyModulo(power, square);
  }
  return power;
}

// The generator's states repeat after this many steps: 48271 generates every
// residue from 1 to 2^31 - 2.
constexpr std::uint64_t kPeriodSteps = kModulus - 1;
constexpr int kStepsPerDraw = 2;

}  // namespace

void SkipRandomDraws(std::int64_t draws) {
  if (draws <= 0) return;
  // Reduced by the period first, so that twice the count cannot overflow.
  const std::uint64_t steps = static_cast<std::uint64_t>(draws) % kPeriodSteps * kStepsPerDraw;
  const auto state = static_cast<std::uint64_t>(static_cast<std::uint32_t>(randomState));
  randomState = static_cast<std::int32_t>(MultiplyModulo(state, MultiplierPower(steps)));
}

// 27 bits of the first state above 26 bits of the second fill the 53 bits
// of a double's mantissa exactly.
double RandomUnit() {
  randomState = NextState(randomState);
  const double upperBits = randomState & 0x1FFFFFFC;
  randomState = NextState(randomState);
  const double lowerBits = randomState & 0x1FFFFFF8;
  return (upperBits + lowerBits / 134217728.0) / 536870912.0;  // 2^27, 2^29
}

std::int32_t RandomInt(std::int32_t low, std::int32_t high) {
  const double u = RandomUnit();
  if (high <= low) std::swap(low, high);
  // The span is formed in 64 bits: the widest pair of bounds spans 2^32.
  const std::int64_t span = std::int64_t{high} - low + 1;
  return static_cast<std::int32_t>(low + static_cast<std::int64_t>(u * static_cast<double>(span)));
}

}  // namespace tug
