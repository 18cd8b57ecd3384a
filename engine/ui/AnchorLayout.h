#pragma once
// Helpers for laying out groups of controls pinned to a corner or an edge of an area (canvas units): a
// group flows its items in rows away from its anchor and starts a new row when the next item would pass
// the width it may take, so groups that meet on a narrow screen wrap instead of overlapping.
#include <vector>

#include "engine/ui/Rect.h"

namespace engine {

struct FlowSpec {
    // Where the group is pinned: x 0 left, 0.5 centre, 1 right; y 0 bottom (rows go up), 1 top (rows go
    // down).
    Vector2 anchor{0.0f, 1.0f};
    float maxWidth = 0.0f;  // the widest a row may grow; an item wider than this still gets a row alone
    float gap = 0.0f;       // between items and between rows
};

// Places items of the given sizes inside `area` from its anchor point; returns the rectangles in the
// order given and the group's bounds in *bounds (empty when there are no items). Rows are aligned to the
// anchor's side (centred for x = 0.5); items are listed from the anchor outwards, so on the right the
// first item is the rightmost.
std::vector<Rect> Flow(const std::vector<Vector2>& sizes, const Rect& area, const FlowSpec& spec,
                       Rect* bounds);

bool Overlaps(const Rect& a, const Rect& b);
// Grown by d on every side (shrunk for a negative d).
Rect Inflate(const Rect& r, float d);
// Whether r lies wholly inside outer, with a small tolerance for rounding.
bool Inside(const Rect& r, const Rect& outer);
Rect Union(const Rect& a, const Rect& b);

}  // namespace engine
