#pragma once
// Every WebKitGTK version difference the host cares about lives here.
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "the host needs WebKitGTK 2.40 or newer (script message replies, evaluate_javascript)"
#endif

namespace tarvel::host::compat {

// A message handler whose messages get a reply, reachable only from one script world.
inline bool register_reply_handler(WebKitUserContentManager* manager, const char* name, const char* world) {
  return webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, world);
}

inline void evaluate(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// WebKitGTK 2.50 answers a repeated Notification.requestPermission() with "denied" even after the
// request was allowed; once granted, the page's answer stays "granted", as the standard says.
inline constexpr const char* kNotificationPermissionScript = R"JS((() => {
  const N = window.Notification;
  if (!N || typeof N.requestPermission !== "function") return;
  const ask = N.requestPermission.bind(N);
  N.requestPermission = (callback) => {
    const answer = N.permission === "granted" ? Promise.resolve("granted") : ask();
    if (typeof callback === "function") answer.then(callback);
    return answer;
  };
})();)JS";

// The web process runs in a bubblewrap sandbox. WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS still
// turns it off where the system has no user namespaces.
inline void enable_sandbox(WebKitWebContext* context) { webkit_web_context_set_sandbox_enabled(context, TRUE); }

// Media may start without a user gesture.
inline WebKitWebsitePolicies* autoplay_allowed() {
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

}  // namespace tarvel::host::compat
