#include "web_module/downloads/downloads.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "shell/glib_ptr.h"
#include "web_module/downloads/download_bar.h"
#include "web_module/downloads/file_names.h"
#include "web_module/downloads/notice.h"
#include "web_module/downloads/save_file.h"

namespace quinar::web::downloads {

namespace {

constexpr char kSaverKey[] = "quinar-downloads";
constexpr char kJobKey[] = "quinar-download";

// What all downloads share; it goes with the bar's widget.
struct Saver {
  FolderLookup folder;
  DownloadBar* bar;  // owned by the same widget
  // Where numbering goes on, by folder and name: a thousand exports of one
  // name try each number once.
  std::map<std::string, unsigned> next_numbers;
};

// One download's file. The download owns it; it reaches the bar only while
// the bar exists, and removes a temporary file that was never completed.
struct Job {
  std::weak_ptr<Saver> saver;
  std::string folder;
  std::string name;
  std::string temporary;
  std::uint64_t expected = 0;
  bool reported = false;
  ~Job() {
    if (!temporary.empty()) discard(temporary);
  }
};

std::string display_name(const std::string& path) {
  glib::CharPtr text(g_filename_display_name(path.c_str()));
  return text ? text.get() : path;
}

void report_failure(Job& job, Saver& saver, std::string reason) {
  job.reported = true;
  const std::string folder = job.folder.empty() ? saver.folder() : job.folder;
  saver.bar->failed(display_name(folder), job.name.empty() ? std::string(kFallbackName) : job.name, std::move(reason));
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
  auto* job = static_cast<Job*>(data);
  const auto saver = job->saver.lock();
  if (!saver) {
    job->reported = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  job->folder = saver->folder();
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  job->name = download_name(suggested ? suggested : "", address ? address : "", type ? type : "");
  job->expected = response ? webkit_uri_response_get_content_length(response) : 0;
  auto reserved = reserve_temporary(job->folder, job->expected);
  if (!reserved.ok()) {
    report_failure(*job, *saver, reserved.error());
    webkit_download_cancel(download);
    return TRUE;
  }
  job->temporary = std::move(reserved).value();
  glib::CharPtr uri(g_filename_to_uri(job->temporary.c_str(), nullptr, nullptr));
  if (!uri) {
    report_failure(*job, *saver, std::string(failure_text(Failure::kOther)));
    webkit_download_cancel(download);
    return TRUE;
  }
  // The engine writes over the empty file reserved for it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (!job->temporary.empty()) discard(std::exchange(job->temporary, {}));
  if (job->reported) return;  // our own cancellation, already reported
  const auto saver = job->saver.lock();
  if (!saver) return;
  // The engine reports a failed write as a cancellation: the folder tells
  // more.
  report_failure(*job, *saver,
                 job->folder.empty() ? std::string(failure_text(Failure::kInterrupted))
                                     : reason_after_failure(job->folder, job->expected));
}

void on_finished(WebKitDownload*, gpointer data) {
  auto* job = static_cast<Job*>(data);
  if (job->reported || job->temporary.empty()) return;  // failed, and handled there
  const auto saver = job->saver.lock();
  if (!saver) return;  // the temporary file goes with the job
  if (saver->next_numbers.size() > 256) saver->next_numbers.clear();
  unsigned& next = saver->next_numbers[job->folder + '\0' + job->name];
  auto named = give_final_name(std::exchange(job->temporary, {}), job->folder, job->name, next);
  if (!named.ok()) {
    report_failure(*job, *saver, named.error());
    return;
  }
  job->reported = true;
  glib::CharPtr base(g_path_get_basename(named.value().c_str()));
  saver->bar->saved(named.value(), display_name(job->folder), display_name(base.get()));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer bar_widget) {
  const auto* saver = static_cast<std::shared_ptr<Saver>*>(g_object_get_data(G_OBJECT(bar_widget), kSaverKey));
  if (!saver) return;
  auto* job = new Job();
  job->saver = *saver;
  g_object_set_data_full(G_OBJECT(download), kJobKey, job, [](gpointer p) { delete static_cast<Job*>(p); });
  // The download owns the job, so these handlers cannot outlive it.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
}

}  // namespace

std::string desktop_download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder && *folder ? folder : g_get_home_dir();
}

GtkWidget* install_downloads(WebKitWebContext* context, FolderLookup folder) {
  DownloadBar* bar = DownloadBar::create();
  GtkWidget* widget = bar->widget();
  auto* saver = new std::shared_ptr<Saver>(std::make_shared<Saver>(Saver{std::move(folder), bar, {}}));
  g_object_set_data_full(G_OBJECT(widget), kSaverKey, saver,
                         [](gpointer p) { delete static_cast<std::shared_ptr<Saver>*>(p); });
  // The context outlives the window: the handler goes with the bar.
  g_signal_connect_object(context, "download-started", G_CALLBACK(on_download_started), widget, GConnectFlags(0));
  return widget;
}

}  // namespace quinar::web::downloads
