// The browser sign-in page the desktop program opens in the system browser. It signs in on the
// service, then hands the token this sign-in returned back to the program through the tarvel://
// address, together with the one-time state the program passed in. Its texts are Dutch only.

import "../signin/signin.css";

import { type FormEvent, useId, useState } from "react";

import { login, register } from "../../service/api";
import { ServiceError } from "../../service/request";
import { setSessionToken } from "../../service/sessionToken";
import { PASSWORD_MIN_LENGTH } from "../setPassword";

type Mode = "login" | "register";

const GENERIC_ERROR = "Er ging iets mis. Probeer het opnieuw.";

export function handBackUrl(token: string, state: string | null): string {
  const query = new URLSearchParams({ token });
  if (state) query.set("state", state);
  return `tarvel://auth?${query.toString()}`;
}

function pendingState(): string | null {
  const state = new URLSearchParams(window.location.search).get("state");
  return state === null || state === "" ? null : state;
}

function openProgram(url: string): void {
  window.location.href = url;
}

async function signIn(mode: Mode, email: string, password: string, name: string) {
  const { token } =
    mode === "register" ? await register(email, password, name) : await login(email, password);
  if (token !== null) setSessionToken(token);
  return token ?? "";
}

export function DesktopLoginPage() {
  const ids = useId();
  const [mode, setMode] = useState<Mode>("login");
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [token, setToken] = useState<string | null>(null);

  const registering = mode === "register";

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setError(null);
    if (registering && password.length < PASSWORD_MIN_LENGTH) {
      setError("Een wachtwoord moet minimaal 8 tekens zijn.");
      return;
    }
    setBusy(true);
    try {
      const received = await signIn(mode, email.trim(), password, name.trim());
      if (received === "") {
        setError("Geen token ontvangen.");
        return;
      }
      setToken(received);
      openProgram(handBackUrl(received, pendingState()));
    } catch (failure) {
      setError(failure instanceof ServiceError ? failure.message : GENERIC_ERROR);
    } finally {
      setBusy(false);
    }
  }

  if (token !== null) {
    return (
      <main className="signin">
        <section className="signin__card" aria-labelledby={`${ids}-done`}>
          <img className="signin__logo" src="/tarvel-app-icon.png" alt="" width={56} height={56} />
          <h1 id={`${ids}-done`}>Tarvel</h1>
          <p className="signin__lead">Inloggen gelukt — je kunt terug naar de Tarvel-app.</p>
          <button
            type="button"
            className="button signin__submit"
            onClick={() => openProgram(handBackUrl(token, pendingState()))}
          >
            Open de Tarvel-app
          </button>
        </section>
      </main>
    );
  }

  return (
    <main className="signin">
      <section className="signin__card" aria-labelledby={`${ids}-title`}>
        <img className="signin__logo" src="/tarvel-app-icon.png" alt="" width={56} height={56} />
        <h1 id={`${ids}-title`}>Tarvel</h1>
        <p className="signin__lead">
          {registering
            ? "Maak een account aan voor de desktop-app."
            : "Log in om de desktop-app te koppelen."}
        </p>
        <form className="signin__form" onSubmit={(event) => void submit(event)}>
          {registering ? (
            <label className="field">
              <span className="field__label">Naam</span>
              <input
                className="field__input"
                type="text"
                autoComplete="name"
                placeholder="Je naam"
                value={name}
                onChange={(e) => setName(e.target.value)}
              />
            </label>
          ) : null}
          <label className="field">
            <span className="field__label">E-mail</span>
            <input
              className="field__input"
              type="email"
              required
              autoComplete="email"
              placeholder="jij@voorbeeld.nl"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </label>
          <label className="field">
            <span className="field__label">Wachtwoord</span>
            <input
              className="field__input"
              type="password"
              required
              minLength={registering ? PASSWORD_MIN_LENGTH : 1}
              autoComplete={registering ? "new-password" : "current-password"}
              placeholder={registering ? "Min. 8 tekens" : "••••••••"}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          {error ? (
            <p className="signin__error" role="alert">
              {error}
            </p>
          ) : null}
          <button type="submit" className="button signin__submit" disabled={busy}>
            {busy ? "Bezig…" : registering ? "Account aanmaken" : "Inloggen"}
          </button>
        </form>
        <button
          type="button"
          className="signin__link"
          onClick={() => {
            setMode(registering ? "login" : "register");
            setError(null);
          }}
        >
          {registering ? "Al een account? Inloggen" : "Geen account? Registreer"}
        </button>
      </section>
    </main>
  );
}
