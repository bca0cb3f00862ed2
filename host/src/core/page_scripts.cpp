/*
 * Builds the two JavaScript texts that carry calls from the page to the host. The page script
 * numbers each call, keeps its promise under that number and sends the call as JSON text in a DOM
 * event. The bridge script passes the text to the native handler and returns the answer in a
 * second event, which settles the promise. Host events take another path, through __event to the
 * handlers stored by listen.
 */
#include "core/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace tarvel::host {

// The script reads the id only so that a failed postMessage can be answered under the call's own
// number; without it the page's promise would stay pending. The handler name is written out here
// and must match kBridgeHandler.
std::string bridge_world_script() {
  return R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvel;
  if (!handler) return;
  const answer = (text) => document.dispatchEvent(new CustomEvent("tarvel-bridge:reply", { detail: text }));
  document.addEventListener("tarvel-bridge:call", (event) => {
    if (typeof event.detail !== "string") return;
    let id = null;
    try { id = JSON.parse(event.detail).id ?? null; } catch (_) {}
    handler.postMessage(event.detail).then(
      (text) => answer(String(text)),
      (err) => answer(JSON.stringify({ id, ok: false, error: String((err && err.message) || err) })));
  });
})();)JS";
}

std::string page_script(const std::vector<std::string>& allowed_origins, const std::string& service_origin) {
  // dump() quotes and escapes the values, so they can be pasted into the script as JavaScript
  // literals.
  std::string origins = nlohmann::json(allowed_origins).dump();
  std::string service = nlohmann::json(service_origin).dump();
  // The two constants must come before the raw text that uses them. The guard also stops a second
  // run from registering the listeners twice. In invoke, the promise is stored before the event is
  // sent, because dispatchEvent runs listeners at once, and after stringify, so that a failure
  // there leaves no entry behind.
  return "(() => {\n  const origins = " + origins + ";\n  const serviceOrigin = " + service + ";\n" + R"JS(  if (!origins.includes(location.origin) || window.__TARVEL_HOST__) return;
  const pending = new Map();
  const handlers = new Map();
  let nextId = 1;
  document.addEventListener("tarvel-bridge:reply", (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch (_) { return; }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.result === undefined ? null : message.result);
    else call.reject(message.error);
  });
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try { text = JSON.stringify({ id, cmd, args: args ?? {} }); } catch (err) { reject(String(err)); return; }
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("tarvel-bridge:call", { detail: text }));
  });
  const listen = async (event, handler) => {
    const id = await invoke("plugin:event|listen", { event });
    handlers.set(id, { event, handler });
    return async () => {
      if (!handlers.delete(id)) return;
      await invoke("plugin:event|unlisten", { event, eventId: id });
    };
  };
  const deliver = (message) => {
    for (const [id, entry] of handlers) {
      if (entry.event !== message.event) continue;
      try { entry.handler({ event: message.event, id, payload: message.payload }); }
      catch (err) { console.error("[tarvel] event handler failed", err); }
    }
  };
  Object.defineProperty(window, "__TARVEL_HOST__", {
    value: Object.freeze({ invoke, listen, __event: deliver, serviceOrigin }),
    writable: false, configurable: false, enumerable: false,
  });

  // Links that ask for a new tab (or Ctrl/Shift clicks) open in the system's handler. Registered
  // on the window so that every other handler has had its chance to cancel the click.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((el) => el instanceof Element && (el.localName === "a" || el.localName === "area") && el.hasAttribute("href"));
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try { url = new URL(link.href, location.href); } catch (_) { return; }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch((err) => console.error("[tarvel] open_url failed", err));
  });
})();)JS";
}

}  // namespace tarvel::host
