// "Mailbox toevoegen": choose Google or Microsoft, then the same connect flow as onboarding
// (history window first, then the OAuth round trip).

import { useEffect, useId, useRef, useState } from "react";

import { useUiStore } from "../../app/navigation/UiStore";
import type { MailProvider } from "../../engine";
import { useT } from "../../i18n";
import { connectMailbox, type OauthAvailability, PROVIDER_NAME } from "../../onboarding/oauth";
import { SyncWindowDialog } from "../../onboarding/SyncWindowDialog";

const CHOICES: { provider: MailProvider; subKey: string }[] = [
  { provider: "gmail", subKey: "onboarding.gate.gmailAcc" },
  { provider: "outlook", subKey: "onboarding.gate.outlookAcc" },
];

export function AddMailbox({ availability }: { availability: OauthAvailability | null }) {
  const t = useT();
  const menuId = useId();
  const handoff = useUiStore((s) => s.oauthHandoff);
  const [open, setOpen] = useState(false);
  const [choosing, setChoosing] = useState<MailProvider | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);

  const connect = (provider: MailProvider, months: number) => {
    setChoosing(null);
    connectMailbox(provider, { availability, months });
  };

  return (
    <div
      ref={root}
      className="add-mailbox"
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          setOpen(false);
        }
      }}
    >
      <button
        type="button"
        className="add-mailbox__toggle"
        aria-expanded={open}
        aria-controls={menuId}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="add-mailbox__plus" aria-hidden="true">
          +
        </span>
        <span>
          <strong>{t("onboarding.gate.addMailbox")}</strong>
          <small>{t("onboarding.gate.providers")}</small>
        </span>
      </button>
      {open && (
        <div
          id={menuId}
          className="add-mailbox__menu"
          role="group"
          aria-label={t("onboarding.gate.choosePrompt")}
        >
          <p>{t("onboarding.gate.choosePrompt")}</p>
          {CHOICES.map(({ provider, subKey }) => (
            <button
              key={provider}
              type="button"
              className="shell-choice"
              disabled={handoff !== null || (availability !== null && !availability[provider])}
              onClick={() => {
                setOpen(false);
                setChoosing(provider);
              }}
            >
              <strong>{PROVIDER_NAME[provider]}</strong>
              <span>{t(subKey)}</span>
            </button>
          ))}
        </div>
      )}
      {choosing !== null && (
        <SyncWindowDialog
          provider={choosing}
          onChoose={(months) => connect(choosing, months)}
          onCancel={() => setChoosing(null)}
        />
      )}
    </div>
  );
}
