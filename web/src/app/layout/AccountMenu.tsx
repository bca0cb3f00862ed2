// The account menu at the top of the sidebar: the mailboxes to switch between, who is signed in,
// the way to the account settings and signing out — or, for a guest in the demo, adding a demo
// account and leaving the demo.

import "./accountMenu.css";

import { type KeyboardEvent, useEffect, useId, useRef, useState } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import { useSessionStore } from "../../session/SessionStore";
import { accountsStore, activeAccountOf, useAccounts } from "../../settings";
import { useUiStore } from "../navigation/UiStore";
import { demoAccount } from "./demoAccount";

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return Array.from(menu?.querySelectorAll<HTMLElement>('[role^="menuitem"]') ?? []);
}

/** Arrow keys, Home and End move between the items; Escape and Tab close the menu. */
function onMenuKey(event: KeyboardEvent<HTMLElement>, close: (focusButton: boolean) => void) {
  const items = menuItems(event.currentTarget);
  const at = items.indexOf(document.activeElement as HTMLElement);
  const focus = (index: number) => {
    event.preventDefault();
    items[(index + items.length) % items.length]?.focus();
  };
  switch (event.key) {
    case "ArrowDown":
      return focus(at + 1);
    case "ArrowUp":
      return focus(at < 0 ? items.length - 1 : at - 1);
    case "Home":
      return focus(0);
    case "End":
      return focus(items.length - 1);
    case "Escape":
      event.preventDefault();
      return close(true);
    case "Tab":
      return close(false);
  }
}

/** One row per mailbox: a click makes it active; with more than one, each can be removed. */
function AccountRows({ onChosen }: { onChosen: () => void }) {
  const t = useT();
  const accounts = useAccounts((s) => s.accounts);
  const activeId = useAccounts((s) => activeAccountOf(s)?.id);
  const linked = call("mail.linkedMailboxes", { accounts });
  const removable = linked.length > 1;
  return (
    <ul className="account-menu__accounts">
      {linked.map((account) => (
        <li key={account.id} className="account-menu__account">
          <button
            type="button"
            role="menuitemradio"
            aria-checked={account.id === activeId}
            className="nav-list__item account-menu__row"
            title={account.email}
            onClick={() => {
              accountsStore().getState().setActiveAccount(account.id);
              onChosen();
            }}
          >
            <span className="account-menu__dot" style={{ background: account.color }} />
            <span className="account-menu__who-row">
              <span className="account-menu__row-name">{account.displayName}</span>
              <span className="account-menu__row-email">{account.email}</span>
            </span>
            <span className="account-menu__check" aria-hidden="true">
              {account.id === activeId ? "✓" : ""}
            </span>
          </button>
          {removable && (
            <button
              type="button"
              role="menuitem"
              className="account-menu__remove"
              title={t("sidebar.accountSwitcher.remove")}
              aria-label={`${t("sidebar.accountSwitcher.remove")} ${account.email}`}
              onClick={() => accountsStore().getState().removeAccount(account.id)}
            >
              ×
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

/** A guest's extra demo mailbox: an address with "@" is needed, the name is optional. */
function DemoAccountForm({ onDone }: { onDone: (added: boolean) => void }) {
  const t = useT();
  const [email, setEmail] = useState("");
  const [name, setName] = useState("");
  const submit = () => {
    const account = demoAccount(email, name, accountsStore().getState().accounts);
    if (account === null) return;
    accountsStore().getState().addAccount(account);
    onDone(true);
  };
  return (
    <form
      className="account-menu__form"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        event.preventDefault();
        event.stopPropagation();
        onDone(false);
      }}
    >
      <input
        type="email"
        className="account-menu__input"
        autoFocus
        value={email}
        placeholder={t("sidebar.accountSwitcher.demoEmailPlaceholder")}
        aria-label={t("sidebar.accountSwitcher.demoEmailLabel")}
        onChange={(event) => setEmail(event.target.value)}
      />
      <input
        type="text"
        className="account-menu__input"
        value={name}
        placeholder={t("sidebar.accountSwitcher.demoNamePlaceholder")}
        aria-label={t("sidebar.accountSwitcher.demoNameLabel")}
        onChange={(event) => setName(event.target.value)}
      />
      <div className="account-menu__form-actions">
        <button type="submit" className="account-menu__form-button" data-primary>
          {t("common.add")}
        </button>
        <button type="button" className="account-menu__form-button" onClick={() => onDone(false)}>
          {t("common.cancel")}
        </button>
      </div>
      <p className="account-menu__hint">{t("sidebar.accountSwitcher.demoHint")}</p>
    </form>
  );
}

export function AccountMenu() {
  const t = useT();
  const email = useSessionStore((s) => s.user?.email);
  const demo = useSessionStore((s) => s.status !== "authenticated" && s.demo);
  const accounts = useAccounts((s) => s.accounts);
  const activeId = useAccounts((s) => activeAccountOf(s)?.id);
  const active = accounts.find((account) => account.id === activeId);
  const openSettings = useUiStore((s) => s.openSettings);
  const [open, setOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();

  const close = (focusButton: boolean) => {
    setOpen(false);
    setAdding(false);
    if (focusButton) button.current?.focus();
  };

  useEffect(() => {
    if (!open || adding) return;
    menuItems(menu.current)[0]?.focus();
  }, [open, adding]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) close(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  if (email === undefined && !demo) return null;
  const shown = active?.email || email || t("account.demoGuest");
  const choose = (action: () => void) => () => {
    close(false);
    action();
  };

  return (
    <div className="account-menu">
      <button
        ref={button}
        type="button"
        className="account-menu__button"
        title={t("sidebar.accountSwitcher.title")}
        aria-label={`${t("sidebar.accountSwitcher.title")}: ${shown}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close(false) : setOpen(true))}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" && !open) {
            event.preventDefault();
            setOpen(true);
          }
        }}
      >
        <span
          className="account-menu__avatar"
          aria-hidden="true"
          style={active ? { background: active.color } : undefined}
        >
          {shown.charAt(0).toUpperCase()}
        </span>
        <span className="account-menu__name">{shown}</span>
      </button>
      {open && (
        <div
          ref={menu}
          id={menuId}
          className="account-menu__popup"
          role={adding ? "dialog" : "menu"}
          aria-label={t(adding ? "sidebar.accountSwitcher.addDemo" : "account.menuLabel")}
          onKeyDown={adding ? undefined : (event) => onMenuKey(event, close)}
        >
          {adding ? (
            <DemoAccountForm onDone={(added) => (added ? close(true) : setAdding(false))} />
          ) : (
            <>
              <AccountRows onChosen={() => close(true)} />
              <hr className="account-menu__divider" />
              {email === undefined ? (
                <GuestItems onAdd={() => setAdding(true)} choose={choose} />
              ) : (
                <>
                  <button
                    type="button"
                    role="menuitem"
                    className="nav-list__item"
                    onClick={choose(() => openSettings("account"))}
                  >
                    {t("account.openSettings")}
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    className="nav-list__item"
                    onClick={choose(() => openSettings("mailboxes"))}
                  >
                    {t("sidebar.accountSwitcher.addMailbox")}
                  </button>
                  <p className="account-menu__hint">
                    {t("sidebar.accountSwitcher.addMailboxHint")}
                  </p>
                  <hr className="account-menu__divider" />
                  <button
                    type="button"
                    role="menuitem"
                    className="nav-list__item account-menu__logout"
                    title={t("sidebar.logoutTitle")}
                    onClick={choose(() => void useSessionStore.getState().logout())}
                  >
                    {t("auth.logout")}
                    <span className="account-menu__row-email">{email}</span>
                  </button>
                </>
              )}
            </>
          )}
        </div>
      )}
    </div>
  );
}

function GuestItems({
  onAdd,
  choose,
}: {
  onAdd: () => void;
  choose: (action: () => void) => () => void;
}) {
  const t = useT();
  return (
    <>
      <p className="account-menu__who">{t("auth.demoNote")}</p>
      <button type="button" role="menuitem" className="nav-list__item" onClick={onAdd}>
        {t("sidebar.accountSwitcher.addDemo")}
      </button>
      <button
        type="button"
        role="menuitem"
        className="nav-list__item"
        title={t("account.leaveDemoTitle")}
        onClick={choose(() => useSessionStore.getState().leaveDemo())}
      >
        {t("account.leaveDemo")}
      </button>
    </>
  );
}
