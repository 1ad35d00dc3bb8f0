// A saved file handed to the desktop, only when the user asks: opened with
// its default application, or shown in its folder by the file manager.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quinar::web::downloads {

// Whether the file may be opened with its default application: only a
// document, an image, plain text or a spreadsheet, by its name and by its
// content type (opens_in_a_viewer), never what opening would run.
bool may_open(const std::string& path);

// Opens the file with its type's default application, without waiting;
// `widget` gives the display. A failure is dropped, as every hand-over to
// the desktop is.
void open_file(GtkWidget* widget, const std::string& path);

// Shows the file selected in its folder through the file manager's standard
// call (org.freedesktop.FileManager1.ShowItems) on the session bus; where no
// file manager answers, opens the folder with its default application.
void show_in_folder(GtkWidget* widget, const std::string& path);

}  // namespace quinar::web::downloads
