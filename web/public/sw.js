/* global self, caches, clients, fetch, Response, URL */
// Offline shell of the web deployment: the interface's own files come from the network when it
// answers and from the last good copy when it does not. Service data never passes through here.

const VERSION = "tarvel-v3";
const SHELL_CACHE = `${VERSION}-shell`;
const SHELL_FILES = ["/", "/index.html", "/favicon.svg"];
const SERVICE_PREFIXES = ["/api/", "/auth/", "/users/", "/mail/", "/webhooks/"];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(SHELL_CACHE)
      .then((cache) =>
        // One missing file must not keep the others out of the cache.
        Promise.all(SHELL_FILES.map((path) => cache.add(path).catch(() => undefined))),
      )
      .catch(() => undefined)
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names.filter((name) => !name.startsWith(VERSION)).map((name) => caches.delete(name)),
        ),
      )
      .catch(() => undefined)
      .then(() => self.clients.claim()),
  );
});

function passesUntouched(request) {
  if (request.method !== "GET") return true;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return true;
  return url.pathname === "/health" || SERVICE_PREFIXES.some((p) => url.pathname.startsWith(p));
}

async function networkFirst(event) {
  const { request } = event;
  try {
    const response = await fetch(request);
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(
        caches
          .open(SHELL_CACHE)
          .then((cache) => cache.put(request, copy))
          .catch(() => undefined),
      );
    }
    return response;
  } catch {
    const cached = await caches.match(request).catch(() => undefined);
    return (
      cached ??
      new Response("Offline", {
        status: 503,
        statusText: "Offline",
        headers: { "Content-Type": "text/plain; charset=utf-8" },
      })
    );
  }
}

self.addEventListener("fetch", (event) => {
  if (passesUntouched(event.request)) return;
  event.respondWith(networkFirst(event));
});

function pushContent(event) {
  const content = { title: "Tarvel", body: "Nieuwe activiteit", url: "/" };
  if (!event.data) return content;
  try {
    const data = event.data.json();
    if (data && typeof data === "object") {
      if (typeof data.title === "string") content.title = data.title;
      if (typeof data.body === "string") content.body = data.body;
      if (typeof data.url === "string") content.url = data.url;
    }
  } catch {
    // Not JSON: the standard text.
  }
  return content;
}

/** Only addresses inside the interface: a push message cannot send a window elsewhere. */
function ownAddress(url) {
  try {
    const target = new URL(url, self.location.origin);
    return target.origin === self.location.origin
      ? target.href
      : new URL("/", self.location.origin).href;
  } catch {
    return new URL("/", self.location.origin).href;
  }
}

self.addEventListener("push", (event) => {
  const { title, body, url } = pushContent(event);
  event.waitUntil(
    self.registration.showNotification(title, {
      body,
      icon: "/favicon.svg",
      badge: "/favicon.svg",
      data: { url },
    }),
  );
});

self.addEventListener("notificationclick", (event) => {
  event.notification.close();
  const target = ownAddress(event.notification.data?.url ?? "/");
  event.waitUntil(
    clients.matchAll({ type: "window", includeUncontrolled: true }).then((windows) => {
      const open = windows.find((client) => client.url === target && "focus" in client);
      return open ? open.focus() : clients.openWindow(target);
    }),
  );
});
