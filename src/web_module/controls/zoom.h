// The page zoom levels the keys and the wheel step through, as browsers do.
#pragma once

#include <array>

namespace quinar::web::controls {

// From 30 % to 300 %, the steps browsers use.
inline constexpr std::array<double, 14> kZoomSteps = {0.3, 0.5,  0.67, 0.8, 0.9, 1.0, 1.1,
                                                      1.2, 1.33, 1.5,  1.7, 2.0, 2.4, 3.0};
inline constexpr double kDefaultZoom = 1.0;

// The step nearest to `level`; levels outside the range go to its ends.
double nearest_zoom_step(double level);
// The next step up or down from `level`; at either end the level stays.
double zoom_in(double level);
double zoom_out(double level);

}  // namespace quinar::web::controls
