// The bytes of draft attachments, in the object database (local storage is too small for them).
// Each operation opens and closes the database; failures reach the caller.

import { call, draftsStore, type SerializedAttachment } from "../../engine";
import { storedEntry } from "../../storage/storedState";
import type { Attachment } from "../types";

const entry = storedEntry("composeAttachments");

function open(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(entry.key, entry.version);
    } catch (error) {
      reject(error instanceof Error ? error : new Error("IndexedDB open mislukt"));
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(draftsStore.attachmentsStore)) {
        request.result.createObjectStore(draftsStore.attachmentsStore);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB open mislukt"));
  });
}

async function run<T>(
  mode: IDBTransactionMode,
  failure: string,
  work: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  const db = await open();
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(draftsStore.attachmentsStore, mode);
      const request = work(transaction.objectStore(draftsStore.attachmentsStore));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error ?? new Error(failure));
      transaction.onabort = () => reject(transaction.error ?? new Error(failure));
    });
  } finally {
    db.close();
  }
}

/** Keeps a draft's attachments; an empty list removes its entry instead. */
export async function saveDraftAttachments(
  draftId: string,
  list: SerializedAttachment[],
): Promise<void> {
  if (list.length === 0) {
    await deleteDraftAttachments(draftId);
    return;
  }
  await run("readwrite", "IndexedDB write mislukt", (store) => store.put(list, draftId));
}

/** A draft's attachments as the composer holds them; none when nothing is stored. */
export async function loadDraftAttachments(draftId: string): Promise<Attachment[]> {
  const stored = await run<unknown>("readonly", "IndexedDB read mislukt", (store) =>
    store.get(draftId),
  );
  return call("drafts.attachments", { draftId, stored });
}

export async function deleteDraftAttachments(draftId: string): Promise<void> {
  await run("readwrite", "IndexedDB delete mislukt", (store) => store.delete(draftId));
}

/** A draft's attachments as stored, to be put back with saveDraftAttachments (undo). */
export async function storedDraftAttachments(draftId: string): Promise<SerializedAttachment[]> {
  const stored = await run<unknown>("readonly", "IndexedDB read mislukt", (store) =>
    store.get(draftId),
  );
  return Array.isArray(stored) ? (stored as SerializedAttachment[]) : [];
}
