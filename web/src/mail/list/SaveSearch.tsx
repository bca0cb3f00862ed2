// "Bewaar zoekopdracht": asks for a name (the start of the query by default) and keeps the
// search, label filter included, among the saved searches in the sidebar.

import { useState } from "react";

import { useT } from "../../i18n";
import { toasts } from "../../toast/ToastStore";
import { inboxStore } from "../inbox/inboxStore";
import { currentSearchQuery } from "../search/searchStore";

const NAME_DEFAULT_LENGTH = 30;
const SAVED_NOTICE_MS = 3000;

/** The first `length` characters, never half a surrogate pair. */
function start(text: string, length: number): string {
  return Array.from(text).reduce(
    (out, char) => (out.length + char.length <= length ? out + char : out),
    "",
  );
}

export function SaveSearch({ label }: { label: string | null }) {
  const t = useT();
  const [name, setName] = useState<string | null>(null);

  if (name === null) {
    return (
      <button
        type="button"
        className="list-chip"
        title={t("list.toolbar.saveSearchTitle")}
        onClick={() => setName(start(currentSearchQuery(label), NAME_DEFAULT_LENGTH))}
      >
        {t("list.toolbar.saveSearch")}
      </button>
    );
  }
  const save = () => {
    const chosen = name.trim();
    if (chosen === "") return;
    inboxStore().getState().saveSearch(chosen, currentSearchQuery(label));
    toasts.push({
      message: t("list.toolbar.saveSearchDone", { name: chosen }),
      durationMs: SAVED_NOTICE_MS,
    });
    setName(null);
  };
  return (
    <form
      className="list-toolbar__save"
      onSubmit={(event) => {
        event.preventDefault();
        save();
      }}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        // Escape here closes the question, not the search.
        event.preventDefault();
        event.stopPropagation();
        setName(null);
      }}
    >
      <label className="list-toolbar__save-label">
        {t("list.toolbar.saveSearchName")}
        <input
          className="list-toolbar__save-input"
          autoFocus
          value={name}
          onChange={(event) => setName(event.target.value)}
          onFocus={(event) => event.target.select()}
        />
      </label>
      <button type="submit" className="list-chip" disabled={name.trim() === ""}>
        {t("common.save")}
      </button>
      <button type="button" className="list-chip" onClick={() => setName(null)}>
        {t("common.cancel")}
      </button>
    </form>
  );
}
