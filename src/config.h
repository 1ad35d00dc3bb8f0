// Every setting of the program, fixed when it is built.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "build_settings.h"

namespace quinar {

struct Version {
  unsigned major;
  unsigned minor;
  unsigned patch;
  friend constexpr bool operator==(const Version&, const Version&) = default;
};

// "1.0.1" -> {1, 0, 1}; anything else is a build error where it is used.
constexpr Version parse_version(std::string_view text) {
  unsigned parts[3] = {0, 0, 0};
  int index = 0;
  bool digit_seen = false;
  for (char c : text) {
    if (c == '.') {
      if (!digit_seen || ++index > 2) throw "version needs three numbers";
      digit_seen = false;
    } else if (c >= '0' && c <= '9') {
      parts[index] = parts[index] * 10 + unsigned(c - '0');
      digit_seen = true;
    } else {
      throw "version may hold only digits and dots";
    }
  }
  if (index != 2 || !digit_seen) throw "version needs three numbers";
  return {parts[0], parts[1], parts[2]};
}

// The one window's label: the key of its saved state, and the window that a
// second launch brings forward.
inline constexpr char kMainWindowLabel[] = "main";

inline constexpr int kWindowIconSize = 32;
// The start page's candle drawing rendered at 32 x 32, RGBA, rows from the top.
extern const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIconRgba;

class ShellConfig {
 public:
  // Identity
  constexpr std::string_view product_name() const { return "Quinar"; }
  constexpr std::string_view version() const { return build::kVersion; }
  constexpr Version version_numbers() const { return version_numbers_; }
  constexpr std::string_view identifier() const { return "com.tesbra.quinar"; }
  constexpr std::string_view package_name() const { return "quinar"; }
  constexpr std::string_view authors() const { return "Tesbra S.A.S."; }
  constexpr std::string_view description() const {
    return "Gráficos de velas de criptoactivos, acciones, índices, materias primas y divisas.";
  }

  // Site
  constexpr std::string_view sitio() const { return build::kSitio; }

  // Windows and web content. No window is declared here: the main window is
  // made in code. Pages get no channel to native code: no global scripting
  // object, no granted commands, no content security policy or extra headers.
  constexpr int declared_windows() const { return 0; }
  std::span<const std::uint8_t> window_icon_rgba() const { return kWindowIconRgba; }
  constexpr int window_icon_width() const { return kWindowIconSize; }
  constexpr int window_icon_height() const { return kWindowIconSize; }
  constexpr const char* gtk_application_id() const { return nullptr; }
  constexpr const char* content_security_policy() const { return nullptr; }
  constexpr int extra_local_headers() const { return 0; }
  constexpr bool freeze_prototype() const { return false; }
  constexpr const char* global_scripting_object() const { return nullptr; }
  constexpr const char* local_file_scheme() const { return nullptr; }
  constexpr int granted_commands() const { return 0; }

  // Build and packaging
  constexpr std::string_view frontend_dir() const { return "web"; }
  constexpr std::array<std::string_view, 6> package_icons() const {
    return {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
            "icons/icon.png",  "icons/icon.icns",   "icons/icon.ico"};
  }

  // The program's own URI scheme for the embedded pages, always with host
  // "localhost".
  constexpr std::string_view local_scheme() const { return "quinar"; }

 private:
  Version version_numbers_ = parse_version(build::kVersion);
};

inline constexpr ShellConfig kConfig{};

}  // namespace quinar
