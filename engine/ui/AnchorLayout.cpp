/*
 * Arranges boxes into wrapped rows and offers small rectangle tests. Flow works in two passes,
 * first grouping sizes into rows, then placing each row from the anchor's side, because a row's
 * width and height must be known before its items can be aligned. The area only positions rows; it
 * does not clip or limit them.
 */
#include "engine/ui/AnchorLayout.h"

#include <algorithm>

namespace engine {

std::vector<Rect> Flow(const std::vector<Vector2>& sizes, const Rect& area, const FlowSpec& spec,
                       Rect* bounds) {
    std::vector<Rect> out(sizes.size());
    // First the rows: which items share one, and each row's width and height.
    struct Row {
        size_t first = 0, count = 0;
        float width = 0, height = 0;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < sizes.size(); ++i) {
        float w = sizes[i].x;
        // With maxWidth 100 and gap 10, widths 40 and 40 make a row of 90; a further 30 would
        // reach 130 and opens a new row.
        if (rows.empty() || (rows.back().count > 0 && rows.back().width + spec.gap + w > spec.maxWidth)) {
            rows.push_back({i, 0, 0, 0});
        }
        Row& row = rows.back();
        row.width += (row.count > 0 ? spec.gap : 0.0f) + w;
        row.height = std::max(row.height, sizes[i].y);
        ++row.count;
    }
    const bool down = spec.anchor.y >= 0.5f;
    float y = down ? area.y + area.height : area.y;
    Rect all;
    bool any = false;
    for (const Row& row : rows) {
        float x;
        if (spec.anchor.x <= 0.25f) {
            x = area.x;
        } else if (spec.anchor.x >= 0.75f) {
            x = area.x + area.width - row.width;
        } else {
            x = area.x + (area.width - row.width) * 0.5f;
        }
        // Listed from the anchor outwards: on the right edge the first item is the rightmost.
        const bool reverse = spec.anchor.x >= 0.75f;
        for (size_t k = 0; k < row.count; ++k) {
            // Still placed left to right, but from the last item back: widths 40 and 40 with gap
            // 10 against a right edge at 200 put item 1 at 110 and item 0 at 160.
            size_t i = row.first + (reverse ? row.count - 1 - k : k);
            Vector2 s = sizes[i];
            // Items of a row share its middle line.
            float rowBottom = down ? y - row.height : y;
            out[i] = Rect(x, rowBottom + (row.height - s.y) * 0.5f, s.x, s.y);
            x += s.x + spec.gap;
            // The first rectangle is taken as it is, since a union with the default one could
            // stretch the bounds.
            all = any ? Union(all, out[i]) : out[i];
            any = true;
        }
        y += down ? -(row.height + spec.gap) : row.height + spec.gap;
    }
    if (bounds) *bounds = any ? all : Rect();
    return out;
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect Inflate(const Rect& r, float d) {
    // Size stops at zero: a width of 10 with d = -6 would give -2 and becomes 0.
    return {r.x - d, r.y - d, std::max(0.0f, r.width + 2 * d), std::max(0.0f, r.height + 2 * d)};
}

bool Inside(const Rect& r, const Rect& outer) {
    constexpr float kSlack = 0.01f;
    return r.x >= outer.x - kSlack && r.y >= outer.y - kSlack &&
           r.x + r.width <= outer.x + outer.width + kSlack &&
           r.y + r.height <= outer.y + outer.height + kSlack;
}

Rect Union(const Rect& a, const Rect& b) {
    Vector2 lo = glm::min(a.min(), b.min()), hi = glm::max(a.max(), b.max());
    return Rect::MinMax(lo, hi);
}

}  // namespace engine
