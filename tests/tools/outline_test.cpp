// The lettering's rasteriser on outlines built in code: coverage by the
// non-zero rule from 16 x 16 samples a pixel, blended towards the grey.
#include "outline.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

constexpr int W = 8, H = 8;
constexpr int grey = 200;

// One outline: contours of (x, y, on-curve) points in font units, y up.
struct shape {
  struct point {
    int x, y;
    bool on;
  };
  std::vector<FT_Vector> points;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> tags;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> ends;

  shape &contour(std::initializer_list<point> ps) {
    for (const point &p : ps) {
      points.push_back({p.x, p.y});
      tags.push_back(p.on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
    }
    ends.push_back(static_cast<decltype(ends)::value_type>(points.size() - 1));
    return *this;
  }
  FT_Outline outline() {
    FT_Outline o{};
    o.n_contours = static_cast<decltype(o.n_contours)>(ends.size());
    o.n_points = static_cast<decltype(o.n_points)>(points.size());
    o.points = points.data();
    o.tags = tags.data();
    o.contours = ends.data();
    return o;
  }
};

// Fills on a ground of `ground`; em font units make `pixel_size` pixels, the
// origin at column 0 and the baseline under row 7 (row 8 begins at y = 0).
bytes fill(shape s, int em = 1, int ground = 0) {
  bytes pic(W * H, uint8_t(ground));
  const FT_Outline o = s.outline();
  fill_outline(o, {em, 1, 0, 8 * 2 * em}, pic, W, H, grey);
  return pic;
}

int at(const bytes &p, int column, int row) { return p[size_t(row * W + column)]; }

TEST(outline, square_on_whole_pixels_fills_exactly_them) {
  // x 1..3, y 1..3: columns 1 and 2 of rows 5 and 6.
  const bytes p = fill(shape().contour({{1, 1, true}, {3, 1, true}, {3, 3, true}, {1, 3, true}}));
  for (int r = 0; r < H; r++)
    for (int c = 0; c < W; c++) {
      SCOPED_TRACE(testing::Message() << "column " << c << " row " << r);
      EXPECT_EQ(at(p, c, r), (c == 1 || c == 2) && (r == 5 || r == 6) ? grey : 0);
    }
}

TEST(outline, coverage_and_blend_of_partly_covered_pixels) {
  // Two font units a pixel: x 2..3 is the left half of column 1, y 2..6 rows
  // 5 and 6 whole; 128 of 256 samples give a = 128.
  struct {
    int ground, expected;
  } cases[] = {
      {0, 200 * 128 / 255},                  // 100
      {50, (50 * 127 + 200 * 128) / 255},    // 125
      {255, (255 * 127 + 200 * 128) / 255},  // 227
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ground);
    const bytes p =
        fill(shape().contour({{2, 2, true}, {3, 2, true}, {3, 6, true}, {2, 6, true}}), 2, c.ground);
    EXPECT_EQ(at(p, 1, 5), c.expected);
    EXPECT_EQ(at(p, 1, 6), c.expected);
    EXPECT_EQ(at(p, 0, 5), c.ground);
    EXPECT_EQ(at(p, 2, 5), c.ground);
    EXPECT_EQ(at(p, 1, 4), c.ground);
  }
}

TEST(outline, non_zero_rule_either_direction_overlaps_and_holes) {
  const shape ccw = shape().contour({{1, 1, true}, {5, 1, true}, {5, 5, true}, {1, 5, true}});
  const shape cw = shape().contour({{1, 1, true}, {1, 5, true}, {5, 5, true}, {5, 1, true}});
  EXPECT_EQ(fill(ccw), fill(cw));
  // The same square twice, same direction: covered once, not brighter.
  shape twice = ccw;
  twice.contour({{1, 1, true}, {5, 1, true}, {5, 5, true}, {1, 5, true}});
  EXPECT_EQ(fill(twice), fill(ccw));
  // A square turning the other way inside: a hole (columns 2..3, rows 4..5).
  shape ring = ccw;
  ring.contour({{2, 2, true}, {2, 4, true}, {4, 4, true}, {4, 2, true}});
  const bytes p = fill(ring);
  EXPECT_EQ(at(p, 1, 3), grey);
  EXPECT_EQ(at(p, 2, 4), 0);
  EXPECT_EQ(at(p, 3, 5), 0);
  EXPECT_EQ(at(p, 4, 6), grey);
}

TEST(outline, arcs_of_only_controls_close_into_a_symmetric_round_shape) {
  // Four controls at the corners of x 1..7, y 1..7: on-curve points midway
  // between them, a closed round shape through the middles of the sides.
  const bytes p = fill(shape().contour({{1, 1, false}, {7, 1, false}, {7, 7, false}, {1, 7, false}}));
  EXPECT_EQ(at(p, 3, 3), grey);  // the middle, fully inside
  EXPECT_EQ(at(p, 4, 4), grey);
  EXPECT_EQ(at(p, 0, 0), 0);  // outside the controls
  // The corner arc passes (1.75, 6.25), inside the corner pixel (x 1..2,
  // y 6..7): partly covered, less than a pixel by the middle of the top side.
  EXPECT_GT(at(p, 1, 1), 0);
  EXPECT_LT(at(p, 1, 1), at(p, 3, 1));
  EXPECT_LT(at(p, 3, 1), grey);
  // Mirrored about x = 4 (columns c and 7 - c) and y = 4 (rows r and
  // 7 - r), up to one sample of 256 where a sample lies exactly on an edge
  // and the tie rule takes one side.
  for (int r = 0; r < H; r++)
    for (int c = 0; c < W; c++) {
      SCOPED_TRACE(testing::Message() << "column " << c << " row " << r);
      EXPECT_NEAR(at(p, c, r), at(p, 7 - c, r), 1);
      EXPECT_NEAR(at(p, c, r), at(p, c, 7 - r), 1);
    }
}

TEST(outline, shapes_past_the_edges_are_clipped) {
  // x -3..3, y 6..12: past the left and the top edge.
  const bytes p = fill(shape().contour({{-3, 6, true}, {3, 6, true}, {3, 12, true}, {-3, 12, true}}));
  EXPECT_EQ(at(p, 0, 0), grey);
  EXPECT_EQ(at(p, 2, 1), grey);
  EXPECT_EQ(at(p, 3, 0), 0);
  EXPECT_EQ(at(p, 0, 2), 0);
}

}  // namespace
