// Stands in for the application shell: who is signed in and a way out.

import { useT } from "../../i18n";
import { useSessionStore } from "../../service/session/SessionStore";

export function SignedInPlaceholder() {
  const t = useT();
  const email = useSessionStore((s) => s.user?.email);
  const demo = useSessionStore((s) => s.demo && s.status === "guest");
  const logout = useSessionStore((s) => s.logout);
  return (
    <main className="signed-in">
      <section className="boot-card">
        <h1>Tarvel</h1>
        {demo ? (
          <p>{t("auth.demoNote")}</p>
        ) : (
          <p>
            {t("auth.signedInAs")} <strong>{email}</strong>
          </p>
        )}
        <button type="button" className="button" onClick={() => void logout()}>
          {t("auth.logout")}
        </button>
      </section>
    </main>
  );
}
