// The account menu at the top of the sidebar: who is signed in, the way to the account settings,
// and signing out — or, for a guest in the demo, leaving it.

import "./accountMenu.css";

import { type KeyboardEvent, useEffect, useId, useRef, useState } from "react";

import { useT } from "../../i18n";
import { useSessionStore } from "../../session/SessionStore";
import { useUiStore } from "../navigation/UiStore";

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return Array.from(menu?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);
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

export function AccountMenu() {
  const t = useT();
  const email = useSessionStore((s) => s.user?.email);
  const demo = useSessionStore((s) => s.status !== "authenticated" && s.demo);
  const openSettings = useUiStore((s) => s.openSettings);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();

  const close = (focusButton: boolean) => {
    setOpen(false);
    if (focusButton) button.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    menuItems(menu.current)[0]?.focus();
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  if (email === undefined && !demo) return null;
  const name = email ?? t("account.demoGuest");
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };

  return (
    <div className="account-menu">
      <button
        ref={button}
        type="button"
        className="account-menu__button"
        title={t("account.menuLabel")}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((shown) => !shown)}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" && !open) {
            event.preventDefault();
            setOpen(true);
          }
        }}
      >
        <span className="account-menu__avatar" aria-hidden="true">
          {name.charAt(0).toUpperCase()}
        </span>
        <span className="account-menu__name">{name}</span>
      </button>
      {open && (
        <div
          ref={menu}
          id={menuId}
          className="account-menu__popup"
          role="menu"
          aria-label={t("account.menuLabel")}
          onKeyDown={(event) => onMenuKey(event, close)}
        >
          <p className="account-menu__who">
            {email === undefined ? (
              t("auth.demoNote")
            ) : (
              <>
                {t("auth.signedInAs")} <strong>{email}</strong>
              </>
            )}
          </p>
          {email === undefined ? (
            <button
              type="button"
              role="menuitem"
              className="nav-list__item"
              title={t("account.leaveDemoTitle")}
              onClick={choose(() => useSessionStore.getState().leaveDemo())}
            >
              {t("account.leaveDemo")}
            </button>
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
              <hr className="account-menu__divider" />
              <button
                type="button"
                role="menuitem"
                className="nav-list__item"
                title={t("sidebar.logoutTitle")}
                onClick={choose(() => void useSessionStore.getState().logout())}
              >
                {t("auth.logout")}
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
