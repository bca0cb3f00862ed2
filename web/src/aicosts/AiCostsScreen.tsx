// The AI cost screen at /aikosten: what the assistant's model requests cost, from the service's
// usage log. Only operators get data. Texts are Dutch only, as in the administration console.

import "./aicosts.css";

import { useEffect, useState } from "react";

import { type AiCostView, loadAiCosts, type Loaded, type Period, PERIODS } from "./load";

type Bar = AiCostView["perFeature"][number];

/** A horizontal bar drawn in SVG; `percent` of the width. */
function BarSvg({ percent }: { percent: number }) {
  return (
    <svg className="aicosts-bar" viewBox="0 0 100 10" preserveAspectRatio="none" aria-hidden="true">
      <rect x="0" y="0" width={Math.min(100, percent)} height="10" rx="1.5" />
    </svg>
  );
}

function Grouping({ title, rows }: { title: string; rows: Bar[] }) {
  return (
    <section className="aicosts-card" aria-label={title}>
      <h2>{title}</h2>
      {rows.length === 0 ? (
        <p className="aicosts-empty">Geen data in deze periode.</p>
      ) : (
        <table className="aicosts-table">
          <thead>
            <tr>
              <th scope="col">{title.replace("Per ", "")}</th>
              <th scope="col">Requests</th>
              <th scope="col">Tokens</th>
              <th scope="col">Kosten</th>
              <th scope="col" aria-label="Aandeel" />
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.label}>
                <td>{row.label}</td>
                <td>{row.requests}</td>
                <td>{row.tokens}</td>
                <td>{row.cost}</td>
                <td className="aicosts-table__bar">
                  <BarSvg percent={row.percent} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

function Days({ days }: { days: AiCostView["days"] }) {
  return (
    <section className="aicosts-card" aria-label="Kosten per dag">
      <h2>Kosten per dag</h2>
      {days.length === 0 ? (
        <p className="aicosts-empty">Geen data in deze periode.</p>
      ) : (
        <ul className="aicosts-days">
          {days.map((day) => (
            <li key={day.date}>
              <span>{day.date}</span>
              <BarSvg percent={day.percent} />
              <span>{day.cost}</span>
              <span className="aicosts-muted">{day.requests}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function Recent({ rows }: { rows: AiCostView["recent"] }) {
  return (
    <section className="aicosts-card" aria-label="Recente requests">
      <h2>Recente requests (laatste {rows.length})</h2>
      <table className="aicosts-table">
        <thead>
          <tr>
            {["Tijd", "User", "Kind", "Model", "In", "Out", "Kosten", "Duur", "Status"].map((h) => (
              <th key={h} scope="col">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td>—</td>
              <td colSpan={8}>Geen requests gelogd.</td>
            </tr>
          ) : (
            rows.map((row) => (
              <tr key={row.id}>
                <td>{row.time}</td>
                <td>{row.user}</td>
                <td>{row.kind}</td>
                <td>{row.model}</td>
                <td>{row.promptTokens}</td>
                <td>{row.completionTokens}</td>
                <td>{row.cost}</td>
                <td>{row.duration}</td>
                <td
                  className={row.ok ? undefined : "aicosts-bad"}
                  title={row.ok ? undefined : row.errorMessage}
                >
                  {row.status}
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </section>
  );
}

function Tiles({ view, days }: { view: AiCostView; days: Period }) {
  const tiles = [
    [`Totaal (${days}d)`, view.tiles.total],
    ["Requests", view.tiles.requests],
    ["Tokens", view.tiles.tokens],
    ["Gemiddeld / request", view.tiles.average],
  ] as const;
  return (
    <div className="aicosts-tiles">
      {tiles.map(([label, value]) => (
        <div key={label} className="aicosts-tile" role="group" aria-label={label}>
          <span className="aicosts-muted">{label}</span>
          <strong>{value}</strong>
        </div>
      ))}
    </div>
  );
}

export function AiCostsScreen() {
  const [days, setDays] = useState<Period>(30);
  const [round, setRound] = useState(0);
  // The answer for one period and round; anything older counts as still loading.
  const key = `${round}:${days}`;
  const [loaded, setLoaded] = useState<{ key: string; result: Loaded } | null>(null);
  const state = loaded?.key === key ? loaded.result : ({ kind: "loading" } as const);

  useEffect(() => {
    const abort = new AbortController();
    void loadAiCosts(days, abort.signal).then((result) => {
      if (!abort.signal.aborted) setLoaded({ key, result });
    });
    return () => abort.abort();
  }, [days, key]);

  return (
    <section className="aicosts" aria-labelledby="aicosts-title">
      <header className="aicosts-head">
        <div>
          <h1 id="aicosts-title">AI-kosten</h1>
          <p className="aicosts-muted">
            Logregels uit <code>AIUsageLog</code>. Prijzen op basis van OpenAI&apos;s public
            rate-card.
          </p>
        </div>
        <div className="aicosts-periods" role="group" aria-label="Periode">
          {PERIODS.map((d) => (
            <button
              key={d}
              type="button"
              className="button button--quiet"
              aria-pressed={d === days}
              onClick={() => setDays(d)}
            >
              {d}d
            </button>
          ))}
          <button
            type="button"
            className="button button--quiet"
            onClick={() => setRound((n) => n + 1)}
          >
            Refresh
          </button>
        </div>
      </header>
      {state.kind === "loading" && <p role="status">AI-kosten laden...</p>}
      {state.kind === "failed" && (
        <div className="aicosts-card" role="alert">
          <h2>{state.title}</h2>
          {state.subtitle !== undefined && <p className="aicosts-muted">{state.subtitle}</p>}
        </div>
      )}
      {state.kind === "ready" && (
        <>
          <Tiles view={state.view} days={days} />
          <Days days={state.view.days} />
          <div className="aicosts-groupings">
            <Grouping title="Per feature" rows={state.view.perFeature} />
            <Grouping title="Per model" rows={state.view.perModel} />
            <Grouping title="Per user" rows={state.view.perUser} />
          </div>
          <Recent rows={state.view.recent} />
        </>
      )}
    </section>
  );
}
