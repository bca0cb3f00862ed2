// The object database that keeps the query cache across restarts. It is only ever a head start:
// every failure (no database support, a refused open, a read or write error) reads as "nothing
// stored" or "not written", and the interface loads from the service as it would anyway.

import { queryCache } from "../../engine";

let opening: Promise<IDBDatabase | null> | null = null;

function factory(): IDBFactory | null {
  try {
    return typeof indexedDB === "undefined" ? null : indexedDB;
  } catch {
    // Some browsers throw on access when storage is disabled.
    return null;
  }
}

function openDatabase(): Promise<IDBDatabase | null> {
  opening ??= new Promise<IDBDatabase | null>((resolve) => {
    const databases = factory();
    if (!databases) {
      resolve(null);
      return;
    }
    try {
      const { database, databaseVersion, store } = queryCache;
      const request = databases.open(database, databaseVersion);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(store)) {
          request.result.createObjectStore(store);
        }
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another tab deleting or upgrading the database: let it, and open again next time.
        db.onversionchange = () => {
          db.close();
          opening = null;
        };
        resolve(db);
      };
      request.onerror = () => {
        resolve(null);
      };
    } catch {
      resolve(null);
    }
  }).then((db) => {
    if (!db) opening = null;
    return db;
  });
  return opening;
}

/** Runs one request in its own transaction; null when anything fails. */
async function run<T>(
  mode: IDBTransactionMode,
  request: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T | null> {
  const db = await openDatabase();
  if (!db) return null;
  return new Promise<T | null>((resolve) => {
    try {
      const { store } = queryCache;
      const transaction = db.transaction(store, mode);
      const pending = request(transaction.objectStore(store));
      transaction.oncomplete = () => {
        resolve(pending.result);
      };
      transaction.onerror = () => {
        resolve(null);
      };
      transaction.onabort = () => {
        resolve(null);
      };
    } catch {
      // Closed database, data that cannot be cloned, …
      resolve(null);
    }
  });
}

/** The value under `key`, or undefined when there is none or it cannot be read. */
export async function readRecord(key: string): Promise<unknown> {
  return (await run("readonly", (store) => store.get(key))) ?? undefined;
}

/** Stores `value` under `key`; false when it was not written. */
export async function writeRecord(key: string, value: unknown): Promise<boolean> {
  return (await run("readwrite", (store) => store.put(value, key))) !== null;
}

/** Removes `key`; false when that failed. */
export async function deleteRecord(key: string): Promise<boolean> {
  // A successful delete yields undefined as its result.
  return (await run("readwrite", (store) => store.delete(key))) !== null;
}

/** For tests: forget the open connection (after the test replaced or deleted the database). */
export function closeCacheDatabaseForTest(): void {
  void opening?.then((db) => db?.close());
  opening = null;
}
