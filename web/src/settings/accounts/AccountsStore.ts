// The client's own list of accounts: what the sidebar, the account switcher and the mailbox
// filters show. Every rule (ids, defaults, removal, the active account) is the engine's; this
// store holds the list, writes it after each change and drops records it cannot read.

import type { StoreApi, UseBoundStore } from "zustand";
import { useStore } from "zustand";

import {
  type Account,
  accountsDefaults as defaultAccounts,
  type AccountsState as AccountsData,
  call,
  randomBase36,
} from "../../engine";
import {
  createPersistedStore,
  loadPersisted,
  type PersistOptions,
  persistOptions,
} from "../../storage/persistedStore";
import { STORED_STATE } from "../../storage/storedState";

export const ACCOUNTS_STORAGE_KEY = STORED_STATE.accounts.key;
export const PLACEHOLDER_ACCOUNT_ID = "acc-personal";

export type { AccountsData };

export interface NewAccount {
  email: string;
  displayName?: string;
  color?: string;
  /** Default true. */
  makeActive?: boolean;
}

export interface AccountsActions {
  addAccount: (account: NewAccount) => Account;
  /** Refused (no change) while only one account exists. */
  removeAccount: (id: string) => void;
  /** Only an id of an existing account is taken. */
  setActiveAccount: (id: string) => void;
  updateAccount: (id: string, patch: Partial<Omit<Account, "id">>) => void;
  /** Replaces list and active id at once (account synchronisation, disconnect). */
  replaceAccounts: (data: AccountsData) => void;
}

export type AccountsState = AccountsData & AccountsActions;

export function accountsDefaults(): AccountsData {
  return structuredClone(defaultAccounts);
}

/** The readable accounts of a stored state; the rest is dropped with a warning. */
function readData(state: AccountsData): AccountsData {
  const { accounts, activeAccountId, dropped } = call("accounts.load", { state });
  if (dropped > 0) console.warn(`[tarvel] ${dropped} onleesbare account(s) overgeslagen`);
  return { accounts, activeAccountId };
}

function storageOptions(storage?: () => Storage | null): PersistOptions<AccountsData> {
  const base = persistOptions<AccountsData>("accounts", {
    defaults: accountsDefaults,
    filter: ({ accounts, activeAccountId }) => ({ accounts, activeAccountId }),
    ...(storage ? { storage } : {}),
  });
  return {
    ...base,
    load: () => {
      const { state, rewrite } = loadPersisted(base);
      return { state: readData(state), rewrite };
    },
  };
}

export type AccountsStoreApi = UseBoundStore<StoreApi<AccountsState>>;

function createAccountsStore(options: PersistOptions<AccountsData>): AccountsStoreApi {
  return createPersistedStore<AccountsData, AccountsActions>("accounts", options, (set, get) => ({
    addAccount: ({ email, displayName, color, makeActive = true }) => {
      const { accounts, activeAccountId } = get();
      const result = call("accounts.add", {
        accounts,
        activeAccountId,
        email,
        ...(displayName === undefined ? {} : { displayName }),
        ...(color === undefined ? {} : { color }),
        makeActive,
        now: Date.now(),
        random: randomBase36(4),
      });
      set({ accounts: result.accounts, activeAccountId: result.activeAccountId });
      return result.account;
    },
    removeAccount: (id) => {
      const { accounts, activeAccountId } = get();
      set(call("accounts.remove", { accounts, activeAccountId, id }));
    },
    setActiveAccount: (id) => {
      if (get().accounts.some((account) => account.id === id)) set({ activeAccountId: id });
    },
    updateAccount: (id, patch) => {
      set(({ accounts }) => ({
        accounts: accounts.map((account) =>
          account.id === id ? { ...account, ...patch, id } : account,
        ),
      }));
    },
    replaceAccounts: ({ accounts, activeAccountId }) => {
      set({ accounts, activeAccountId });
    },
  }));
}

let instance: AccountsStoreApi | null = null;
let storageForTest: (() => Storage | null) | undefined;

/** The store of this run; made on first use (the engine must be loaded). */
export function accountsStore(): AccountsStoreApi {
  instance ??= createAccountsStore(storageOptions(storageForTest));
  return instance;
}

export function useAccounts<T>(selector: (state: AccountsState) => T): T {
  return useStore(accountsStore(), selector);
}

/** The account whose id is active, else the first one. */
export function activeAccountOf(data: AccountsData): Account | null {
  return call("accounts.active", {
    accounts: data.accounts,
    activeAccountId: data.activeAccountId,
  });
}

/** For tests: forget the store so the next use reads storage again. */
export function resetAccountsStoreForTest(storage?: () => Storage | null): void {
  instance = null;
  storageForTest = storage;
}
