// Settings → Account → Signatures: the list of signatures, the default and the choice per mailbox,
// and the editor with its design panel and preview.

import "./signatures.css";

import { useEffect, useId, useState } from "react";

import { call } from "../../../engine";
import { useT } from "../../../i18n";
import { useAccounts } from "../../accounts/AccountsStore";
import { useSettings } from "../../SettingsStore";
import { settingsStore } from "../../SettingsStore";
import { DesignPanel, TemplateChips } from "./DesignPanel";
import { SignatureEditor } from "./SignatureEditor";
import { SignatureFrame } from "./SignatureFrame";
import {
  addSignature,
  chooseForMailbox,
  isComplexHtml,
  makeDefault,
  optionLabel,
  removeSignature,
  type SignatureRecord,
  updateSignature,
} from "./signatureOps";

function ensureOne(legacy: string): void {
  settingsStore()
    .getState()
    .setAccount({
      signatures: [
        {
          id: "sig-default",
          name: "Standaard",
          body: legacy.trim() || "Met vriendelijke groet,\nJij",
        },
      ],
      defaultSignatureId: "sig-default",
    });
}

function MailboxChoices({ list, displayName }: { list: SignatureRecord[]; displayName: string }) {
  const t = useT();
  const mailboxes = useAccounts((s) => s.accounts);
  const mapped = useSettings((s) => s.account.defaultSignatureIdByMailbox);
  const defaultId = useSettings((s) => s.account.defaultSignatureId);
  if (mailboxes.length === 0) return null;
  return (
    <div className="signature-mailboxes">
      <p className="signature-hint">{t("signatures.perMailbox")}</p>
      {mailboxes.map((mailbox) => {
        const own = mapped?.[mailbox.id];
        const chosen = own && list.some((s) => s.id === own) ? own : defaultId;
        return (
          <label key={mailbox.id} className="signature-mailbox">
            <span>{mailbox.email}</span>
            <select
              className="settings-field"
              value={chosen}
              onChange={(event) => chooseForMailbox(mailbox.id, event.target.value)}
            >
              {list.map((signature) => (
                <option key={signature.id} value={signature.id}>
                  {optionLabel(signature, displayName)}
                </option>
              ))}
            </select>
          </label>
        );
      })}
    </div>
  );
}

export function SignaturesGroup() {
  const t = useT();
  const account = useSettings((s) => s.account);
  const list = account.signatures as SignatureRecord[];
  const [activeId, setActiveId] = useState<string | null>(null);
  const [version, setVersion] = useState(0);
  const nameId = useId();
  const active = list.find((s) => s.id === activeId) ?? list[0];
  const displayName = account.displayName.trim();

  useEffect(() => {
    if (list.length === 0) ensureOne(account.signature);
  }, [list.length, account.signature]);

  // Imported HTML opened without a design width gets the width it was measured at.
  useEffect(() => {
    if (!active?.bodyHtml || active.signatureDesignWidthPx || !isComplexHtml(active.bodyHtml))
      return;
    const measured = call("signatures.import", { text: active.bodyHtml }).designWidth;
    if (measured) updateSignature(active.id, { signatureDesignWidthPx: measured });
  }, [active?.id, active?.bodyHtml, active?.signatureDesignWidthPx]);

  if (!active) return null;
  const replaced = () => setVersion((v) => v + 1);
  const preview = call("signatures.html", { signature: active, displayName: displayName || "Jij" });

  return (
    <section className="settings-group signatures" aria-labelledby="account-signatures">
      <h3 id="account-signatures">{t("signatures.title")}</h3>
      <div className="signature-tabs" role="tablist" aria-label={t("signatures.title")}>
        {list.map((signature) => (
          <button
            key={signature.id}
            type="button"
            role="tab"
            aria-selected={signature.id === active.id}
            className="signature-tab"
            onClick={() => setActiveId(signature.id)}
          >
            {signature.id === account.defaultSignatureId && (
              <span aria-label={t("signatures.default")} title={t("signatures.default")}>
                ★{" "}
              </span>
            )}
            {signature.name?.trim() || t("signatures.unnamed")}
          </button>
        ))}
        <button
          type="button"
          className="signature-tab signature-tab--add"
          onClick={() =>
            setActiveId(
              addSignature(
                t("signatures.newName", { count: list.length + 1 }),
                displayName,
                account.email,
              ),
            )
          }
        >
          + {t("signatures.add")}
        </button>
      </div>

      <div className="signature-panel" role="tabpanel">
        <div className="signature-panel__head">
          <label htmlFor={nameId} className="signature-hidden">
            {t("signatures.namePlaceholder")}
          </label>
          <input
            id={nameId}
            className="settings-field"
            placeholder={t("signatures.namePlaceholder")}
            value={active.name ?? ""}
            onChange={(event) => updateSignature(active.id, { name: event.target.value })}
          />
          {active.id !== account.defaultSignatureId && (
            <button
              type="button"
              className="settings-button"
              onClick={() => makeDefault(active.id)}
            >
              {t("signatures.makeDefault")}
            </button>
          )}
          {list.length > 1 && (
            <button
              type="button"
              className="settings-button"
              onClick={() => {
                removeSignature(active.id);
                setActiveId(null);
              }}
            >
              {t("common.remove")}
            </button>
          )}
        </div>
        <TemplateChips signature={active} onReplaced={replaced} />
        <DesignPanel signature={active} onReplaced={replaced} />
        <SignatureEditor
          key={active.id}
          signature={active}
          displayName={displayName}
          email={account.email}
          version={version}
          onReplaced={replaced}
        />
        <div className="signature-preview">
          <strong>{t("signatures.preview")}</strong>
          <SignatureFrame html={preview} version={preview} label={t("signatures.preview")} />
        </div>
      </div>
      <MailboxChoices list={list} displayName={displayName} />
    </section>
  );
}
