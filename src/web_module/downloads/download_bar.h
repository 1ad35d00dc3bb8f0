// The bar above the page that says where a download was saved, with buttons
// to open the file and to show it in its folder, or says what failed. One
// bar for every download: a new one updates it. It closes by itself after a
// while, and with its close button.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "web_module/downloads/notice.h"

namespace quinar::web::downloads {

class DownloadBar {
 public:
  // Makes the bar's widget, hidden; it lives as long as that widget, which
  // owns this object.
  static DownloadBar* create();
  GtkWidget* widget() const { return bar_; }

  // `path` is the saved file's; `folder` the folder as the user reads it.
  void saved(const std::string& path, std::string folder, std::string name);
  void failed(std::string folder, std::string name, std::string reason);

  ~DownloadBar();

 private:
  DownloadBar() = default;
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  static gboolean on_timeout(gpointer self);
  void show();
  void close();

  GtkWidget* bar_ = nullptr;  // owned by its parent container
  GtkWidget* label_ = nullptr;
  GtkWidget* open_ = nullptr;
  GtkWidget* show_in_folder_ = nullptr;
  Notice notice_;
  std::string file_;  // the last saved file, for the buttons
  guint timeout_ = 0;
};

}  // namespace quinar::web::downloads
