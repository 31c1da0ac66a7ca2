// The one random source: a Park and Miller generator (multiplier 48271,
// modulus 2^31 - 1) stepped with Schrage's method, so that no intermediate
// value leaves 32 bits.
#include <cstdint>
#include <utility>

#include "model.hpp"

namespace tug {

std::int32_t randomState = kRandomStartState;

namespace {

constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t kMultiplier = 48271;
constexpr std::int32_t kQuotient = kModulus / kMultiplier;   // 44488
constexpr std::int32_t kRemainder = kModulus % kMultiplier;  // 3399

std::int32_t NextState(std::int32_t state) {
  std::int32_t next = kMultiplier * (state % kQuotient) - kRemainder * (state / kQuotient);
  if (next < 0) next += kModulus;
  return next;
}

}  // namespace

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
