import "./welcome.css";

import { type FormEvent, useState } from "react";

import { useT } from "../../i18n";
import { setPassword as savePassword } from "../../service/api";
import { LanguageToggle } from "../../ui/LanguageToggle";
import { useSessionStore } from "../SessionStore";
import { PasswordField } from "../signin/PasswordField";
import { checkWelcomePassword, welcomeName } from "./welcomeFlag";

const CONFETTI_COLOURS = [
  "#14b8a6",
  "#22d3ee",
  "#4ade80",
  "#f87171",
  "#facc15",
  "#a78bfa",
  "#f97316",
];
const CONFETTI = Array.from({ length: 14 }, (_, i) => i);

function prefersReducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
}

function Celebration() {
  const [still] = useState(prefersReducedMotion);
  if (still) return null;
  return (
    <div className="celebration" aria-hidden="true">
      <svg className="celebration__check" viewBox="0 0 52 52" width="56" height="56">
        <circle cx="26" cy="26" r="24" />
        <path d="M15 27 l7 7 l15 -16" />
      </svg>
      {CONFETTI.map((i) => (
        <span
          key={i}
          className="confetti"
          style={{
            background: CONFETTI_COLOURS[i % CONFETTI_COLOURS.length],
            left: `${6 + i * 6.5}%`,
            animationDelay: `${(i % 5) * 90}ms`,
          }}
        />
      ))}
    </div>
  );
}

export function WelcomeScreen({ onDone }: { onDone: () => void }) {
  const t = useT();
  const user = useSessionStore((s) => s.user);
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [visible, setVisible] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const name = welcomeName(user?.displayName, user?.email);
  // Who registered with a password already has one; changing it asks for the current one and
  // belongs in Settings → Account.
  const asksPassword = user?.hasPassword !== true;
  const toggleVisible = () => setVisible((shown) => !shown);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!asksPassword) return onDone();
    const check = checkWelcomePassword(password, confirmation);
    if (check === "tooShort") return setError(t("welcome.errorMin8"));
    if (check === "mismatch") return setError(t("welcome.errorMismatch"));
    setError(null);
    if (check === "ok") {
      setBusy(true);
      try {
        await savePassword(password.trim());
      } catch {
        setBusy(false);
        return setError(t("welcome.errorSave"));
      }
    }
    onDone();
  };

  return (
    <main className="gate-screen">
      <form className="shell-card welcome" onSubmit={(e) => void submit(e)} noValidate>
        <Celebration />
        <div className="welcome__top">
          <LanguageToggle />
        </div>
        <h1>{name === "" ? t("welcome.title") : t("welcome.titleNamed", { name })}</h1>
        {asksPassword && (
          <div className="welcome__fields">
            <PasswordField
              id="welcome-password"
              label={
                <>
                  {t("welcome.passwordLabel")} <small>({t("welcome.passwordHint")})</small>
                </>
              }
              autoComplete="new-password"
              placeholder={t("welcome.passwordPlaceholder")}
              value={password}
              onChange={setPassword}
              visible={visible}
              onToggleVisible={toggleVisible}
              // Keyboard users have no other way to reveal on this form, so the eye takes a Tab stop.
              toggle="tab-stop"
              disabled={busy}
            />
            <PasswordField
              id="welcome-confirm"
              label={t("welcome.confirmLabel")}
              autoComplete="new-password"
              placeholder={t("welcome.confirmPlaceholder")}
              value={confirmation}
              onChange={setConfirmation}
              visible={visible}
              onToggleVisible={toggleVisible}
              toggle="none"
              disabled={busy}
            />
          </div>
        )}
        {error !== null && (
          <p className="shell-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="button button--block" disabled={busy}>
          {busy ? t("welcome.busy") : t("welcome.cta")}
        </button>
        {asksPassword && <p className="shell-fineprint">{t("welcome.fineprint")}</p>}
      </form>
    </main>
  );
}
