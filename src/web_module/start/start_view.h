// On a first start the start page shows in a view of its own, in front of
// the window's view; meanwhile the window's view loads the site, its request
// held until the start page has checked the site and leaves for it.
//
// Why: a web process that once showed a page of the program's own scheme
// serves "many sites" for WebKit for good, so WebKit runs the site's service
// worker in a process of its own, and the page's process then grows by about
// 250 MiB an hour on a live chart. Kept apart, the site's process only ever
// shows the site. Both processes start side by side, so the site shows no
// later than it did from the start page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace quinar::web::start {

struct StartInFront {
  GtkWidget* area = nullptr;            // packed where the view would go
  WebKitWebView* start_view = nullptr;  // owned by `area`, until the site's page commits
};

// Call before the view's navigation policy is installed: every navigation of
// `view` waits until the start page leaves for the site (or its web process
// ends: the site is then loaded without the check). The start view shares
// the view's web context and page script and stays on the local scheme; it
// goes away, and the keyboard focus with it to the view, once the site's
// first page (or the error view in its place) commits.
StartInFront put_start_page_in_front(WebKitWebView* view, std::string local_scheme);

}  // namespace quinar::web::start
