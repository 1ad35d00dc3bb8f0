/*
 * Sorts system errors into a few failure kinds, gives each kind its Spanish phrase, and holds the
 * state behind the bar's message. Notice::saved and Notice::failed overwrite that state, and
 * text() builds the sentence from it at each call. log_line goes through text() too, so both
 * outputs use the same words.
 */
#include "web_module/downloads/notice.h"

#include <cerrno>
#include <utility>

namespace quinar::web::downloads {

Failure failure_of_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Failure::kFolderMissing;
    case EROFS:
      return Failure::kReadOnly;
    case EACCES:
    case EPERM:
      return Failure::kNoPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Failure::kDiskFull;
    case EEXIST:
      return Failure::kNoFreeName;
    default:
      return Failure::kOther;
  }
}

std::string_view failure_text(Failure failure) {
  switch (failure) {
    case Failure::kFolderMissing:
      return "la carpeta no existe y no se ha podido crear";
    case Failure::kReadOnly:
      return "la carpeta es de solo lectura";
    case Failure::kNoPermission:
      return "no hay permiso para escribir en la carpeta";
    case Failure::kDiskFull:
      return "no queda espacio en el disco";
    case Failure::kNoFreeName:
      return "no queda ningún nombre libre para el archivo";
    case Failure::kInterrupted:
      return "la descarga se ha interrumpido";
    case Failure::kOther:
      break;
  }
  // Reached by kOther and by a value outside the enum; with no default label, the compiler can
  // warn about a kind left out above.
  return "no se ha podido escribir el archivo";
}

void Notice::saved(std::string folder, std::string name) {
  // Compares with the previous message, so it must run before the members below are overwritten.
  // Two saves into A count 2; a third into B starts again at 1.
  saved_ = (!failure_ && saved_ > 0 && folder == folder_) ? saved_ + 1 : 1;
  failure_ = false;
  folder_ = std::move(folder);
  name_ = std::move(name);
  reason_.clear();
}

void Notice::failed(std::string folder, std::string name, std::string reason) {
  saved_ = 0;
  failure_ = true;
  folder_ = std::move(folder);
  name_ = std::move(name);
  reason_ = std::move(reason);
}

void Notice::clear() { *this = Notice(); }

std::string Notice::text() const {
  const std::string quoted = "«" + name_ + "»";
  if (failure_) return "No se ha podido guardar " + quoted + " en " + folder_ + ": " + reason_ + ".";
  if (saved_ > 1) {
    return "Se han guardado " + std::to_string(saved_) + " archivos en " + folder_ + "; el último, " + quoted + ".";
  }
  return "Se ha guardado " + quoted + " en " + folder_ + ".";
}

std::string log_line(const Notice& notice) { return "quinar: " + notice.text(); }

}  // namespace quinar::web::downloads
