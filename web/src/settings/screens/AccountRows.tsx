// "Weergave in de app": how each account shows in the sidebar and filters — its colour and name.

import { accentSwatches, type Account, call, mailConnection } from "../../engine";
import { useT } from "../../i18n";
import { useSessionStore } from "../../session";
import { accountsStore, useAccounts } from "../accounts/AccountsStore";
import { SwatchPicker } from "./SwatchPicker";

function AccountRow({ account, removable }: { account: Account; removable: boolean }) {
  const t = useT();
  const connections = useSessionStore((s) => s.connections);
  const linked = call("accounts.isLinked", {
    account,
    connections: connections.map(mailConnection),
  });
  const { updateAccount, removeAccount } = accountsStore().getState();
  const title = account.displayName || account.email;
  return (
    <li className="settings-row settings-row--account">
      <span
        className="settings-row__dot"
        style={{ background: account.color }}
        aria-hidden="true"
      />
      <div className="settings-row__text">
        <strong>{title}</strong>
        <span>
          {t(linked ? "settings.mailboxes.localOauth" : "settings.mailboxes.localMock", {
            email: account.email,
          })}
        </span>
      </div>
      <div className="settings-row__controls">
        <SwatchPicker
          label={t("settings.mailboxes.color")}
          title={t("settings.mailboxes.colorTooltip")}
          swatches={accentSwatches}
          value={account.color}
          onChange={(color) => updateAccount(account.id, { color })}
        />
        <input
          className="settings-field"
          type="text"
          value={account.displayName}
          placeholder={t("settings.mailboxes.displayNamePlaceholder")}
          aria-label={`${t("settings.mailboxes.displayNamePlaceholder")} — ${account.email}`}
          onChange={(event) => updateAccount(account.id, { displayName: event.target.value })}
        />
        {removable && !linked && (
          <button
            type="button"
            className="settings-button settings-button--quiet"
            onClick={() => removeAccount(account.id)}
          >
            {t("settings.mailboxes.remove")}
          </button>
        )}
      </div>
    </li>
  );
}

export function AccountRows() {
  const t = useT();
  const accounts = useAccounts((s) => s.accounts);
  return (
    <section className="settings-group" aria-labelledby="mailboxes-view">
      <h3 id="mailboxes-view">{t("settings.mailboxes.viewLabel")}</h3>
      <ul className="settings-rows">
        {accounts.map((account) => (
          <AccountRow key={account.id} account={account} removable={accounts.length > 1} />
        ))}
      </ul>
    </section>
  );
}
