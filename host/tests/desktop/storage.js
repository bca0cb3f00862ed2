// Second start of the window (TARVEL_HOST_TEST_SCRIPT): what the first start stored, as seen now.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const started = Date.now();
while (document.documentElement.dataset.engine !== "ready" && Date.now() - started < 30000) await sleep(100);
const root = document.documentElement;
const database = await new Promise((resolve) => {
  const open = indexedDB.open("tarvel-desktop-test", 1);
  open.onerror = () => resolve(String(open.error));
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains("kv")) return resolve("no store");
    const read = db.transaction("kv").objectStore("kv").get("probe");
    read.onsuccess = () => resolve(read.result ?? null);
    read.onerror = () => resolve(String(read.error));
  };
});
return {
  kept: localStorage.getItem("tarvel-desktop-test"),
  theme: root.dataset.theme ?? null,
  density: root.dataset.density ?? null,
  accent: getComputedStyle(root).getPropertyValue("--accent").trim(),
  lang: root.lang,
  database,
};
