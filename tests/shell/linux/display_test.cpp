// The GTK window in this process, on a private X server: what the picture
// area draws, message boxes, key names and dropped files.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "frontend/frontend.h"
#include "frontend/input.h"
#include "frontend/messages.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "shell/linux/linux_shell.h"
#include "tests/shell/linux/xvfb.h"
#include "tests/support/test_machine.h"

// The font configuration keeps its caches for the whole process; what it
// holds at exit is not a leak of this program.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook itself, so no caller appears here. The string holds one rule per
  // line, and a leak is dropped when a frame of its allocation stack matches the text after
  // "leak:".
  return "leak:libfontconfig.so\nleak:libexpat.so\n";
}

namespace {

// Created in SetUp and deleted in TearDown, so tests may use it but must not free it.
XvfbServer* g_x;
// Points at the static store inside SetUp. Tests use it to plant and read back settings that the
// front end shares.
SettingsStore* g_store;

// Runs once around the whole test program. All tests share the one server, window, front end and
// machine set up here, so each test has to set the framebuffer, status text and window size it
// depends on and must not count on a fresh state.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_x = new XvfbServer;
    // A failed ASSERT returns from SetUp at once, so none of the GTK steps run without a server.
    ASSERT_TRUE(g_x->start()) << "Xvfb could not be started: " << g_x->error;
    // No accessibility bus on a private server.
    setenv("NO_AT_BRIDGE", "1", 1);
    // Needs the running server and the environment variable above, since GTK opens the display and
    // looks at its environment while starting. The _check form returns FALSE on failure, where
    // gtk_init would end the process.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display " << g_x->display;
    MemorySettings* ms = memory_settings_new();
    // Static because g_store and the front end are given its address, which must stay valid after
    // SetUp returns.
    static SettingsStore store = memory_settings_store(ms);
    g_store = &store;
    frontend_init(&store, FrontEndPaths{});
    Machine* m = frontend_machine();
    machine_init(m, 44100);
    const std::string dir = VYN_TEST_ROM_DIR;
    auto basic = test_read_file(dir + "/basic.bin");
    auto kernal = test_read_file(dir + "/kernal.bin");
    auto chargen = test_read_file(dir + "/chargen.bin");
    ASSERT_EQ(basic.size(), 8192u);
    // The ROMs go in before the reset, so that the machine starts with them in place.
    machine_install_roms(m, basic.data(), kernal.data(), chargen.data());
    machine_reset(m);
    linux_create_window();
    frontend()->window_exists = true;
  }
  void TearDown() override {
    delete g_x;
    g_x = nullptr;
  }
};

// The static initialiser registers the environment before RUN_ALL_TESTS can start. GoogleTest
// takes ownership and deletes the object, so nothing here may delete it.
const ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Handles the events that are already waiting, without blocking. The limit of 200 keeps a source
// that never runs dry from hanging the test. Replies still on their way from the X server are not
// waited for, which is why callers repeat this with short sleeps.
void settle() {
  for (int i = 0; i < 200 && gtk_events_pending(); i++) gtk_main_iteration_do(FALSE);
}

// Sizes the picture area, not the window: the extra height covers what the window holds besides
// the area. The window size changes only after a round trip to the server, so this polls up to 100
// times, 10 ms apart. After about a second it gives up silently, and it is up to the test to check
// the size.
void resize_area(int w, int h) {
  LinuxShell* sh = linux_shell();
  gtk_window_resize(GTK_WINDOW(sh->window), w, h + linux_window_extra_height());
  for (int i = 0; i < 100; i++) {
    settle();
    if (gtk_widget_get_allocated_width(sh->area) == w &&
        gtk_widget_get_allocated_height(sh->area) == h)
      return;
    g_usleep(10000);
  }
}

// What the picture area's "draw" handler paints, as 0x00RRGGBB pixels.
std::vector<u32> draw_area(int* w, int* h) {
  LinuxShell* sh = linux_shell();
  *w = gtk_widget_get_allocated_width(sh->area);
  *h = gtk_widget_get_allocated_height(sh->area);
  // RGB24 uses 32 bits per pixel and leaves the top byte undefined, hence the 0xFFFFFF mask when
  // the pixels are copied.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, *w, *h);
  cairo_t* cr = cairo_create(s);
  // Runs the draw handler at once on this context, so the result does not depend on an expose
  // event or on what the X server shows.
  gtk_widget_draw(sh->area, cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(s);
  // The result is packed, with pixel (x, y) at y * w + x, while the surface's rows are stepped by
  // cairo's stride in bytes.
  std::vector<u32> px((size_t)*w * *h);
  const u8* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < *h; y++)
    for (int x = 0; x < *w; x++)
      px[(size_t)y * *w + x] = reinterpret_cast<const u32*>(data + (size_t)y * stride)[x] & 0xFFFFFF;
  // The data pointer belongs to the surface, so this has to follow the copy.
  cairo_surface_destroy(s);
  return px;
}

// Fills the picture with a repeatable pseudo-random pattern, in which a shift or a blend of
// neighbouring pixels shows up as a mismatch. The unsigned product wraps at 32 bits, and bits 8 to
// 31 become the colour: the first step gives v = 0xD3DC167E, so the first pixel is 0xFFD3DC16.
void fill_test_pattern(Machine* m) {
  u32 v = 12345;
  for (u32& p : m->framebuffer) {
    v = v * 1103515245u + 12345u;
    p = 0xFF000000u | (v >> 8);
  }
}

TEST(PictureArea, ShowsTheFramebufferScaledTwiceWithNearestSampling) {
  Machine* m = frontend_machine();
  fill_test_pattern(m);
  // A status text would be painted over the picture and spoil the comparison.
  frontend()->status_text.clear();
  resize_area(2 * FB_WIDTH, 2 * FB_HEIGHT);
  int w = 0, h = 0;
  std::vector<u32> px = draw_area(&w, &h);
  ASSERT_EQ(w, 2 * FB_WIDTH);
  ASSERT_EQ(h, 2 * FB_HEIGHT);
  // Mismatches are counted and checked once, so a broken picture gives one failure instead of one
  // per pixel. Every 2 x 2 block must repeat one framebuffer pixel: area pixel (5, 3) is compared
  // with framebuffer pixel (2, 1).
  int wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (px[(size_t)y * w + x] != (m->framebuffer[(y / 2) * FB_WIDTH + x / 2] & 0xFFFFFF)) wrong++;
  EXPECT_EQ(wrong, 0);
}

TEST(PictureArea, AWideAreaGetsBlackBarsBesideThePicture) {
  Machine* m = frontend_machine();
  // One flat colour other than black, so the border between bar and picture is a clean step.
  for (u32& p : m->framebuffer) p = 0xFF6C5EB5;
  frontend()->status_text.clear();
  resize_area(1000, 544);
  int w = 0, h = 0;
  std::vector<u32> px = draw_area(&w, &h);
  ASSERT_EQ(w, 1000);
  const PixelRect pic = frontend_picture_rect(w, h);
  EXPECT_GT(pic.x, 0);
  // Top, middle and bottom row. Picture colour in the first and last row also shows that there are
  // no bars above or below. The pixels on both sides of each vertical edge pin the picture's
  // position exactly.
  for (int y : {0, h / 2, h - 1}) {
    EXPECT_EQ(px[(size_t)y * w + 0], 0u);
    EXPECT_EQ(px[(size_t)y * w + pic.x - 1], 0u);
    EXPECT_EQ(px[(size_t)y * w + pic.x], 0x6C5EB5u);
    EXPECT_EQ(px[(size_t)y * w + pic.x + pic.w - 1], 0x6C5EB5u);
    EXPECT_EQ(px[(size_t)y * w + pic.x + pic.w], 0u);
  }
}

TEST(PictureArea, TheStatusTextSitsInItsBoxAboveThePictureBottom) {
  Machine* m = frontend_machine();
  for (u32& p : m->framebuffer) p = 0xFF000000 | 0x352879;
  resize_area(2 * FB_WIDTH, 2 * FB_HEIGHT);
  frontend()->status_text = "Keyboard: every key types on the C64";
  int w = 0, h = 0;
  std::vector<u32> px = draw_area(&w, &h);
  // Cleared as soon as the pixels are taken, because the front end is shared with the other tests.
  frontend()->status_text.clear();
  const PixelRect pic = frontend_picture_rect(w, h);
  const int u = frontend_status_unit(pic);
  // Just above the box's bottom edge and at its left end: the box colour.
  const int y = pic.y + pic.h - u - 2;
  int box = 0, text = 0;
  for (int x = 0; x < w; x++) {
    const u32 c = px[(size_t)y * w + x];
    if (c == 0x100E18) box++;
  }
  // Only pixels in the full text colour count. Smoothed glyph edges are mixed with the box colour
  // and do not match, so the threshold is low.
  for (u32 c : px)
    if (c == 0xF0EDFA) text++;
  EXPECT_GT(box, 100) << "box row at y " << y;
  EXPECT_GT(text, 20) << "text in its own colour";
  EXPECT_EQ(px[(size_t)(pic.y + 2) * w + pic.x + 2], 0x352879u) << "picture outside the box";
}

TEST(PictureArea, TheWindowScaleSizesThePictureArea) {
  LinuxShell* sh = linux_shell();
  // Each step differs from the one before, so the window really has to change size, growing and
  // shrinking. The last one leaves the area at twice the framebuffer size.
  for (int n : {1, 3, 2}) {
    shell_set_window_scale(n);
    // The same wait as in resize_area, but without asking for a size: it must come from
    // shell_set_window_scale alone. On a timeout the checks below fail.
    for (int i = 0; i < 100; i++) {
      settle();
      if (gtk_widget_get_allocated_width(sh->area) == n * FB_WIDTH &&
          gtk_widget_get_allocated_height(sh->area) == n * FB_HEIGHT)
        break;
      g_usleep(10000);
    }
    EXPECT_EQ(frontend()->window_scale, n);
    EXPECT_EQ(gtk_widget_get_allocated_width(sh->area), n * FB_WIDTH) << n;
    EXPECT_EQ(gtk_widget_get_allocated_height(sh->area), n * FB_HEIGHT) << n;
  }
}

// Looks at direct children only and returns the first label, or null when there is none.
GtkWidget* first_label(GtkWidget* container) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next)
    if (GTK_IS_LABEL(l->data)) found = GTK_WIDGET(l->data);
  // Frees the list only; the widgets in it still belong to the container.
  g_list_free(children);
  return found;
}

// The text holds printf conversions and markup. Used as a format string or as Pango markup, it
// would reach the label changed or not at all.
TEST(MessageBox, ShowsItsTextAsTextEvenWithPercentAndMarkup) {
  const std::string text = "Cannot read 100%s <b>a&b</b>.prg %d";
  GtkWidget* d = linux_message_dialog(GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, text);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "VYN");
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(d));
  GtkWidget* label = first_label(area);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(label))), text);
  EXPECT_FALSE(gtk_label_get_use_markup(GTK_LABEL(label)));
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(d)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(d)), GTK_WINDOW(linux_shell()->window));
  // GTK itself holds a reference to a top-level window, so it is destroyed rather than
  // unreferenced.
  gtk_widget_destroy(d);
}

std::vector<std::string> filter_names(GtkFileChooser* c) {
  std::vector<std::string> names;
  GSList* filters = gtk_file_chooser_list_filters(c);
  for (GSList* l = filters; l; l = l->next)
    names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(l->data)));
  g_slist_free(filters);
  return names;
}

// Asks the filter at a position, counted from 0 in the order the filters were added, whether it
// accepts a file name.
bool filter_takes(GtkFileChooser* c, int index, const char* name) {
  GSList* filters = gtk_file_chooser_list_filters(c);
  GtkFileFilter* f = GTK_FILE_FILTER(g_slist_nth_data(filters, (guint)index));
  // The filter stays valid after this, because the chooser holds it and only the list is ours.
  g_slist_free(filters);
  GtkFileFilterInfo info{};
  // Tells GTK which fields of info are filled in; a rule that needs another field would not match.
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(f, &info);
}

TEST(FileChooser, TitleAndFiltersFollowTheDialogKind) {
  // The title comes from a menu text: the "&" mark, the dots and the tab with the shortcut must
  // all be gone.
  GtkFileChooserNative* n = linux_file_chooser(DIALOG_DISKS, false, "&Open and run...\tCtrl+O", "");
  EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(n)), "Open and run");
  GtkFileChooser* c = GTK_FILE_CHOOSER(n);
  EXPECT_EQ(filter_names(c), (std::vector<std::string>{std::string(message_text(81)) +
                                                           " (*.d64, *.g64, *.p64, *.d81)",
                                                       message_text(86)}));
  EXPECT_TRUE(filter_takes(c, 0, "game.d64"));
  EXPECT_TRUE(filter_takes(c, 0, "GAME.D81")) << "capitals too";
  EXPECT_FALSE(filter_takes(c, 0, "game.prg"));
  EXPECT_TRUE(filter_takes(c, 1, "game.prg"));
  EXPECT_EQ(gtk_file_chooser_get_action(c), GTK_FILE_CHOOSER_ACTION_OPEN);
  // A native chooser is a plain object and not a widget, so dropping the reference is how it is
  // released.
  g_object_unref(n);

  n = linux_file_chooser(DIALOG_PROGRAMS, true, "Make a single-game version...", "");
  EXPECT_EQ(filter_names(GTK_FILE_CHOOSER(n)), (std::vector<std::string>{message_text(86)}));
  EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(n)), "Make a single-game version");
  g_object_unref(n);

  // The folder has a dot and the file name a space, yet the suggested name must be exactly the
  // last path part.
  n = linux_file_chooser(DIALOG_DISKS, true, "Save disk", "/tmp/games.dir/side a.d64");
  c = GTK_FILE_CHOOSER(n);
  EXPECT_EQ(gtk_file_chooser_get_action(c), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(c));
  gchar* name = gtk_file_chooser_get_current_name(c);
  EXPECT_STREQ(name, "side a.d64");
  g_free(name);
  g_object_unref(n);
}

TEST(FileChooser, ASavedNameWithoutExtensionGetsTheDefault) {
  // The dot in the folder name must not be taken for an extension. In the next case an extension
  // is already there, so it is kept with its capitals although the default differs.
  EXPECT_EQ(linux_saved_path("/tmp/games.dir/side a", "g64"), "/tmp/games.dir/side a.g64");
  EXPECT_EQ(linux_saved_path("/tmp/x/disk.D64", "g64"), "/tmp/x/disk.D64");
  EXPECT_EQ(linux_saved_path("/tmp/x/snap", ""), "/tmp/x/snap");
}

TEST(KeyNames, ComeFromTheKeyboardMap) {
  // X keyboard codes of the server's default PC keyboard.
  struct {
    int code;
    const char* name;
  } cases[] = {{111, "\xE2\x86\x91"}, {9, "Esc"},   {38, "A"},      {65, "Space"},
               {37, "L-Ctrl"},       {50, "L-Shift"}, {67, "F1"}, {36, "Enter"},
               {23, "Tab"},          {112, "PgUp"}};
  for (auto& c : cases) EXPECT_EQ(shell_key_name(c.code), c.name) << c.code;
  // X key codes start at 8, so 0 can never be a key and shows the fallback: "#" and the number.
  EXPECT_EQ(shell_key_name(0), "#0");
}

std::string write_temp_file(const char* name, const std::vector<u8>& bytes) {
  // TempDir ends in a path separator, so the name can simply be appended.
  std::string path = std::string(testing::TempDir()) + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(Drop, TheFirstDroppedFileIsOpenedAndNamesTheWindow) {
  // A program of one byte of code: load address $0801, then BRK.
  const std::string prg = write_temp_file("dropped one.prg", {0x01, 0x08, 0x00});
  const std::string other = write_temp_file("second.prg", {0x01, 0x08, 0x00});
  // The URI form escapes the space in the name as %20, so the window title below also shows that
  // it was decoded again.
  gchar* uri1 = g_filename_to_uri(prg.c_str(), nullptr, nullptr);
  gchar* uri2 = g_filename_to_uri(other.c_str(), nullptr, nullptr);
  const char* uris[] = {uri1, uri2, nullptr};
  // A known title first, so that a change, or the lack of one, can be seen.
  shell_set_title("before");
  linux_open_dropped_uris(uris);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(linux_shell()->window)), "before")
      << "opened in an idle callback, not inside the drop handler";
  // Runs the idle callback that opens the file.
  settle();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(linux_shell()->window)),
               "VYN - Commodore 64 - dropped one.prg");
  g_free(uri1);
  g_free(uri2);

  // This URI names no local file, so the drop must leave the title alone.
  const char* remote[] = {"http://example.com/x.prg", nullptr};
  shell_set_title("before");
  linux_open_dropped_uris(remote);
  settle();
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(linux_shell()->window)), "before");
}

// Hands a key to the window's own handlers, as the X server would.
gboolean send_key(GtkWidget* w, GdkEventType type, guint keyval, guint16 code, guint state = 0) {
  GdkEvent* ev = gdk_event_new(type);
  // gdk_event_free drops a reference to the event's window, so one is taken here. The widget must
  // be realized already, or it has no GdkWindow.
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  ev->key.keyval = keyval;
  ev->key.hardware_keycode = code;
  ev->key.state = state;
  ev->key.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  // An event built by hand carries no device, and GTK expects key events to have one.
  gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
  // Delivers the event directly, without the main loop, so its effects can be checked as soon as
  // this returns.
  const gboolean handled = gtk_widget_event(w, ev);
  gdk_event_free(ev);
  return handled;
}

// Shared between the test and its timer callback: the key to press goes in, the number of waits is
// counted in tries, and the dialog's title and text come back in text.
struct CaptureKey {
  guint keyval;
  guint16 code;
  int tries;
  std::string text;
};

// Finds a dialog that is on screen, or null. Dialogs that exist but are not mapped yet do not
// count, so callers try again later.
GtkWidget* open_dialog() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

// Timer callback that plays the user. shell_capture_key blocks in its own main loop, so the key
// can only be pressed from inside that loop. At 10 ms a try, 200 tries wait about two seconds.
gboolean press_in_capture_dialog(gpointer data) {
  auto* c = static_cast<CaptureKey*>(data);
  GtkWidget* d = open_dialog();
  if (!d) {
    // Never leave the test hanging in a dialog that did not show.
    return ++c->tries < 200 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  GtkWidget* label = nullptr;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d))));
  for (GList* l = kids; l; l = l->next)
    if (GTK_IS_LABEL(l->data)) label = GTK_WIDGET(l->data);
  g_list_free(kids);
  // Read before the key is sent, since the key may close the dialog.
  c->text = std::string(gtk_window_get_title(GTK_WINDOW(d))) + "|" +
            (label ? gtk_label_get_text(GTK_LABEL(label)) : "");
  send_key(d, GDK_KEY_PRESS, c->keyval, c->code);
  return G_SOURCE_REMOVE;
}

// A result of 0 means cancelled. Shift and Control count as keys of their own here and are not
// held back as modifiers.
TEST(KeyCapture, EscCancelsAndEveryOtherKeyGivesItsHardwareCode) {
  struct {
    guint keyval;
    guint16 code;
    int result;
  } cases[] = {{GDK_KEY_Escape, 9, 0},
               {GDK_KEY_a, 38, 38},
               {GDK_KEY_Shift_L, 50, 50},
               {GDK_KEY_Control_R, 105, 105}};
  for (auto& k : cases) {
    CaptureKey c{k.keyval, k.code, 0, ""};
    // The timer has to be set first, because the next call does not return until the dialog is
    // answered.
    g_timeout_add(10, press_in_capture_dialog, &c);
    EXPECT_EQ(shell_capture_key("RESTORE"), k.result) << k.code;
    EXPECT_EQ(c.text, "VYN|" + message_with_text(47, "RESTORE"));
  }
}

// Shared between the test and answer_question: response is what to answer with, and the fields
// from type on record what the box looked like.
struct Answer {
  int response;
  int tries;
  GtkMessageType type;
  std::vector<std::string> buttons;  // labels in the order of the button box
  int default_response;
};

gboolean answer_question(gpointer data) {
  auto* a = static_cast<Answer*>(data);
  GtkWidget* d = open_dialog();
  if (!d) return ++a->tries < 200 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  g_object_get(d, "message-type", &a->type, nullptr);
  // Labels are collected in this fixed order. A response without a button gives null and is
  // skipped, so a yes/no box yields two labels.
  for (int r : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_NO, GTK_RESPONSE_YES}) {
    GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), r);
    if (b) a->buttons.push_back(gtk_button_get_label(GTK_BUTTON(b)));
  }
  GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), GTK_RESPONSE_YES);
  // Records whether Yes is the button that Enter would press; 0 stands for anything else.
  a->default_response = yes && gtk_widget_has_default(yes) ? GTK_RESPONSE_YES : 0;
  // Ends the dialog as if the user had answered. GTK_RESPONSE_DELETE_EVENT is what GTK reports
  // when the box is closed without a button.
  gtk_dialog_response(GTK_DIALOG(d), a->response);
  return G_SOURCE_REMOVE;
}

// Closing the box must give the most careful answer it offers: No with two buttons, Cancel with
// three.
TEST(Questions, AnswersAndClosingTheBox) {
  struct {
    int buttons;
    int response;
    int answer;
  } cases[] = {
      {SHELL_YES_NO, GTK_RESPONSE_YES, SHELL_YES},
      {SHELL_YES_NO, GTK_RESPONSE_NO, SHELL_NO},
      {SHELL_YES_NO, GTK_RESPONSE_DELETE_EVENT, SHELL_NO},
      {SHELL_YES_NO_CANCEL, GTK_RESPONSE_YES, SHELL_YES},
      {SHELL_YES_NO_CANCEL, GTK_RESPONSE_NO, SHELL_NO},
      {SHELL_YES_NO_CANCEL, GTK_RESPONSE_CANCEL, SHELL_CANCEL},
      {SHELL_YES_NO_CANCEL, GTK_RESPONSE_DELETE_EVENT, SHELL_CANCEL},
  };
  for (auto& c : cases) {
    Answer a{c.response, 0, GTK_MESSAGE_OTHER, {}, 0};
    g_timeout_add(10, answer_question, &a);
    EXPECT_EQ(shell_ask("Save the disk?", c.buttons), c.answer) << c.buttons << " " << c.response;
    if (c.buttons == SHELL_YES_NO) {
      EXPECT_EQ(a.type, GTK_MESSAGE_INFO);
      EXPECT_EQ(a.buttons.size(), 2u);
    } else {
      EXPECT_EQ(a.type, GTK_MESSAGE_QUESTION);
      EXPECT_EQ(a.buttons, (std::vector<std::string>{"_Cancel", "_No", "_Yes"}));
      EXPECT_EQ(a.default_response, GTK_RESPONSE_YES);
    }
  }
}

TEST(WindowEvents, KeysGoThroughTheInputRules) {
  GtkWidget* w = linux_shell()->window;
  FrontEnd* fe = frontend();
  Machine* m = frontend_machine();
  // Starts from a known state. With this flag off, the keypad must still move the joystick.
  fe->keyboard_joystick = false;
  frontend_release_all_input();
  EXPECT_TRUE(send_key(w, GDK_KEY_PRESS, GDK_KEY_KP_Up, 80));
  EXPECT_EQ(fe->joy_bits, JOY_UP);
  EXPECT_TRUE(send_key(w, GDK_KEY_RELEASE, GDK_KEY_KP_Up, 80));
  EXPECT_EQ(fe->joy_bits, 0);

  EXPECT_TRUE(send_key(w, GDK_KEY_PRESS, GDK_KEY_a, 38));
  // Both the front end and the machine index their keys by X hardware code, 38 for this key.
  EXPECT_TRUE(fe->key_down[38]);
  EXPECT_TRUE(m->key_slots[38].pressed);
  EXPECT_EQ(m->key_slots[38].pos, 10);
  send_key(w, GDK_KEY_RELEASE, GDK_KEY_a, 38);
  EXPECT_FALSE(fe->key_down[38]);

  // Alt with a letter is left to the menus (Alt+F opens File) and does not
  // reach the C64.
  send_key(w, GDK_KEY_PRESS, GDK_KEY_f, 41, GDK_MOD1_MASK);
  EXPECT_FALSE(fe->key_down[41]);
  EXPECT_FALSE(m->key_slots[41].pressed);
  // Alt+F may have opened the menu; closing it keeps it from catching keys meant for later tests.
  if (linux_shell()->menu_bar) gtk_menu_shell_deactivate(GTK_MENU_SHELL(linux_shell()->menu_bar));
}

TEST(WindowEvents, LosingTheFocusReleasesEverything) {
  GtkWidget* w = linux_shell()->window;
  FrontEnd* fe = frontend();
  send_key(w, GDK_KEY_PRESS, GDK_KEY_KP_Home, 79);
  send_key(w, GDK_KEY_PRESS, GDK_KEY_b, 56);
  // An ASSERT, because the checks for released input would pass without proving anything if the
  // keys had never arrived. One keypad key sets two directions here.
  ASSERT_EQ(fe->joy_bits, JOY_UP | JOY_LEFT);
  GdkEvent* ev = gdk_event_new(GDK_FOCUS_CHANGE);
  ev->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  ev->focus_change.in = FALSE;
  gtk_widget_event(w, ev);
  gdk_event_free(ev);
  EXPECT_EQ(fe->joy_bits, 0);
  EXPECT_FALSE(fe->key_down[56]);
  EXPECT_FALSE(frontend_machine()->key_slots[56].pressed);
}

TEST(WindowEvents, TheWindowManagerLeavingFullScreenIsRecorded) {
  GtkWidget* w = linux_shell()->window;
  FrontEnd* fe = frontend();
  // Only the flag and the stored setting are set; the window itself never goes full screen. The
  // event below is what must reset both.
  fe->fullscreen = true;
  settings_put_string(g_store, "window", "fullscreen", "1");
  GdkEvent* ev = gdk_event_new(GDK_WINDOW_STATE);
  ev->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  // The mask says that the full-screen bit changed and the empty new state says that it is now
  // off; both are needed to describe leaving full screen.
  ev->window_state.changed_mask = GDK_WINDOW_STATE_FULLSCREEN;
  ev->window_state.new_window_state = GdkWindowState(0);
  gtk_widget_event(w, ev);
  gdk_event_free(ev);
  EXPECT_FALSE(fe->fullscreen);
  EXPECT_EQ(settings_get_string(g_store, "window", "fullscreen").value_or(""), "0");
}

// The drive indicator in the picture's bottom right corner: a box with the
// LED's dot and the track number while the drive's motor runs or its LED
// is lit, nothing otherwise.
TEST(PictureArea, TheDriveIndicatorShowsMotorLedAndTrack) {
  Machine* m = frontend_machine();
  const auto rom = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1541.bin");
  // drive1541_set_rom gets a pointer without a length, so the size is checked before the call.
  ASSERT_EQ(rom.size(), 16384u);
  ASSERT_EQ(drive1541_set_rom(m, rom.data()), 0);
  for (u32& p : m->framebuffer) p = 0xFF000000 | 0x352879;
  frontend()->status_text.clear();
  resize_area(2 * FB_WIDTH, 2 * FB_HEIGHT);
  auto count = [](const std::vector<u32>& px, u32 colour) {
    int n = 0;
    for (u32 c : px) n += c == colour;
    return n;
  };
  struct Case {
    u8 pb;  // VIA 2 port B: bit 2 motor, bit 3 LED
    bool shown;
    u32 dot;
  };
  // 0x6F is binary 0110 1111, which makes bits 0 to 3, 5 and 6 outputs; without that the writes to
  // $1C00 would not drive the motor or LED. Bits 0 and 1 are clear in every case below, so the
  // head is not stepped away from its track.
  drive1541_write(m, 0x1C02, 0x6F);  // stepper phase 0 held, motor and LED out
  // Nothing on, motor only, both, LED only. The dot is dark when just the motor runs, and the LED
  // alone is enough to show the box.
  for (const Case c : {Case{0x00, false, 0}, Case{0x04, true, 0x601A16}, Case{0x0C, true, 0xFF4030},
                       Case{0x08, true, 0xFF4030}}) {
    SCOPED_TRACE(int(c.pb));
    drive1541_write(m, 0x1C00, c.pb);
    int w = 0, h = 0;
    const std::vector<u32> px = draw_area(&w, &h);
    const PixelRect pic = frontend_picture_rect(w, h);
    if (!c.shown) {
      EXPECT_EQ(count(px, 0x100E18), 0);
      continue;
    }
    EXPECT_GT(count(px, 0x100E18), 100) << "the box";
    EXPECT_GT(count(px, c.dot), 20) << "the dot in the LED's colour";
    EXPECT_GT(count(px, 0xF0EDFA), 10) << "the track number";
    // Right of the picture's middle, in its lower part.
    int box_x = w, box_y = h;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (px[(size_t)y * w + x] == 0x100E18) {
          box_x = std::min(box_x, x);
          box_y = std::min(box_y, y);
        }
    EXPECT_GT(box_x, pic.x + pic.w / 2);
    EXPECT_GT(box_y, pic.y + pic.h / 2);
  }
  // The track number sits above the low eight bits of the status.
  EXPECT_EQ(frontend_drive_status() >> 8, 18u) << "the head on track 18 after the reset";
  // Undoes the earlier drive1541_set_rom call, as the machine is shared with the other tests.
  drive1541_set_rom(m, nullptr);
}

}  // namespace
