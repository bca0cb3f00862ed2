// Who is signed in. The store lives in memory only; the session token that outlives the process
// is kept by sessionToken.ts.
//
// Every operation that decides the status takes a new generation number. A result that comes
// back after a newer operation has started is dropped, so a slow session start can never
// override a later one (for example a deep link that arrived meanwhile).

import { create } from "zustand";

import * as api from "../service/api";
import type { Connection, User } from "../service/records";
import { ServiceError } from "../service/request";
import { setSessionToken } from "../service/sessionToken";
import type { SessionStatus } from "./types";

export interface SessionState {
  user: User | null;
  status: SessionStatus;
  connections: Connection[];
  connectionsLoaded: boolean;
  /** A guest who chose the demo; lets them through the gates for this run. */
  demo: boolean;
  /** The last attempt to reach the service failed before any answer came back. */
  serviceUnreachable: boolean;

  init: () => Promise<void>;
  login: (email: string, password: string) => Promise<void>;
  register: (email: string, password: string, displayName?: string) => Promise<void>;
  logout: () => Promise<void>;
  refreshUser: () => Promise<void>;
  refreshConnections: () => Promise<void>;
  /** Deletes the connection at the service, then reads the list again; failures reach the caller. */
  removeConnectionById: (id: string) => Promise<void>;
  enterDemo: () => void;
  /** Back to the sign-in screen; `?demo=1` leaves the address so a reload does not re-enter. */
  leaveDemo: () => void;
}

let generation = 0;

/** fetch rejects with a TypeError when no answer arrives at all (service down, no network). */
function isNetworkFailure(error: unknown): boolean {
  return error instanceof TypeError;
}

/** Stores the answer's token first, then returns its user. */
function signedInUser({ token, user }: api.SignedIn): User {
  if (token !== null) setSessionToken(token);
  if (!user) throw new Error("Het antwoord van de service bevat geen gebruiker.");
  return user;
}

/** The service's list, or null when it could not be read. */
async function loadConnections(): Promise<Connection[] | null> {
  try {
    return await api.listConnections();
  } catch {
    return null;
  }
}

function currentAddress(): URL | null {
  try {
    return typeof window === "undefined" ? null : new URL(window.location.href);
  } catch {
    return null;
  }
}

/** Reads `lt` and removes it from the address at once, so no other start can use it again. */
function takeOneTimeToken(): string | null {
  const address = currentAddress();
  const token = address?.searchParams.get("lt") ?? null;
  if (!address || token === null) return null;
  address.searchParams.delete("lt");
  window.history.replaceState(
    window.history.state,
    "",
    `${address.pathname}${address.search}${address.hash}`,
  );
  return token === "" ? null : token;
}

function demoRequested(): boolean {
  return currentAddress()?.searchParams.get("demo") === "1";
}

function forgetDemoRequest(): void {
  const address = currentAddress();
  if (!address?.searchParams.has("demo")) return;
  address.searchParams.delete("demo");
  window.history.replaceState(
    window.history.state,
    "",
    `${address.pathname}${address.search}${address.hash}`,
  );
}

const GUEST = {
  user: null,
  status: "guest",
  connections: [],
  connectionsLoaded: true,
} as const satisfies Partial<SessionState>;

/** The signed-in state; `connections` null while they are still being read. */
function signedIn(user: User, connections: Connection[] | null): Partial<SessionState> {
  return {
    user,
    status: "authenticated",
    demo: false,
    serviceUnreachable: false,
    connections: connections ?? [],
    connectionsLoaded: connections !== null,
  };
}

export const useSessionStore = create<SessionState>()((set, get) => ({
  user: null,
  status: "unknown",
  connections: [],
  connectionsLoaded: false,
  demo: false,
  serviceUnreachable: false,

  init: async () => {
    const mine = ++generation;
    const oneTimeToken = takeOneTimeToken();
    if (oneTimeToken !== null) {
      try {
        signedInUser(await api.loginWithToken(oneTimeToken));
      } catch {
        // An expired or used link simply leaves the user where they were.
      }
      if (mine !== generation) return;
    }

    let user: User | null = null;
    let unreachable = false;
    try {
      user = await api.readMe();
    } catch (error) {
      unreachable = isNetworkFailure(error);
      if (!(error instanceof ServiceError && error.status === 401) && !unreachable) {
        console.warn("[tarvel] sessie controleren faalde", error);
      }
    }
    if (mine !== generation) return;

    if (!user) {
      set({ ...GUEST, serviceUnreachable: unreachable, demo: get().demo || demoRequested() });
      return;
    }
    set(signedIn(user, null));
    void loadConnections().then((connections) => {
      if (mine === generation) set({ connections: connections ?? [], connectionsLoaded: true });
    });
  },

  login: async (email, password) => {
    const mine = ++generation;
    let body: api.SignedIn;
    try {
      body = await api.login(email, password);
    } catch (error) {
      set({ serviceUnreachable: isNetworkFailure(error) });
      throw error;
    }
    const user = signedInUser(body);
    const connections = await loadConnections();
    if (mine !== generation) return;
    set(signedIn(user, connections ?? []));
  },

  register: async (email, password, displayName) => {
    const mine = ++generation;
    let body: api.SignedIn;
    try {
      body = await api.register(email, password, displayName);
    } catch (error) {
      set({ serviceUnreachable: isNetworkFailure(error) });
      throw error;
    }
    const user = signedInUser(body);
    if (mine !== generation) return;
    set(signedIn(user, []));
  },

  logout: async () => {
    ++generation;
    try {
      await api.logout();
    } catch {
      // Signing out never fails for the user: the local token goes regardless.
    }
    setSessionToken(null);
    set({ ...GUEST, demo: false });
  },

  refreshUser: async () => {
    if (get().status !== "authenticated") return;
    const mine = generation;
    try {
      const user = await api.readMe();
      if (user && mine === generation && get().status === "authenticated") set({ user });
    } catch {
      // A failed refresh keeps the user we have.
    }
  },

  refreshConnections: async () => {
    if (get().status !== "authenticated") return;
    const mine = generation;
    const loaded = await loadConnections();
    if (mine === generation && get().status === "authenticated") {
      // A failed re-read keeps the list already shown: a hiccup of the service must not look as if
      // every mailbox was removed. A first read that fails has nothing to keep.
      const { connections, connectionsLoaded } = get();
      set({
        connections: loaded ?? (connectionsLoaded ? connections : []),
        connectionsLoaded: true,
      });
    }
  },

  removeConnectionById: async (id) => {
    await api.removeConnection(id);
    const mine = generation;
    const loaded = await loadConnections();
    if (mine === generation && get().status === "authenticated") {
      // The delete succeeded, so without a fresh list only that connection leaves.
      const connections = loaded ?? get().connections.filter((c) => c.id !== id);
      set({ connections, connectionsLoaded: true });
    }
  },

  enterDemo: () => {
    set({ demo: true });
  },

  leaveDemo: () => {
    forgetDemoRequest();
    set({ demo: false });
  },
}));
