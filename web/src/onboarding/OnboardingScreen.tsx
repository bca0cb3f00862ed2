import { useEffect, useState } from "react";

import type { MailProvider } from "../engine";
import { useT } from "../i18n";
import { useSessionStore } from "../session";
import { Logo } from "../ui/Logo";
import { useConnectStore } from "./connectStore";
import { connectMailbox, type OauthAvailability, readOauthAvailability } from "./oauth";
import { SyncWindowDialog } from "./SyncWindowDialog";

function ProviderButton({
  provider,
  availability,
  disabled,
  onPick,
}: {
  provider: MailProvider;
  availability: OauthAvailability | null;
  disabled: boolean;
  onPick: () => void;
}) {
  const t = useT();
  const unconfigured = availability !== null && !availability[provider];
  return (
    <button
      type="button"
      className="shell-choice"
      disabled={disabled || unconfigured}
      onClick={onPick}
    >
      <strong>{t(`onboarding.${provider}`)}</strong>
      <span>
        {t(unconfigured ? `onboarding.${provider}NotConfigured` : `onboarding.${provider}Ok`)}
      </span>
    </button>
  );
}

/** Signed in without any mailbox: connect Gmail or Outlook. */
export function OnboardingScreen() {
  const t = useT();
  const user = useSessionStore((s) => s.user);
  const logout = useSessionStore((s) => s.logout);
  const handoff = useConnectStore((s) => s.oauthHandoff);
  const [availability, setAvailability] = useState<OauthAvailability | null>(null);
  const [choosing, setChoosing] = useState<MailProvider | null>(null);

  useEffect(() => {
    let current = true;
    void readOauthAvailability().then((found) => {
      if (current) setAvailability(found);
    });
    return () => {
      current = false;
    };
  }, []);

  const choose = (provider: MailProvider, months: number) => {
    setChoosing(null);
    connectMailbox(provider, { availability, months });
  };

  const name = user?.displayName?.trim() ?? "";
  return (
    <main className="gate-screen">
      <section className="shell-card onboarding" aria-labelledby="onboarding-title">
        <Logo />
        <h1 id="onboarding-title">{t("onboarding.title")}</h1>
        <p className="shell-lead">
          {name === "" ? t("onboarding.welcomeAnon") : t("onboarding.welcome", { name })}
          {t("onboarding.lead")}
        </p>
        <div className="shell-choice-list">
          {(["gmail", "outlook"] as const).map((provider) => (
            <ProviderButton
              key={provider}
              provider={provider}
              availability={availability}
              disabled={handoff !== null}
              onPick={() => setChoosing(provider)}
            />
          ))}
        </div>
        <p className="shell-fineprint">
          {t("onboarding.signedInAs")} <strong>{user?.email}</strong> ·{" "}
          <button type="button" className="shell-link" onClick={() => void logout()}>
            {t("onboarding.logout")}
          </button>
        </p>
      </section>
      {choosing !== null && (
        <SyncWindowDialog
          provider={choosing}
          onChoose={(months) => choose(choosing, months)}
          onCancel={() => setChoosing(null)}
        />
      )}
    </main>
  );
}
