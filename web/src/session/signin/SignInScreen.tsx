// The sign-in and registration screen shown while no one is signed in. Failures stay on the form
// and the fields keep what was typed.

import "./signin.css";

import { type FormEvent, useId, useState } from "react";

import { isDesktopHost, openExternal } from "../../host";
import { useT } from "../../i18n";
import { ServiceError } from "../../service/request";
import { LanguageToggle } from "../../ui/LanguageToggle";
import { TextField } from "../../ui/TextField";
import { privacyUrl, termsUrl } from "../addresses";
import { openDesktopLogin } from "../deepLink";
import { useSessionStore } from "../SessionStore";
import { PASSWORD_MIN_LENGTH } from "../setPassword";
import { DriftingIcons } from "./DriftingIcons";
import { PasswordField } from "./PasswordField";

type Mode = "login" | "register";

function initialMode(): Mode {
  if (isDesktopHost()) return "login";
  const { pathname, search } = window.location;
  const signup = new URLSearchParams(search).get("signup") === "1";
  return pathname.startsWith("/signup") || pathname.startsWith("/register") || signup
    ? "register"
    : "login";
}

function openOutside(url: string) {
  return (event: { preventDefault: () => void }) => {
    event.preventDefault();
    openExternal(url).catch((error: unknown) => {
      console.warn("[tarvel] link openen faalde", error);
    });
  };
}

export function SignInScreen() {
  const t = useT();
  const ids = useId();
  const login = useSessionStore((s) => s.login);
  const register = useSessionStore((s) => s.register);
  const enterDemo = useSessionStore((s) => s.enterDemo);
  const unreachable = useSessionStore((s) => s.serviceUnreachable);

  const [mode, setMode] = useState<Mode>(initialMode);
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [consent, setConsent] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const registering = mode === "register";
  const toggleShowPassword = () => setShowPassword((shown) => !shown);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setError(null);
    if (registering) {
      if (password.length < PASSWORD_MIN_LENGTH) return setError(t("auth.passwordTooShort"));
      if (password !== confirm) return setError(t("auth.passwordMismatch"));
      if (!consent) return setError(t("auth.termsRequired"));
    }
    setBusy(true);
    try {
      if (registering) await register(email.trim(), password, name.trim() || undefined);
      else await login(email.trim(), password);
    } catch (failure) {
      setError(failure instanceof ServiceError ? failure.message : t("common.error"));
    } finally {
      setBusy(false);
    }
  }

  function switchMode() {
    setMode(registering ? "login" : "register");
    setError(null);
  }

  return (
    <main className="signin">
      <DriftingIcons />
      <section className="signin__card" aria-labelledby={`${ids}-title`}>
        <img className="signin__logo" src="/tarvel-app-icon.png" alt="" width={56} height={56} />
        <h1 id={`${ids}-title`}>Tarvel</h1>
        <p className="signin__lead">
          {registering ? t("auth.createAccount") : t("auth.welcomeBack")}
        </p>

        {unreachable ? (
          <p className="signin__notice" role="status">
            {t("auth.serviceUnreachable")}
          </p>
        ) : null}

        <form className="signin__form" onSubmit={(event) => void submit(event)}>
          {registering ? (
            <TextField
              label={t("common.name")}
              type="text"
              autoComplete="name"
              placeholder={t("auth.namePlaceholder")}
              value={name}
              onChange={setName}
            />
          ) : null}

          <TextField
            label={t("common.email")}
            type="email"
            required
            autoComplete="email"
            placeholder={t("auth.emailPlaceholder")}
            value={email}
            onChange={setEmail}
          />

          <PasswordField
            label={t("common.password")}
            required
            autoComplete={registering ? "new-password" : "current-password"}
            placeholder={
              registering
                ? t("auth.passwordPlaceholderRegister")
                : t("auth.passwordPlaceholderLogin")
            }
            value={password}
            onChange={setPassword}
            visible={showPassword}
            onToggleVisible={toggleShowPassword}
            toggle="skip-tab"
          />

          {registering ? (
            <>
              <PasswordField
                label={t("auth.passwordConfirm")}
                required
                autoComplete="new-password"
                placeholder={t("auth.passwordConfirmPlaceholder")}
                value={confirm}
                onChange={setConfirm}
                visible={showPassword}
                onToggleVisible={toggleShowPassword}
                toggle="none"
              />
              <label className="signin__consent">
                <input
                  type="checkbox"
                  checked={consent}
                  onChange={(e) => setConsent(e.target.checked)}
                />
                <span>
                  {t("auth.termsAgree")}{" "}
                  <a href={termsUrl()} onClick={openOutside(termsUrl())}>
                    {t("auth.termsLink")}
                  </a>{" "}
                  {t("auth.termsAnd")}{" "}
                  <a href={privacyUrl()} onClick={openOutside(privacyUrl())}>
                    {t("auth.privacyLink")}
                  </a>
                </span>
              </label>
            </>
          ) : null}

          {error ? (
            <p className="signin__error" role="alert">
              {error}
            </p>
          ) : null}

          <button
            type="submit"
            className="button signin__submit"
            disabled={busy || (registering && !consent)}
          >
            {busy ? t("auth.busy") : registering ? t("auth.register") : t("auth.login")}
          </button>
        </form>

        {isDesktopHost() ? (
          <button
            type="button"
            className="signin__link"
            onClick={() => {
              openDesktopLogin().catch(() => setError(t("common.error")));
            }}
          >
            {t("auth.loginViaWeb")}
          </button>
        ) : null}

        <button type="button" className="signin__link" onClick={switchMode}>
          {registering ? t("auth.toggleToLogin") : t("auth.toggleToRegister")}
        </button>

        <div className={unreachable ? "signin__demo signin__demo--suggested" : "signin__demo"}>
          <button type="button" className="signin__demo-button" onClick={enterDemo}>
            {t("auth.tryDemo")}
          </button>
          <span>{t("auth.demoHint")}</span>
        </div>
      </section>
      <footer className="signin__footer">
        <LanguageToggle />
      </footer>
    </main>
  );
}
