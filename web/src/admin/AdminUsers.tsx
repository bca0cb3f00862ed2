// The console's user list: search, operator rights with a confirmation, and deleting an account
// after its address is typed. What it shows is what the service returns for this user.

import { useCallback, useEffect, useState } from "react";

import { useConfirm } from "../ui/ConfirmDialog";
import { type AdminUserList, type AdminUserRow, deleteUser, listUsers, setAdmin } from "./adminApi";
import { MessageDialog, TypedConfirmDialog } from "./AdminDialogs";
import { AdminError } from "./adminRequest";

const SEARCH_DELAY_MS = 250;
const PAGE_SIZE = 200;

type ListState =
  | { kind: "loading" }
  | { kind: "failed"; title: string; text: string }
  | { kind: "ready"; list: AdminUserList };

function failedState(error: unknown): ListState {
  if (error instanceof AdminError && error.status === 401) {
    return {
      kind: "failed",
      title: "Log eerst in",
      text: "Je sessie is verlopen — log opnieuw in met je admin-account.",
    };
  }
  if (error instanceof AdminError && (error.status === 403 || error.status === 404)) {
    return {
      kind: "failed",
      title: "Geen toegang",
      text: "Je account staat niet op de admin-whitelist.",
    };
  }
  const message = error instanceof Error && error.message !== "" ? error.message : "Laden mislukt";
  return { kind: "failed", title: "Kon gebruikers niet laden", text: message };
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== "" ? error.message : fallback;
}

const createdFormat = new Intl.DateTimeFormat("nl-NL", {
  day: "numeric",
  month: "short",
  year: "numeric",
});

function created(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : createdFormat.format(date);
}

/** The search text, applied once typing has paused. */
function useSettledSearch(): [string, string, (text: string) => void] {
  const [typed, setTyped] = useState("");
  const [settled, setSettled] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setSettled(typed.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  return [typed, settled, setTyped];
}

export function AdminUsers() {
  const [typed, query, setTyped] = useSettledSearch();
  const [round, setRound] = useState(0);
  // The answer for one search and round; anything older counts as still loading.
  const key = `${round}:${query}`;
  const [loaded, setLoaded] = useState<{ key: string; state: ListState } | null>(null);
  const state: ListState = loaded?.key === key ? loaded.state : { kind: "loading" };
  const setState = (update: (s: ListState) => ListState) =>
    setLoaded((l) => (l === null ? l : { key: l.key, state: update(l.state) }));
  const [failure, setFailure] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<AdminUserRow | null>(null);
  const { confirm, dialog } = useConfirm();

  useEffect(() => {
    let current = true;
    listUsers({ q: query, take: PAGE_SIZE }).then(
      (list) => current && setLoaded({ key, state: { kind: "ready", list } }),
      (error: unknown) => current && setLoaded({ key, state: failedState(error) }),
    );
    return () => {
      current = false;
    };
  }, [query, key]);
  const reload = useCallback(() => setRound((n) => n + 1), []);

  const toggleAdmin = async (row: AdminUserRow) => {
    const granting = !row.isAdmin;
    const ok = await confirm({
      message: granting
        ? `"${row.email}" toegang geven tot de beheerconsole op ${window.location.host}?`
        : `Admin-toegang van "${row.email}" intrekken?`,
      confirmLabel: granting ? "Toegang geven" : "Intrekken",
      cancelLabel: "Annuleren",
      destructive: !granting,
    });
    if (!ok) return;
    try {
      const updated = await setAdmin(row.id, granting);
      setState((s) =>
        s.kind === "ready"
          ? {
              ...s,
              list: { ...s.list, rows: s.list.rows.map((r) => (r.id === row.id ? updated : r)) },
            }
          : s,
      );
    } catch (error) {
      setFailure(messageOf(error, "Admin-toegang wijzigen mislukt"));
    }
  };

  const remove = async (row: AdminUserRow) => {
    setDeleting(null);
    try {
      await deleteUser(row.id);
      reload();
    } catch (error) {
      setFailure(messageOf(error, "Verwijderen mislukt"));
    }
  };

  return (
    <section className="admin-page" aria-labelledby="admin-users-title">
      <header className="admin-page__head">
        <h1 id="admin-users-title">Gebruikers</h1>
        <div className="admin-figure">
          <span className="admin-figure__label">Gebruikers</span>
          <strong>{state.kind === "ready" ? state.list.stats.total : "–"}</strong>
        </div>
      </header>
      <div className="admin-toolbar">
        <input
          className="field__input"
          type="search"
          aria-label="Zoek op e-mail of naam…"
          placeholder="Zoek op e-mail of naam…"
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
        />
        <button type="button" className="button button--quiet" onClick={reload}>
          Refresh
        </button>
      </div>
      {state.kind === "loading" && <p role="status">Gebruikers laden…</p>}
      {state.kind === "failed" && (
        <div className="admin-notice" role="alert">
          <h2>{state.title}</h2>
          <p>{state.text}</p>
        </div>
      )}
      {state.kind === "ready" && (
        <UserTable
          list={state.list}
          onToggle={(row) => void toggleAdmin(row)}
          onDelete={setDeleting}
        />
      )}
      {dialog}
      {deleting && (
        <TypedConfirmDialog
          message={`Account "${deleting.email}" definitief verwijderen? Dit verwijdert ook alle gekoppelde mailboxen en data.`}
          expected={deleting.email}
          confirmLabel="Verwijderen"
          onConfirm={() => void remove(deleting)}
          onCancel={() => setDeleting(null)}
        />
      )}
      {failure !== null && <MessageDialog message={failure} onClose={() => setFailure(null)} />}
    </section>
  );
}

interface UserTableProps {
  list: AdminUserList;
  onToggle: (row: AdminUserRow) => void;
  onDelete: (row: AdminUserRow) => void;
}

function UserTable({ list, onToggle, onDelete }: UserTableProps) {
  if (list.rows.length === 0) return <p className="admin-empty">Geen gebruikers gevonden.</p>;
  return (
    <>
      <table className="admin-table">
        <thead>
          <tr>
            <th scope="col">Gebruiker</th>
            <th scope="col">Admin</th>
            <th scope="col">Mailboxen</th>
            <th scope="col">Aangemaakt</th>
            <th scope="col">Acties</th>
          </tr>
        </thead>
        <tbody>
          {list.rows.map((row) => (
            <tr key={row.id} data-user-id={row.id}>
              <td>
                <strong>{row.email}</strong>
                <div className="admin-table__sub">{row.displayName ?? "—"}</div>
              </td>
              <td>
                <button
                  type="button"
                  className="admin-toggle"
                  aria-pressed={row.isAdmin}
                  title={row.isAdmin ? "Admin-toegang intrekken" : "Admin-toegang geven"}
                  onClick={() => onToggle(row)}
                >
                  {row.isAdmin ? "✓ admin" : "maak admin"}
                </button>
              </td>
              <td>{row.accountCount}</td>
              <td>{created(row.createdAt)}</td>
              <td>
                <button
                  type="button"
                  className="button button--quiet"
                  onClick={() => onDelete(row)}
                >
                  Verwijder
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="admin-count">
        {list.rows.length} van {list.total} getoond — verfijn met de zoekbalk.
      </p>
    </>
  );
}
