// WebKit's DMA-BUF renderer fails on the proprietary NVIDIA driver, and on a
// machine without a GPU it composites every frame with software GL, which
// costs live charts about twice the CPU of drawing the page in shared
// memory. Turning it off must happen before any thread or toolkit reads
// the environment.
#pragma once

#include <optional>
#include <string>

#include "status.h"

namespace quinar {

inline constexpr char kDmabufVariable[] = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr char kNvidiaProbe[] = "/proc/driver/nvidia/version";

// Whether to set the variable: only when it is absent (an empty or "0"
// value is a choice to respect), and either the probe path can be stat'ed
// or the machine draws without a GPU (asked only then).
bool needs_dmabuf_workaround(const char* current_value, const char* probe_path, bool (*without_gpu)());

// No GPU render node, or Mesa told to draw in software.
bool draws_without_gpu();

// Applies the decision to this process. On failure: the report's text.
MaybeError apply_driver_workaround(const char* probe_path = kNvidiaProbe, bool (*without_gpu)() = draws_without_gpu);

}  // namespace quinar
