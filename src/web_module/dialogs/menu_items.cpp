/*
 * Decides what each context menu item is called, or that it is left out. The choice goes by
 * WebKit's stock action; items that would open a new window also need a web address, and spelling
 * guesses keep the text WebKit gave them. The caller rebuilds the menu from these answers,
 * dropping an item when it gets no label, and asks separately which submenus to leave as they are.
 */
#include "web_module/dialogs/menu_items.h"

#include <algorithm>
#include <cctype>

namespace quinar::web::dialogs {

namespace {

// What the new-window decision hands to the desktop's browser.
bool opens_in_browser(std::string_view address) {
  // Only the address is lowercased, so the prefix must be written in lower case: "HTTPS:" matches
  // "https:". The size test comes first because std::equal reads as many characters of the address
  // as the prefix has. The cast is needed since std::tolower is undefined for negative char
  // values, which UTF-8 bytes can be.
  const auto starts = [&](std::string_view prefix) {
    return address.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), address.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  return starts("http:") || starts("https:");
}

// Ties a label to its address: "https:" addresses keep it, while "ftp:", "data:" or an empty
// address gives nothing and the item goes.
std::optional<std::string> in_browser(std::string_view label, std::string_view address) {
  if (!opens_in_browser(address)) return std::nullopt;
  return std::string(label);
}

}  // namespace

// An underscore in a label marks the letter that picks the item from the keyboard. The result owns
// its text, so it outlives both views. The address matters only to the four cases that go through
// in_browser(); for the others it may be empty.
std::optional<std::string> menu_label(WebKitContextMenuAction action, std::string_view engine_label,
                                      std::string_view address) {
  // No default case, so a compiler that checks enum switches can point out an action without a
  // label.
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return "_Abrir enlace";
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return in_browser("Abrir enlace en el _navegador", address);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      return in_browser("Abrir imagen en el _navegador", address);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      return in_browser("Abrir vídeo en el _navegador", address);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return in_browser("Abrir sonido en el _navegador", address);
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      return std::nullopt;  // a frame of the site's page: nothing for a browser
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      return "_Descargar el archivo enlazado";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return "Copiar la _dirección del enlace";
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return "_Descargar imagen";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return "Copia_r imagen";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
      return "Copiar la dirección de la _imagen";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return "_Atrás";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return "A_delante";
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return "De_tener";
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return "_Recargar";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return "_Copiar";
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return "Cor_tar";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return "_Pegar";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return "Pegar como texto _sin formato";
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return "_Eliminar";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return "Seleccionar _todo";
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return "_Métodos de entrada";
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      return "_Insertar carácter de control Unicode";
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return "Insertar _emoji";
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      // Copied out of the caller's view. An empty engine label still gives a label, an empty one,
      // and not nullopt.
      return std::string(engine_label);  // the word itself
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      return "No se encontraron sugerencias";
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      return "_Ignorar ortografía";
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return "_Aprender ortografía";
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return "Ignorar gra_mática";
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
      return "_Tipografía";
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
      return "_Negrita";
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
      return "_Cursiva";
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
      return "_Subrayado";
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
      return "C_ontorno";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
      return "Copiar la dirección del _vídeo";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
      return "Copiar la dirección del _sonido";
    // The same words whether on or off: the check mark shows the state, which relabel() copies to
    // the new item.
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
      return "Mostrar _controles";
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
      return "Reproducir en _bucle";
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
      return "_Pantalla completa";
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
      return "_Reproducir";
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
      return "_Pausar";
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return "_Silenciar";
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      return "Descargar _vídeo";
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      return "Descargar _sonido";
    case WEBKIT_CONTEXT_MENU_ACTION_CUSTOM:
      // WebKit's own extras ("Copy Link with Highlight"): only WebKit's label
      // runs them, and it may be English.
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:  // the web inspector is off
    // Shares the answer of the two cases above: no label, so the item is dropped.
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION:
      return std::nullopt;
  }
  // An action newer than this list: its label may be English.
  return std::nullopt;
}

// For these two only the submenu's own title is translated. Their entries stay as WebKit built
// them; passed through menu_label() like those of other submenus, they would be lost wherever it
// has no label for them.
bool keeps_own_submenu(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS || action == WEBKIT_CONTEXT_MENU_ACTION_UNICODE;
}

}  // namespace quinar::web::dialogs
