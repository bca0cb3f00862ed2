// Settings → Mailboxen: the service's mailbox connections (add, disconnect, fetch now) and the
// client's accounts.

import { useEffect, useState } from "react";

import type { MailProvider } from "../../engine";
import { useT } from "../../i18n";
import { type OauthAvailability, readOauthAvailability } from "../../onboarding/oauth";
import { useSessionStore } from "../../session/SessionStore";
import type { Connection } from "../../session/types";
import { useConfirm } from "../../ui/ConfirmDialog";
import { disconnectMailbox } from "../accounts/disconnect";
import { manualSync, useManualSyncRunning } from "../accounts/manualSync";
import { AccountRows } from "./AccountRows";
import { AddMailbox } from "./AddMailbox";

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
            {" Loskoppelen"}
          </button>
        </div>
      )}
    </li>
  );
}

function SyncButton({ provider, enabled }: { provider: MailProvider; enabled: boolean }) {
  const running = useManualSyncRunning(provider);
  const label = provider === "gmail" ? " Sync Gmail" : " Sync Outlook";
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

export function MailboxesSection() {
  const t = useT();
  const connections = useSessionStore((s) => s.connections);
  const [availability, setAvailability] = useState<OauthAvailability | null>(null);
  const { confirm, dialog } = useConfirm();

  useEffect(() => {
    let current = true;
    void readOauthAvailability().then((found) => {
      if (current) setAvailability(found);
    });
    void useSessionStore.getState().refreshConnections();
    return () => {
      current = false;
    };
  }, []);

  const disconnect = (connection: Connection & { id: string }) => {
    void disconnectMailbox(connection, (message) =>
      confirm({ message, confirmLabel: "Loskoppelen", destructive: true }),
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
        <AddMailbox availability={availability} />
        {connections.length === 0 ? (
          <>
            <ul className="settings-rows">
              <li className="settings-row">
                <div className="settings-row__text">
                  <strong>Nog geen gekoppelde mailbox</strong>
                  <span>Open hierboven met + en log in bij Gmail of Outlook.</span>
                </div>
              </li>
            </ul>
            <p className="settings-status" role="status">
              Geen actieve OAuth-koppelingen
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
        <h3 id="mailboxes-manual">Handmatig ophalen</h3>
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
