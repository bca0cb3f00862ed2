import "./roadmap.css";

import { useEffect, useMemo, useRef, useState } from "react";

import { useT } from "../i18n";
import { toasts } from "../toast/ToastStore";
import { matchesSearch, ROADMAP, statusCounts, wishListText } from "./catalogue";
import { closeRoadmap, useRoadmapStore } from "./roadmapStore";

const STATUS_TEXT = { done: "Gedaan", "in-progress": "In ontwikkeling", todo: "Gepland" } as const;

async function copyOrSelect(text: string, area: HTMLTextAreaElement | null): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
    toasts.push({ message: "Wenslijst gekopieerd!", durationMs: 2500 });
  } catch {
    area?.focus();
    area?.select();
    toasts.push({
      message: "Tekst geselecteerd — druk ⌘C / Ctrl+C om te kopiëren",
      durationMs: 4000,
    });
  }
}

export function RoadmapWindow() {
  const t = useT();
  const open = useRoadmapStore((s) => s.open);
  const close = closeRoadmap;
  const [query, setQuery] = useState("");
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [wishList, setWishList] = useState<string | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const counts = useMemo(() => statusCounts(ROADMAP), []);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, close]);

  if (!open) return null;

  const toggle = (id: string) => {
    const next = new Set(ticked);
    if (!next.delete(id)) next.add(id);
    setTicked(next);
  };
  const compose = () => {
    if (ticked.size === 0) {
      toasts.push({ message: "Selecteer eerst een paar features", durationMs: 2200 });
      return;
    }
    setWishList(wishListText(ROADMAP, ticked));
  };

  return (
    <div className="overlay-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <section className="roadmap" role="dialog" aria-modal="true" aria-labelledby="roadmap-title">
        <header className="roadmap__header">
          <h2 id="roadmap-title">Roadmap</h2>
          <p className="roadmap__counts">
            {counts.done} gedaan
            {counts.inProgress > 0 && ` · ${counts.inProgress} in ontwikkeling`}
          </p>
          <input
            type="search"
            className="shell-field"
            placeholder="Zoek een feature"
            aria-label="Zoek een feature"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
        </header>
        <div className="roadmap__list">
          {ROADMAP.map((category) => {
            const shown = category.features.filter((f) => matchesSearch(f, category.name, query));
            if (shown.length === 0) return null;
            return (
              <fieldset key={category.name} className="roadmap__category">
                <legend>{category.name}</legend>
                {shown.map((f) => (
                  <label key={f.id} className="roadmap__feature">
                    <input
                      type="checkbox"
                      checked={ticked.has(f.id)}
                      onChange={() => toggle(f.id)}
                    />
                    <span>
                      <strong>{f.title}</strong>{" "}
                      <span className="roadmap__status" data-status={f.status}>
                        {STATUS_TEXT[f.status]}
                      </span>
                      <br />
                      <span className="roadmap__desc">{f.description}</span>
                    </span>
                  </label>
                ))}
              </fieldset>
            );
          })}
        </div>
        {wishList !== null && (
          <textarea
            ref={area}
            className="roadmap__wishlist"
            readOnly
            value={wishList}
            aria-label="Wenslijst"
          />
        )}
        <footer className="roadmap__footer">
          <button type="button" className="button button--quiet" onClick={close}>
            {t("common.close")}
          </button>
          <button type="button" className="button button--quiet" onClick={compose}>
            Wenslijst maken
          </button>
          {wishList !== null && (
            <button
              type="button"
              className="button"
              onClick={() => void copyOrSelect(wishList, area.current)}
            >
              Kopiëren
            </button>
          )}
        </footer>
      </section>
    </div>
  );
}
