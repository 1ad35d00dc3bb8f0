// Whether this machine draws with a GPU, read from the file system alone:
// no GL context is made to find out, so asking costs nothing at start.
#pragma once

namespace quinar {

inline constexpr char kRenderNodes[] = "/dev/dri";
inline constexpr char kDrmClass[] = "/sys/class/drm";

// A GPU is a DRM render node ("renderD128") whose kernel driver is a real
// device's: vgem and vkms are memory-only stand-ins, so Mesa can only draw
// in software there. A render node whose driver cannot be read counts as a
// GPU: the engine's own default is then the safe choice.
bool has_gpu(const char* render_nodes = kRenderNodes, const char* drm_class = kDrmClass);

// Mesa's LIBGL_ALWAYS_SOFTWARE: the user asked for software GL ("1",
// "true", "yes" or "y", in any case).
bool software_gl_forced(const char* libgl_always_software);

}  // namespace quinar
