// The console's own sign-in: an operator signs in with their account; the service decides what
// the console may show.

import { type FormEvent, useState } from "react";

import { ServiceError } from "../service/request";
import { useSessionStore } from "../session/SessionStore";
import { Logo } from "../ui/Logo";
import { TextField } from "../ui/TextField";

function failureText(failure: unknown): string {
  if (failure instanceof ServiceError) {
    return failure.status === 401 ? "Onjuiste inloggegevens" : failure.message;
  }
  return "Inloggen mislukt";
}

export function AdminSignIn() {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await useSessionStore.getState().login(email.trim(), password);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="gate-screen">
      <form
        className="shell-card admin-signin"
        aria-labelledby="admin-signin-title"
        onSubmit={(event) => void submit(event)}
      >
        <Logo />
        <h1 id="admin-signin-title">Tarvel Admin</h1>
        <p className="shell-lead">Log in met je admin-account.</p>
        <TextField
          label={"E-mail"}
          type="email"
          required
          autoComplete="username"
          value={email}
          onChange={setEmail}
        />
        <TextField
          label={"Wachtwoord"}
          type="password"
          required
          autoComplete="current-password"
          value={password}
          onChange={setPassword}
        />
        {error !== null && (
          <p className="shell-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="button button--block" disabled={busy}>
          {busy ? "Bezig…" : "Inloggen"}
        </button>
      </form>
    </main>
  );
}
