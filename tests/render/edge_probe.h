// Test helpers for edge lists: an edge pool with its list, plain copies of the records, and an
// independent reading of what the edges enclose (winding numbers in floating point).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "base/block_pool.h"
#include "render/raster_types.h"

namespace glim {

// The fields of a RasterEdge that edge preparation decides.
struct EdgeRecord {
  int x0, y0, cx, cy, x1, y1, straight, direction;
  friend bool operator==(const EdgeRecord&, const EdgeRecord&) = default;
  friend std::ostream& operator<<(std::ostream& os, const EdgeRecord& e) {
    return os << "{(" << e.x0 << "," << e.y0 << ") (" << e.cx << "," << e.cy << ") (" << e.x1
              << "," << e.y1 << ") straight " << e.straight << " dir " << e.direction << "}";
  }
};

// A RasterEdge pool and the list that receives its records.
class EdgeList {
 public:
  explicit EdgeList(int perBlock = 64) { pool.Init(sizeof(RasterEdge), perBlock); }
  ~EdgeList() {
    while (head != nullptr) {
      RasterEdge* next = head->next;
      pool.Release(head);
      head = next;
    }
  }
  EdgeList(const EdgeList&) = delete;
  EdgeList& operator=(const EdgeList&) = delete;

  std::vector<const RasterEdge*> Edges() const {
    std::vector<const RasterEdge*> edges;
    for (const RasterEdge* e = head; e != nullptr; e = e->next) edges.push_back(e);
    return edges;
  }
  // In the order the records were made (the list holds the newest first).
  std::vector<EdgeRecord> RecordsInOrder() const {
    std::vector<EdgeRecord> records;
    for (const RasterEdge* e : Edges()) {
      records.push_back(EdgeRecord{e->x0, e->y0, e->cx, e->cy, e->x1, e->y1, e->straight,
                                   e->direction});
    }
    std::reverse(records.begin(), records.end());
    return records;
  }
  size_t Count() const { return Edges().size(); }

  BlockPool pool;
  RasterEdge* head = nullptr;
};

// x of the edge at height y (y0 <= y <= y1): the line, or the curve found by bisection on its
// parameter (edges are monotone in y).
inline double EdgeXAt(const RasterEdge& e, double y) {
  if (e.straight || e.y0 == e.y1) {
    if (e.y1 == e.y0) return e.x0;
    return e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0);
  }
  auto at = [](double a, double c, double b, double t) {
    return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    double mid = (lo + hi) / 2;
    if (at(e.y0, e.cy, e.y1, mid) < y) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return at(e.x0, e.cx, e.x1, (lo + hi) / 2);
}

// Winding number at (px, py): the directions of the edges crossed by a ray from the point
// towards -x, rows half-open (y0 <= py < y1) as the rasterizer takes them.
inline int WindingAt(const EdgeList& list, double px, double py) {
  int winding = 0;
  for (const RasterEdge* e : list.Edges()) {
    if (e->y0 <= py && py < e->y1 && EdgeXAt(*e, py) < px) winding += e->direction;
  }
  return winding;
}

// Sum of the directions of the edges that the rasterizer activates on row y: 0 on every row for
// closed outlines.
inline int RowBalance(const EdgeList& list, int y) {
  int sum = 0;
  for (const RasterEdge* e : list.Edges()) {
    if (e->y0 <= y && y < e->y1) sum += e->direction;
  }
  return sum;
}

}  // namespace glim
