// Every download of the web view's context saved in the download folder and
// reported in the download bar: the page's own exports (blob: and data:
// links), WebKit's context-menu downloads, and answers the site marks as
// attachments.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace quinar::web::downloads {

// The folder to save in, asked at each download.
using FolderLookup = std::function<std::string()>;

// The desktop's download folder (the XDG user directory), or the home folder
// when none is set.
std::string desktop_download_folder();

// Saves the context's downloads into the folder and returns the bar, hidden,
// for the caller to place above the page. The handlers go with the bar.
GtkWidget* install_downloads(WebKitWebContext* context, FolderLookup folder);

}  // namespace quinar::web::downloads
