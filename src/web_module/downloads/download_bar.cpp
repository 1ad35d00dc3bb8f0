#include "web_module/downloads/download_bar.h"

#include <cstdio>
#include <utility>

#include "web_module/downloads/desktop_files.h"
#include "web_module/view/accessible_name.h"

namespace quinar::web::downloads {

namespace {

// With mnemonics: Alt+A and Alt+C from the keyboard.
constexpr char kOpen[] = "_Abrir";
constexpr char kShowInFolder[] = "Mostrar en la _carpeta";
constexpr gint kResponseOpen = 1;
constexpr gint kResponseShow = 2;

}  // namespace

DownloadBar* DownloadBar::create() {
  auto* self = new DownloadBar();
  self->bar_ = gtk_info_bar_new();
  GtkInfoBar* bar = GTK_INFO_BAR(self->bar_);
  self->open_ = gtk_info_bar_add_button(bar, kOpen, kResponseOpen);
  self->show_in_folder_ = gtk_info_bar_add_button(bar, kShowInFolder, kResponseShow);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  view::name_close_button(bar);
  self->label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(self->label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(self->label_), 0);
  // The user may copy the folder's path or the file's name.
  gtk_label_set_selectable(GTK_LABEL(self->label_), TRUE);
  gtk_widget_show(self->label_);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), self->label_);
  gtk_widget_set_no_show_all(self->bar_, TRUE);
  g_object_set_data_full(G_OBJECT(self->bar_), "quinar-download-bar", self,
                         [](gpointer p) { delete static_cast<DownloadBar*>(p); });
  // The widget owns this object, so the handler cannot outlive it.
  g_signal_connect(self->bar_, "response", G_CALLBACK(on_response), self);
  return self;
}

DownloadBar::~DownloadBar() {
  if (timeout_) g_source_remove(timeout_);
}

void DownloadBar::saved(const std::string& path, std::string folder, std::string name) {
  notice_.saved(std::move(folder), std::move(name));
  file_ = path;
  // Opening a program or an installer would run it: those are only shown.
  gtk_widget_set_visible(open_, may_open(path));
  gtk_widget_show(show_in_folder_);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_INFO);
  show();
}

void DownloadBar::failed(std::string folder, std::string name, std::string reason) {
  notice_.failed(std::move(folder), std::move(name), std::move(reason));
  file_.clear();
  gtk_widget_hide(open_);
  gtk_widget_hide(show_in_folder_);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_ERROR);
  show();
}

void DownloadBar::show() {
  gtk_label_set_text(GTK_LABEL(label_), notice_.text().c_str());
  // A screen reader tells the message when the bar shows.
  view::set_accessible_name(bar_, notice_.text().c_str(), ATK_ROLE_ALERT);
  std::fprintf(stderr, "%s\n", log_line(notice_).c_str());
  std::fflush(stderr);
  gtk_widget_show(bar_);
  // Each new message gets its whole time again.
  if (timeout_) g_source_remove(timeout_);
  timeout_ = g_timeout_add_seconds(guint(notice_.shows_for().count()), on_timeout, this);
}

void DownloadBar::close() {
  if (timeout_) g_source_remove(std::exchange(timeout_, 0));
  notice_.clear();
  file_.clear();
  gtk_widget_hide(bar_);
}

gboolean DownloadBar::on_timeout(gpointer self) {
  auto* bar = static_cast<DownloadBar*>(self);
  bar->timeout_ = 0;  // the source ends with this call
  bar->close();
  return G_SOURCE_REMOVE;
}

void DownloadBar::on_response(GtkInfoBar*, gint response, gpointer self) {
  auto* bar = static_cast<DownloadBar*>(self);
  switch (response) {
    case kResponseOpen:
      if (!bar->file_.empty()) open_file(bar->bar_, bar->file_);
      break;
    case kResponseShow:
      if (!bar->file_.empty()) show_in_folder(bar->bar_, bar->file_);
      break;
    default:  // the close button
      bar->close();
      break;
  }
}

}  // namespace quinar::web::downloads
