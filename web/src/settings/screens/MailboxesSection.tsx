// Settings → Mailboxen: the service's mailbox connections (add, disconnect, fetch now) and the
// client's accounts.

import { type ReactNode, useEffect } from "react";

import type { MailProvider } from "../../engine";
import { useT } from "../../i18n";
import type { Connection } from "../../service/records";
import { useSessionStore } from "../../session";
import { useConfirm } from "../../ui/ConfirmDialog";
import { disconnectMailbox } from "../accounts/disconnect";
import { manualSync, useManualSyncRunning } from "../accounts/manualSync";
import { AccountRows } from "./AccountRows";

const syncedAt = new Intl.DateTimeFormat("nl-NL", { dateStyle: "short", timeStyle: "short" });

/** "gmail — anne@gmail.com · laatste sync 15-12-2026 09:30" */
export function connectionDescription(connection: Connection): string {
  const base = `${connection.provider} — ${connection.email}`;
  const at = connection.lastSyncedAt ? new Date(connection.lastSyncedAt) : null;
  if (!at || Number.isNaN(at.getTime())) return base;
  return `${base} · laatste sync ${syncedAt.format(at)}`;
}

function ConnectionRow({
  connection,
  onDisconnect,
}: {
  connection: Connection;
  onDisconnect: (connection: Connection & { id: string }) => void;
}) {
  const t = useT();
  const { id } = connection;
  return (
    <li className="settings-row">
      <div className="settings-row__text">
        <strong>{connection.displayName || connection.email}</strong>
        <span>{connectionDescription(connection)}</span>
      </div>
      {id && (
        <div className="settings-row__controls">
          <button
            type="button"
            className="settings-button settings-button--danger"
            onClick={() => onDisconnect({ ...connection, id })}
          >
            {t("settings.mailboxes.disconnect")}
          </button>
        </div>
      )}
    </li>
  );
}

function SyncButton({ provider, enabled }: { provider: MailProvider; enabled: boolean }) {
  const t = useT();
  const running = useManualSyncRunning(provider);
  const label = t("settings.mailboxes.sync", { name: provider === "gmail" ? "Gmail" : "Outlook" });
  return (
    <button
      type="button"
      className="settings-button"
      disabled={!enabled || running}
      aria-busy={running}
      onClick={() => void manualSync(provider)}
    >
      {running && <span className="settings-button__spinner" aria-hidden="true" />}
      {label}
    </button>
  );
}

/** `addMailbox` is the control that connects another mailbox (the connect flow's own). */
export function MailboxesSection({ addMailbox }: { addMailbox: ReactNode }) {
  const t = useT();
  const connections = useSessionStore((s) => s.connections);
  const { confirm, dialog } = useConfirm();

  useEffect(() => {
    void useSessionStore.getState().refreshConnections();
  }, []);

  const disconnect = (connection: Connection & { id: string }) => {
    void disconnectMailbox(connection, (message) =>
      confirm({ message, confirmLabel: t("settings.mailboxes.disconnect"), destructive: true }),
    );
  };

  const has = (provider: MailProvider) => connections.some((c) => c.provider === provider);

  return (
    <section className="settings-section" aria-labelledby="settings-mailboxes-title">
      <header className="settings-section__head">
        <h2 id="settings-mailboxes-title">{t("settings.mailboxes.title")}</h2>
        <p>{t("settings.mailboxes.lead")}</p>
      </header>

      <section className="settings-group" aria-labelledby="mailboxes-oauth">
        <h3 id="mailboxes-oauth">{t("settings.mailboxes.connected")}</h3>
        {addMailbox}
        {connections.length === 0 ? (
          <>
            <ul className="settings-rows">
              <li className="settings-row">
                <div className="settings-row__text">
                  <strong>{t("settings.mailboxes.none")}</strong>
                  <span>{t("settings.mailboxes.noneHint")}</span>
                </div>
              </li>
            </ul>
            <p className="settings-status" role="status">
              {t("settings.mailboxes.noConnections")}
            </p>
          </>
        ) : (
          <ul className="settings-rows">
            {connections.map((connection, index) => (
              <ConnectionRow
                key={connection.id ?? `${connection.provider}:${connection.email}:${index}`}
                connection={connection}
                onDisconnect={disconnect}
              />
            ))}
          </ul>
        )}
      </section>

      <section className="settings-group" aria-labelledby="mailboxes-manual">
        <h3 id="mailboxes-manual">{t("settings.mailboxes.manual")}</h3>
        <div className="settings-actions">
          <SyncButton provider="gmail" enabled={has("gmail")} />
          <SyncButton provider="outlook" enabled={has("outlook")} />
        </div>
      </section>

      <AccountRows />
      {dialog}
    </section>
  );
}
