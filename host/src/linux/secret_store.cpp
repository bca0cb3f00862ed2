/*
 * Keeps named secrets in the desktop's credential service through libsecret's synchronous calls,
 * which block the calling thread until the service answers. Reading, writing and removing share
 * one schema and find an item by its "name" attribute.
 */
#include "linux/secret_store.hpp"

#include <libsecret/secret.h>

namespace tarvel::host {
namespace {

// Lookups match on the schema name and the attribute, so changing either makes secrets that are
// already stored unreachable.
const SecretSchema* schema() {
  static const SecretSchema s = {"com.tarvel.app.Secret",
                                 SECRET_SCHEMA_NONE,
                                 {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Takes ownership of `error` and frees it; null is accepted.
SecretResult failed(GError* error) {
  std::string text = "the system credential store did not answer: ";
  text += error ? error->message : "unknown error";
  g_clear_error(&error);
  return {std::nullopt, text};
}

}  // namespace

SecretResult SecretServiceStore::get(const std::string& name) {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error) return failed(error);
  SecretResult r;
  // Null without an error means no such item: the result then carries neither a value nor an error
  // text.
  if (value) {
    r.value = std::string(value);
    secret_password_free(value);
  }
  return r;
}

SecretResult SecretServiceStore::set(const std::string& name, const std::string& value) {
  GError* error = nullptr;
  std::string label = "Tarvel: " + name;
  if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                                  "name", name.c_str(), nullptr))
    return failed(error);
  return {};
}

SecretResult SecretServiceStore::remove(const std::string& name) {
  GError* error = nullptr;
  // The return value is also false when nothing matched, so only `error` decides, and removing an
  // absent name succeeds.
  secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error) return failed(error);
  return {};
}

}  // namespace tarvel::host
