// The main window: picture area, overlays, keyboard, mouse, focus, drops.
#include <numbers>
#include <string>

#include "core/machine/machine.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/shell.h"
#include "shell/linux/drop.h"
#include "shell/linux/icon_png.h"
#include "shell/linux/linux_shell.h"

namespace {

void set_rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// The size is absolute, in device units rather than points, so the screen's font resolution does
// not change it: 20 pixels become 20 * PANGO_SCALE. The layout keeps its own copy of the font
// description, which is why that can be freed here. The caller owns the returned layout and must
// unref it.
PangoLayout* overlay_layout(cairo_t* cr, const std::string& text, int pixels) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans Semi-Bold");
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

void fill_rect(cairo_t* cr, const PixelRect& r) {
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
}

// The status box; answers its geometry for the drive indicator above it.
StatusBox draw_status(cairo_t* cr, const PixelRect& pic, const std::string& text) {
  const int u = frontend_status_unit(pic);
  PangoLayout* layout = overlay_layout(cr, text, u);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  const int limit = frontend_status_wrap_width(pic);
  // The text is measured unwrapped first, and a limit of 0 or less means no wrapping. With a limit
  // of 300 and a text 420 pixels wide, the layout wraps at 300, the height is measured again
  // because of the added lines, and the box is laid out for a width of 300.
  if (limit > 0 && tw > limit) {
    pango_layout_set_width(layout, limit * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_get_pixel_size(layout, nullptr, &th);
    tw = limit;
  }
  StatusBox sb = frontend_status_box(pic, tw, th);
  set_rgb(cr, 16, 14, 24);
  fill_rect(cr, sb.box);
  set_rgb(cr, 240, 237, 250);
  cairo_move_to(cr, sb.text_x, sb.text_y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return sb;
}

// Bits 8 to 15 of status are the number shown and bit 1 picks the bright dot over the dim one:
// 0x1202 shows "18" beside a bright red dot. sb is the status box already drawn in this pass, or
// null when there is none.
void draw_drive(cairo_t* cr, const PixelRect& pic, u32 status, const StatusBox* sb) {
  const int c = frontend_drive_unit(pic);
  PangoLayout* layout = overlay_layout(cr, std::to_string((status >> 8) & 0xFF), c);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  DriveIndicator d = frontend_drive_indicator(pic, tw, th, sb);
  set_rgb(cr, 16, 14, 24);
  fill_rect(cr, d.box);
  if (status & 2)
    set_rgb(cr, 255, 64, 48);
  else
    set_rgb(cr, 96, 26, 22);
  cairo_arc(cr, d.dot_x, d.dot_y, d.dot / 2.0, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  set_rgb(cr, 240, 237, 250);
  cairo_move_to(cr, d.text_x, d.text_y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// Paints back to front: black over the whole area, the scaled picture, then the status box and the
// drive indicator. The status box comes before the indicator because the indicator's position
// depends on its geometry.
gboolean on_draw(GtkWidget* w, cairo_t* cr, gpointer) {
  LinuxShell* sh = linux_shell();
  const int aw = gtk_widget_get_allocated_width(w), ah = gtk_widget_get_allocated_height(w);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  const PixelRect pic = frontend_picture_rect(aw, ah);
  // An empty picture would give a scale of zero, which puts the cairo context into an error state.
  if (pic.w <= 0 || pic.h <= 0) return TRUE;

  // The pixels change behind cairo's back, so it must be told before reading them, or it may paint
  // from a stale cached copy.
  cairo_surface_mark_dirty(sh->picture);
  // The translation and scale are for the picture alone; the restore below brings back widget
  // coordinates, in which the overlays are placed.
  cairo_save(cr);
  cairo_translate(cr, pic.x, pic.y);
  cairo_scale(cr, pic.w / double(FB_WIDTH), pic.h / double(FB_HEIGHT));
  cairo_set_source_surface(cr, sh->picture, 0, 0);
  // The filter belongs to the current source pattern, so it has to be set after the surface
  // becomes the source. Nearest keeps enlarged pixels sharp instead of blending them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);

  const FrontEnd* fe = frontend();
  StatusBox sb{};
  const bool has_status = !fe->status_text.empty();
  if (has_status) sb = draw_status(cr, pic, fe->status_text);
  const u32 drive = frontend_drive_status();
  // Either of the two low bits shows the indicator. A value of 1 draws it with the dim dot, 2 or 3
  // with the bright one.
  if (drive & 3) draw_drive(cr, pic, drive, has_status ? &sb : nullptr);
  return TRUE;
}

// code identifies the physical key, while key and ch follow the layout and the modifiers in force.
// ch is 0 for keys without a character.
InputKey input_key_of(const GdkEventKey* e) {
  InputKey k{};
  k.code = e->hardware_keycode;
  k.key = input_key_from_keysym(e->keyval);
  k.ch = gdk_keyval_to_unicode(e->keyval);
  k.alt = (e->state & GDK_MOD1_MASK) != 0;
  k.ctrl = (e->state & GDK_CONTROL_MASK) != 0;
  return k;
}

// The front end decides, and this handler carries out its answer. It is told whether the popup is
// open. Returning TRUE stops GTK from handling the key as well, for instance as a menu mnemonic;
// an unconsumed key goes on to GTK.
gboolean on_key_press(GtkWidget*, GdkEventKey* e, gpointer) {
  const InputKey k = input_key_of(e);
  const InputAnswer a = frontend_key_down(&k, linux_shell()->popup != nullptr);
  if (a.popup) linux_show_popup(reinterpret_cast<const GdkEvent*>(e));
  if (a.command) linux_run_command(a.command);
  return a.consumed ? TRUE : FALSE;
}

gboolean on_key_release(GtkWidget*, GdkEventKey* e, gpointer) {
  const InputKey k = input_key_of(e);
  frontend_key_up(&k);
  return TRUE;
}

// Keys released after this point are reported to another window, so no release event can be relied
// on for keys still held now. FALSE leaves GTK's own focus handling in place.
gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer) {
  frontend_focus_lost();
  return FALSE;
}

// TRUE in both cases keeps GTK from destroying the window itself. Closing therefore means leaving
// the main loop, and a refused confirmation leaves the window as it was.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  if (frontend_confirm_disk_change()) gtk_main_quit();
  return TRUE;
}

// This signal also reports maximising, focus and other changes, so the changed mask is tested
// first. The front end's own flag limits the reaction to the case where it still believes the
// window is full screen.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer) {
  const bool now_fullscreen = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // The window manager took the window out of full screen by itself.
  if ((e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && !now_fullscreen && frontend()->fullscreen)
    shell_set_fullscreen(false);
  return FALSE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer) {
  frontend_mouse_activity();
  // A double click also arrives here as an extra GDK_2BUTTON_PRESS event; testing the type ignores
  // that one.
  if (e->type == GDK_BUTTON_PRESS && e->button == 3) {
    linux_show_popup(reinterpret_cast<const GdkEvent*>(e));
    return TRUE;
  }
  return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion*, gpointer) {
  frontend_mouse_activity();
  return FALSE;
}

// Runs once from the main loop's idle queue and owns the string behind data. It must return
// G_SOURCE_REMOVE, since a second run would use the deleted string.
gboolean open_dropped(gpointer data) {
  auto* path = static_cast<std::string*>(data);
  frontend_open_path(*path, true);
  frontend_update_menu_states();
  delete path;
  return G_SOURCE_REMOVE;
}

// The default drop behaviour asks for the data and finishes the drop.
void on_drag_data(GtkWidget* w, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                  gpointer) {
  gchar** uris = gtk_selection_data_get_uris(data);
  linux_open_dropped_uris(uris);
  g_strfreev(uris);
  gtk_window_present(GTK_WINDOW(w));
}

// The loader has to be closed before its picture is complete. The pixbuf it hands out is borrowed,
// so the loader is released after the window has taken its own reference. A failed decode just
// leaves the window without this icon.
void set_icon(GtkWindow* window) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, VYN_ICON_PNG, sizeof VYN_ICON_PNG, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon) {
      gtk_window_set_icon(window, icon);
      gtk_window_set_default_icon(icon);
    }
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// Asks for the natural height rather than the allocated one, so it also works before the window is
// first laid out. It is 0 in full screen, where the bar is hidden.
int menu_bar_height() {
  LinuxShell* sh = linux_shell();
  if (!sh->menu_bar || frontend()->fullscreen) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(sh->menu_bar, &minimum, &natural);
  return natural;
}

}  // namespace

void linux_open_dropped_uris(const char* const* uris) {
  std::optional<std::string> path = drop_first_path(uris);
  // Opening waits until the drop has been handled. The path goes on the heap because it must
  // outlive this call; open_dropped deletes it.
  if (path) g_idle_add(open_dropped, new std::string(*path));
}

int linux_window_extra_height() { return menu_bar_height(); }

// Needs the Machine to exist already, since its framebuffer is wrapped here. The order below
// matters: shell_rebuild_menus does nothing without the box, and the default size depends on the
// finished menu bar.
void linux_create_window() {
  LinuxShell* sh = linux_shell();
  FrontEnd* fe = frontend();
  sh->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(sh->window), frontend_base_title().c_str());
  set_icon(GTK_WINDOW(sh->window));
  sh->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(sh->window), sh->box);

  sh->area = gtk_drawing_area_new();
  gtk_widget_set_hexpand(sh->area, TRUE);
  gtk_widget_set_vexpand(sh->area, TRUE);
  gtk_box_pack_start(GTK_BOX(sh->box), sh->area, TRUE, TRUE, 0);
  // A drawing area does not receive pointer motion or button presses unless they are asked for.
  gtk_widget_add_events(sh->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);

  // The cairo surface wraps the Machine's pixels: drawing copies nothing.
  Machine* m = frontend_machine();
  // The surface keeps the bare pointer, so the framebuffer must stay at its address for as long as
  // sh->picture is used. RGB24 stores a pixel in 32 bits, hence the row length of FB_WIDTH * 4
  // bytes.
  sh->picture = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m->framebuffer),
                                                    CAIRO_FORMAT_RGB24, FB_WIDTH, FB_HEIGHT,
                                                    FB_WIDTH * 4);

  g_signal_connect(sh->area, "draw", G_CALLBACK(on_draw), nullptr);
  g_signal_connect(sh->area, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(sh->area, "motion-notify-event", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(sh->window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(sh->window, "key-release-event", G_CALLBACK(on_key_release), nullptr);
  g_signal_connect(sh->window, "focus-out-event", G_CALLBACK(on_focus_out), nullptr);
  g_signal_connect(sh->window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(sh->window, "window-state-event", G_CALLBACK(on_window_state), nullptr);

  if (!fe->single_game) {
    static GtkTargetEntry uri_target = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_dest_set(sh->window, GTK_DEST_DEFAULT_ALL, &uri_target, 1, GDK_ACTION_COPY);
    g_signal_connect(sh->window, "drag-data-received", G_CALLBACK(on_drag_data), nullptr);
  }

  // The area is already packed at this point; the rebuild moves the bar to position 0, above it.
  shell_rebuild_menus();
  // The bar's height is added so that the area keeps the whole scaled picture: at scale 2 with a
  // 30 pixel bar, the height is 2 * FB_HEIGHT + 30.
  gtk_window_set_default_size(GTK_WINDOW(sh->window), fe->window_scale * FB_WIDTH,
                              fe->window_scale * FB_HEIGHT + menu_bar_height());
  gtk_widget_show_all(sh->window);
}
