// Settings → Account: the name and address mail goes out with, the password for signing in, and
// the session itself (signing out, or leaving the demo).

import { type FormEvent, useId, useState } from "react";

import { useT } from "../../i18n";
import { PasswordField, setPassword, useSessionStore } from "../../session";
import { settingsStore, useSettings } from "../SettingsStore";
import { SignaturesGroup } from "./signatures/SignaturesGroup";

function TextRow({
  label,
  description,
  value,
  type,
  onChange,
}: {
  label: string;
  description: string;
  value: string;
  type: "text" | "email";
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="settings-row">
      <label className="settings-row__text" htmlFor={id}>
        <strong>{label}</strong>
        <span>{description}</span>
      </label>
      <input
        id={id}
        className="settings-field"
        type={type}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

function PasswordGroup() {
  const t = useT();
  const hasPassword = useSessionStore((s) => s.user?.hasPassword === true);
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [visible, setVisible] = useState(false);
  const [busy, setBusy] = useState(false);
  const toggle = () => setVisible((shown) => !shown);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    const saved = await setPassword(next, hasPassword ? current : "");
    setBusy(false);
    if (!saved) return;
    setCurrent("");
    setNext("");
    // The service now knows a password, so a next change asks for it.
    void useSessionStore.getState().refreshUser();
  };

  return (
    <section className="settings-group" aria-labelledby="account-password">
      <h3 id="account-password">{t("settings.account.passwordTitle")}</h3>
      <form className="settings-row account-password" onSubmit={(e) => void submit(e)} noValidate>
        <p className="settings-row__text">
          <span>{t("settings.account.passwordDesc")}</span>
        </p>
        <div className="account-password__fields">
          {hasPassword && (
            <PasswordField
              label={t("settings.account.currentPassword")}
              autoComplete="current-password"
              placeholder=""
              value={current}
              onChange={setCurrent}
              visible={visible}
              onToggleVisible={toggle}
              toggle="none"
              disabled={busy}
            />
          )}
          <PasswordField
            label={t("settings.account.newPassword")}
            autoComplete="new-password"
            placeholder={t("auth.passwordPlaceholderRegister")}
            value={next}
            onChange={setNext}
            visible={visible}
            onToggleVisible={toggle}
            toggle="tab-stop"
            disabled={busy}
          />
          <button type="submit" className="settings-button" disabled={busy} aria-busy={busy}>
            {busy && <span className="settings-button__spinner" aria-hidden="true" />}
            {t("common.save")}
          </button>
        </div>
      </form>
    </section>
  );
}

function SessionGroup() {
  const t = useT();
  const email = useSessionStore((s) => s.user?.email);
  const demo = useSessionStore((s) => s.status !== "authenticated" && s.demo);
  if (email === undefined && !demo) return null;
  return (
    <section className="settings-group" aria-labelledby="account-session">
      <h3 id="account-session">{t("settings.account.session")}</h3>
      <div className="settings-row">
        <div className="settings-row__text">
          <strong>
            {email === undefined
              ? t("account.demoGuest")
              : t("settings.account.signedInAs", { email })}
          </strong>
          <span>
            {email === undefined ? t("auth.demoNote") : t("settings.account.signOutDesc")}
          </span>
        </div>
        {email === undefined ? (
          <button
            type="button"
            className="settings-button"
            title={t("account.leaveDemoTitle")}
            onClick={() => useSessionStore.getState().leaveDemo()}
          >
            {t("account.leaveDemo")}
          </button>
        ) : (
          <button
            type="button"
            className="settings-button"
            title={t("sidebar.logoutTitle")}
            onClick={() => void useSessionStore.getState().logout()}
          >
            {t("auth.logout")}
          </button>
        )}
      </div>
    </section>
  );
}

export function AccountSection() {
  const t = useT();
  const account = useSettings((s) => s.account);
  const signedIn = useSessionStore((s) => s.status === "authenticated");
  const setAccount = (patch: Partial<typeof account>) => {
    settingsStore().getState().setAccount(patch);
  };

  return (
    <section className="settings-section" aria-labelledby="settings-account-title">
      <header className="settings-section__head">
        <h2 id="settings-account-title">{t("settings.account.title")}</h2>
        <p>{t("settings.account.lead")}</p>
      </header>

      <section className="settings-group" aria-labelledby="account-personal">
        <h3 id="account-personal">{t("settings.account.personal")}</h3>
        <TextRow
          label={t("settings.account.displayName")}
          description={t("settings.account.displayNameDesc")}
          type="text"
          value={account.displayName}
          onChange={(displayName) => setAccount({ displayName })}
        />
        <TextRow
          label={t("settings.account.email")}
          description={t("settings.account.emailDesc")}
          type="email"
          value={account.email}
          onChange={(email) => setAccount({ email })}
        />
      </section>

      <SignaturesGroup />

      {signedIn && <PasswordGroup />}
      <SessionGroup />

      <button
        type="button"
        className="settings-reset"
        onClick={() => settingsStore().getState().resetSection("account")}
      >
        {t("settings.account.reset")}
      </button>
    </section>
  );
}
