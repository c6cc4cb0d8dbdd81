/*
 * Answers questions about heads and windows by intersecting rectangles and comparing what is left.
 * The right and bottom edges lie outside a rectangle, so two that merely touch share nothing.
 */
#include "ScreenLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsEmpty(const PlatformRect& r) { return r.right <= r.left || r.bottom <= r.top; }

PlatformRect Intersection(const PlatformRect& a, const PlatformRect& b) {
  // PlatformRect goes top, left, bottom, right. Rectangles that lie apart give crossed edges here,
  // which IsEmpty catches, so results must pass through it or Area.
  return PlatformRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                      std::min(a.right, b.right)};
}

int64_t Area(const PlatformRect& r) {
  // Widened before the multiplication, so that the product of two large sides does not overflow an
  // int.
  return IsEmpty(r) ? 0 : static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

}  // namespace

PlatformRect MainHead(const ScreenLayout& layout) {
  return layout.heads.empty() ? PlatformRect{} : layout.heads.front();
}

PlatformRect MainUsableArea(const ScreenLayout& layout) {
  const PlatformRect head = MainHead(layout);
  if (!layout.hasWorkArea) return head;
  const PlatformRect usable = Intersection(layout.workArea, head);
  return IsEmpty(usable) ? head : usable;
}

PlatformRect HeadOf(const ScreenLayout& layout, const PlatformRect& window) {
  PlatformRect best = MainHead(layout);
  int64_t bestArea = 0;
  for (const PlatformRect& head : layout.heads) {
    const int64_t area = Area(Intersection(head, window));
    if (area > bestArea) {
      best = head;
      bestArea = area;
    }
  }
  return best;
}

bool LiesWithin(const PlatformRect& window, const PlatformRect& head) {
  return window.left >= head.left && window.top >= head.top && window.right <= head.right &&
         window.bottom <= head.bottom;
}
