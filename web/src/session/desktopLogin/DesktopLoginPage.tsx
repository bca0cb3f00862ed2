// The browser sign-in page the desktop program opens in the system browser. It signs in on the
// service, trades that session for a one-time sign-in code bound to the state the program passed
// in, ends the browser's session again and hands the code back through the tarvel:// address. The
// session token itself never leaves the service's answers: the address ends up in the browser's
// history and in the program's command line. Its texts are Dutch only.

import "../signin/signin.css";

import { type FormEvent, useId, useState } from "react";

import { ServiceError, serviceRequest } from "../../service/request";
import { TextField } from "../../ui/TextField";
import { PASSWORD_MIN_LENGTH } from "../setPassword";

type Mode = "login" | "register";

const GENERIC_ERROR = "Er ging iets mis. Probeer het opnieuw.";
const NO_STATE_ERROR = "Open deze pagina via Inloggen in de Tarvel-app.";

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

/** Signs in and returns a one-time code for the program; "" when an answer lacked its token. */
async function signInForProgram(
  mode: Mode,
  email: string,
  password: string,
  name: string,
  state: string,
): Promise<string> {
  const body =
    mode === "register"
      ? { email, password, ...(name ? { displayName: name } : {}) }
      : { email, password };
  const answer = await serviceRequest(`/users/${mode}`, {
    method: "POST",
    body: JSON.stringify(body),
  });
  // Held in this function only: the page stores no session of its own.
  const session = typeof answer.token === "string" ? answer.token : "";
  if (session === "") return "";
  const asSession = { Authorization: `Bearer ${session}` };
  const issued = await serviceRequest("/users/login-token/issue", {
    method: "POST",
    body: JSON.stringify({ state }),
    headers: asSession,
  });
  // The code stays valid without the browser's session.
  await serviceRequest("/users/logout", { method: "POST", headers: asSession }).catch(
    () => undefined,
  );
  return typeof issued.token === "string" ? issued.token : "";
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
    const state = pendingState();
    if (state === null) {
      setError(NO_STATE_ERROR);
      return;
    }
    if (registering && password.length < PASSWORD_MIN_LENGTH) {
      setError("Een wachtwoord moet minimaal 8 tekens zijn.");
      return;
    }
    setBusy(true);
    try {
      const received = await signInForProgram(mode, email.trim(), password, name.trim(), state);
      if (received === "") {
        setError("Geen token ontvangen.");
        return;
      }
      setToken(received);
      openProgram(handBackUrl(received, state));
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
            <TextField
              label={"Naam"}
              type="text"
              autoComplete="name"
              placeholder="Je naam"
              value={name}
              onChange={setName}
            />
          ) : null}
          <TextField
            label={"E-mail"}
            type="email"
            required
            autoComplete="email"
            placeholder="jij@voorbeeld.nl"
            value={email}
            onChange={setEmail}
          />
          <TextField
            label={"Wachtwoord"}
            type="password"
            required
            minLength={registering ? PASSWORD_MIN_LENGTH : 1}
            autoComplete={registering ? "new-password" : "current-password"}
            placeholder={registering ? "Min. 8 tekens" : "••••••••"}
            value={password}
            onChange={setPassword}
          />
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
