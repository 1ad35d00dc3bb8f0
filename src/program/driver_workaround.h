// WebKit's DMA-BUF renderer fails on the proprietary NVIDIA driver; turning
// it off must happen before any thread or toolkit reads the environment.
#pragma once

#include <optional>
#include <string>

#include "status.h"

namespace quinar {

inline constexpr char kDmabufVariable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr char kNvidiaProbe[] = "/proc/driver/nvidia/version";

// Whether to set the variable: only when it is absent (an empty or "0"
// value is a choice to respect) and the probe path can be stat'ed.
bool needs_dmabuf_workaround(const char* current_value, const char* probe_path);

// Applies the decision to this process. On failure: the report's text.
MaybeError apply_driver_workaround(const char* probe_path = kNvidiaProbe);

}  // namespace quinar
