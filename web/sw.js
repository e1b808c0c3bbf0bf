// The page's service worker: it keeps the site's files, so that the page
// opens and works again without its server (offline). Requests of the
// page's own origin go to the network first, and a good answer replaces the
// kept one (a new build shows at once); when the network fails, the kept
// answer serves.
const CACHE = 'qel-playground';
const SITE = ['./', 'index.html', 'style.css', 'app.js', 'qelweb.js', 'qelweb.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() => caches.match(request).then((kept) => kept || Response.error())),
  );
});
