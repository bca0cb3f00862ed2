/* global self, caches, clients, fetch, Response, URL */
// Offline shell of the web deployment: the page itself and the build's hashed files come from the
// network when it answers and from the last good copy when it does not. Nothing else is kept:
// service data, downloads and addresses with a query (a one-time sign-in code, for one) never
// reach the cache.

const VERSION = "tarvel-v4";
const SHELL_CACHE = `${VERSION}-shell`;
const SHELL_KEY = "/";
const NOTIFICATION_ICON = "/icon-192.png";
const NEVER_CACHED = [
  "/api/",
  "/auth/",
  "/users/",
  "/mail/",
  "/webhooks/",
  "/downloads/",
  "/health",
];
// Vite's output: /assets/<name>-<content hash>.<ext>; a new build has new names.
const HASHED_ASSET = /^\/assets\/[^/]+-[A-Za-z0-9_-]{8,}\.[a-z0-9]+$/;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(SHELL_CACHE)
      .then((cache) => cache.add(SHELL_KEY))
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

/**
 * Where a request's answer is kept: a hashed file under its path, a page of the interface as the
 * shell; null leaves the request to the network untouched.
 */
function cacheKey(request) {
  if (request.method !== "GET") return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  if (NEVER_CACHED.some((p) => url.pathname.startsWith(p))) return null;
  if (HASHED_ASSET.test(url.pathname)) return url.pathname;
  return request.mode === "navigate" ? SHELL_KEY : null;
}

/** Only the plain shell address refreshes the shell; an address with a query is never stored. */
function storable(request, key) {
  const url = new URL(request.url);
  return (
    url.search === "" &&
    (key !== SHELL_KEY || url.pathname === "/" || url.pathname === "/index.html")
  );
}

async function networkFirst(event, key) {
  const { request } = event;
  try {
    const response = await fetch(request);
    if (response.ok && storable(request, key)) {
      const copy = response.clone();
      event.waitUntil(
        caches
          .open(SHELL_CACHE)
          .then((cache) => cache.put(key, copy))
          .catch(() => undefined),
      );
    }
    return response;
  } catch {
    const cached = await caches.match(key).catch(() => undefined);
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
  const key = cacheKey(event.request);
  if (key === null) return;
  event.respondWith(networkFirst(event, key));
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
      icon: NOTIFICATION_ICON,
      badge: NOTIFICATION_ICON,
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
