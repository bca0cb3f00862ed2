// The administration console, opened under /admin or on an admin. host. Its entry decides between
// the console's sign-in and the console; what the console shows is what the service returns for
// the signed-in user. Texts are Dutch only.

import "./admin.css";

import { useEffect, useState } from "react";

import { useSessionStore } from "../session/SessionStore";
import { Logo } from "../ui/Logo";
import { listUsers } from "./adminApi";
import { AdminSignIn } from "./AdminSignIn";
import { AdminUsers } from "./AdminUsers";

type Page = "dashboard" | "users";

const PAGES: readonly { page: Page; label: string }[] = [
  { page: "dashboard", label: "Dashboard" },
  { page: "users", label: "Gebruikers" },
];

function Dashboard() {
  const [figure, setFigure] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    listUsers({ take: 1 }).then(
      (list) => current && setFigure(list.stats.total),
      (failure: unknown) =>
        current &&
        setError(
          failure instanceof Error && failure.message !== ""
            ? failure.message
            : "Statistieken laden mislukt",
        ),
    );
    return () => {
      current = false;
    };
  }, []);
  return (
    <section className="admin-page" aria-labelledby="admin-dashboard-title">
      <h1 id="admin-dashboard-title">Dashboard</h1>
      {error !== null ? (
        <p className="shell-error" role="alert">
          {error}
        </p>
      ) : (
        <div className="admin-figure">
          <span className="admin-figure__label">Gebruikers</span>
          <strong>{figure ?? "–"}</strong>
        </div>
      )}
      <p className="admin-empty">Meer grafieken komen eraan</p>
    </section>
  );
}

function Console({ email }: { email: string }) {
  const [page, setPage] = useState<Page>("dashboard");
  return (
    <div className="shell admin">
      <nav className="sidebar" aria-label="Beheer">
        <div className="admin__brand">
          <Logo />
          <span className="admin__tag">Admin</span>
        </div>
        <ul className="nav-list">
          {PAGES.map((item) => (
            <li key={item.page}>
              <button
                type="button"
                className="nav-list__item"
                aria-current={page === item.page ? "page" : undefined}
                onClick={() => setPage(item.page)}
              >
                {item.label}
              </button>
            </li>
          ))}
        </ul>
        <div className="sidebar__footer admin__user">
          <span className="admin__initial" aria-hidden="true">
            {email.charAt(0).toUpperCase()}
          </span>
          <span className="admin__email">{email}</span>
          <button
            type="button"
            className="button button--quiet"
            onClick={() => void useSessionStore.getState().logout()}
          >
            Uitloggen
          </button>
        </div>
      </nav>
      <main className="shell__main admin__main">
        {page === "dashboard" ? <Dashboard /> : <AdminUsers />}
      </main>
    </div>
  );
}

export function AdminConsole() {
  const status = useSessionStore((s) => s.status);
  const email = useSessionStore((s) => s.user?.email);

  useEffect(() => {
    if (useSessionStore.getState().status === "unknown") void useSessionStore.getState().init();
  }, []);

  if (status === "unknown") {
    return (
      <main className="gate-screen" role="status">
        Laden…
      </main>
    );
  }
  if (email === undefined) return <AdminSignIn />;
  return <Console email={email} />;
}
