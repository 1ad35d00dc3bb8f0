#include "web_module/controls/zoom.h"

#include <cmath>

namespace quinar::web::controls {

namespace {

// WebKit hands back the level it was given, but a level read from a file or
// computed elsewhere may be a hair off a step.
constexpr double kSameStep = 1e-3;

}  // namespace

double nearest_zoom_step(double level) {
  if (!std::isfinite(level)) return kDefaultZoom;
  double best = kZoomSteps.front();
  for (double step : kZoomSteps) {
    if (std::fabs(step - level) < std::fabs(best - level)) best = step;
  }
  return best;
}

double zoom_in(double level) {
  for (double step : kZoomSteps) {
    if (step > level + kSameStep) return step;
  }
  return kZoomSteps.back();
}

double zoom_out(double level) {
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
    if (*it < level - kSameStep) return *it;
  }
  return kZoomSteps.front();
}

}  // namespace quinar::web::controls
