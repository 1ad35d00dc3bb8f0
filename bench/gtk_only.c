/* The least any GTK 3 program pays before it can decide anything: the
 * loader maps GTK's libraries and gtk_init_check opens the display. The
 * reference under the second-launch hand-over. */
#include <gtk/gtk.h>

int main(int argc, char** argv) { return gtk_init_check(&argc, &argv) ? 0 : 1; }
