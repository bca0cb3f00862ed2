// The administration console, opened under /admin or on an admin. host. Its entry decides between
// the console's sign-in and the console; the user list and its actions are still to come, so the
// console shows its frame with a notice. Texts are Dutch only.

import "./admin.css";

import { useEffect } from "react";

import { useSessionStore } from "../session/SessionStore";
import { Logo } from "../ui/Logo";
import { AdminSignIn } from "./AdminSignIn";

function Console({ email }: { email: string }) {
  return (
    <div className="shell admin">
      <nav className="sidebar" aria-label="Beheer">
        <div className="admin__brand">
          <Logo />
          <span className="admin__tag">Admin</span>
        </div>
        <ul className="nav-list">
          <li>
            <button type="button" className="nav-list__item" aria-current="page">
              Dashboard
            </button>
          </li>
          <li>
            <button type="button" className="nav-list__item" disabled>
              Gebruikers
            </button>
          </li>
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
      <main className="shell__main">
        <section className="placeholder" aria-labelledby="admin-title">
          <div className="placeholder__inner">
            <h1 id="admin-title">Dashboard</h1>
            <p>De beheerconsole wordt nog gebouwd. Gebruikersbeheer komt eraan.</p>
          </div>
        </section>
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
