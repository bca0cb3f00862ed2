// The floor for the start-up and memory figures: a bare WebKitGTK window with an empty page.
// Prints the wall-clock time (ms since the epoch) of the first frame drawn after load.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

// Measures how long an empty page takes to reach the screen: it opens a window, loads a blank
// document and, once loading finishes, runs a script whose result is printed as a time. The work
// is driven by callbacks from gtk_main, which returns after the window is destroyed.
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 832);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     // The first animation callback runs before its frame is painted, so the
                     // second, nested one marks that a frame has gone by. The length -1 means the
                     // script text is null-terminated.
                     webkit_web_view_call_async_javascript_function(
                         v, "return await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(Date.now()))));",
                         -1, nullptr, nullptr, nullptr, nullptr,
                         +[](GObject* s, GAsyncResult* r, gpointer) {
                           JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(s), r, nullptr);
                           if (value) {
                             std::printf("first-frame %.0f\n", jsc_value_to_double(value));
                             // Output to a pipe is block-buffered and the window stays open, so
                             // without the flush a waiting reader would see nothing yet.
                             std::fflush(stdout);
                             g_object_unref(value);
                           }
                         },
                         nullptr);
                   }),
                   nullptr);
  webkit_web_view_load_html(view, "<!doctype html><html><body></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
