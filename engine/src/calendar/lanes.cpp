#include <algorithm>
#include <numeric>

#include "tarvel/calendar/calendar.hpp"

namespace tarvel::calendar {

std::vector<Lane> layoutLanes(const std::vector<LaneInput>& events) {
  std::vector<std::size_t> order(events.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = events[a];
    const auto& y = events[b];
    return x.startMs != y.startMs ? x.startMs < y.startMs : x.endMs < y.endMs;
  });
  std::vector<Lane> out(events.size());
  std::vector<std::int64_t> laneEnds;  // per lane of the open cluster: when it frees up
  std::vector<std::size_t> cluster;
  std::int64_t clusterEnd = 0;
  auto closeCluster = [&] {
    const int lanes = static_cast<int>(laneEnds.size());
    for (const std::size_t i : cluster) out[i].lanes = std::max(1, lanes);
    cluster.clear();
    laneEnds.clear();
  };
  for (const std::size_t i : order) {
    const auto& e = events[i];
    // Sorted by start, so an event that starts at or after every end so far opens a new cluster.
    if (!cluster.empty() && e.startMs >= clusterEnd) closeCluster();
    std::size_t lane = 0;
    while (lane < laneEnds.size() && laneEnds[lane] > e.startMs) ++lane;
    const std::int64_t end = std::max(e.endMs, e.startMs);
    if (lane == laneEnds.size()) {
      laneEnds.push_back(end);
    } else {
      laneEnds[lane] = end;
    }
    clusterEnd = cluster.empty() ? end : std::max(clusterEnd, end);
    cluster.push_back(i);
    out[i] = Lane{e.id, static_cast<int>(lane), 1};
  }
  closeCluster();
  return out;
}

}  // namespace tarvel::calendar
