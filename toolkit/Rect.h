#pragma once
// A rectangle in pixels. Left and Top belong to it, Right and Bottom lie just outside,
// so a rectangle with Right <= Left or Bottom <= Top covers nothing.
#include <cstdint>

namespace bq::tk {

struct Rect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  constexpr std::int64_t Width() const { return std::int64_t{Right} - Left; }
  constexpr std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace bq::tk
