/*
 * Turns one embedded PNG into a set of icon files for the user's theme and into the default icon
 * list for windows. The picture is decoded once, scaled to each size in kSizes, saved to memory as
 * PNG and compared with the file on disk before anything is written. A failure at one size does
 * not stop the others, and nothing is reported to the caller.
 */
#include "gtk/app_icons.hpp"

#include <cstring>
#include <iostream>
#include <string>

#include "core/app_info.hpp"

namespace tarvel::host {
namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

GdkPixbuf* decode(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf it returns, so a reference is taken before the loader is released;
  // the caller must drop it.
  if (pixbuf) g_object_ref(pixbuf);
  if (error) {
    std::cerr << "[tarvel] the program's icon could not be read: " << error->message << "\n";
    g_clear_error(&error);
  }
  g_object_unref(loader);
  return pixbuf;
}

// Rewrites the file only when its bytes differ, so an unchanged icon keeps the theme's caches valid.
void write_if_changed(const std::string& path, const gchar* data, gsize size) {
  gchar* old = nullptr;
  gsize old_size = 0;
  bool same = g_file_get_contents(path.c_str(), &old, &old_size, nullptr) && old_size == size &&
              memcmp(old, data, size) == 0;
  g_free(old);
  if (same) return;
  GError* error = nullptr;
  if (!g_file_set_contents(path.c_str(), data, static_cast<gssize>(size), &error)) {
    std::cerr << "[tarvel] could not install the icon " << path << ": " << error->message << "\n";
    g_clear_error(&error);
  }
}

}  // namespace

void install_app_icons(const AssetTable& assets) {
  std::optional<Asset> png;
  // The order is the preference: the first name that loads is used for every size.
  for (const char* name : {"/icon-512.png", "/tarvel-app-icon.png", "/icon-192.png"})
    if ((png = assets.load(name))) break;
  if (!png) return;
  GdkPixbuf* source = decode(png->body);
  if (!source) return;
  GList* window_icons = nullptr;
  for (int size : kSizes) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_HYPER);
    if (!scaled) continue;
    std::string folder = std::string(g_get_user_data_dir()) + "/icons/hicolor/" + std::to_string(size) + "x" +
                         std::to_string(size) + "/apps";
    gchar* bytes = nullptr;
    gsize length = 0;
    // A folder or encoding failure skips only the file; the scaled picture still joins the window
    // list.
    if (g_mkdir_with_parents(folder.c_str(), 0755) == 0 &&
        gdk_pixbuf_save_to_buffer(scaled, &bytes, &length, "png", nullptr, nullptr)) {
      write_if_changed(folder + "/" + kIdentifier + ".png", bytes, length);
      g_free(bytes);
    }
    // The list takes over the reference to scaled, which g_list_free_full gives back below.
    window_icons = g_list_append(window_icons, scaled);
  }
  // The pixels themselves, so the window has its icon even before the theme has noticed the files.
  gtk_window_set_default_icon_list(window_icons);
  g_list_free_full(window_icons, g_object_unref);
  g_object_unref(source);
}

}  // namespace tarvel::host
