// "Mailbox toevoegen": choose Google or Microsoft, then the same connect flow as onboarding
// (history window first, then the OAuth round trip).

import "./addMailbox.css";

import { useEffect, useId, useRef, useState } from "react";

import type { MailProvider } from "../engine";
import { type TextKey, useT } from "../i18n";
import { useConnectStore } from "./connectStore";
import {
  connectMailbox,
  type OauthAvailability,
  PROVIDER_NAME,
  readOauthAvailability,
} from "./oauth";
import { SyncWindowDialog } from "./SyncWindowDialog";

const CHOICES: { provider: MailProvider; subKey: TextKey }[] = [
  { provider: "gmail", subKey: "onboarding.gate.gmailAcc" },
  { provider: "outlook", subKey: "onboarding.gate.outlookAcc" },
];

/** The control that adds a mailbox; asks the service which providers it is configured for. */
export function AddMailbox() {
  const t = useT();
  const menuId = useId();
  const handoff = useConnectStore((s) => s.oauthHandoff);
  const [availability, setAvailability] = useState<OauthAvailability | null>(null);
  const [open, setOpen] = useState(false);
  const [choosing, setChoosing] = useState<MailProvider | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    void readOauthAvailability().then((found) => {
      if (current) setAvailability(found);
    });
    return () => {
      current = false;
    };
  }, []);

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
