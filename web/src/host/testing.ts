// For tests: a desktop host whose credential store is a Map, or "absent" when no store answers.

import type { HostBridge } from "./index";

export function installFakeCredentialHost(store: Map<string, string> | "absent"): void {
  const host: HostBridge = {
    invoke: (cmd, raw) => {
      const args = raw as { name: string; value?: string };
      if (store === "absent")
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        return Promise.reject("the system credential store did not answer: no Secret Service");
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      if (args.name === "bad name") return Promise.reject('invalid secret name "bad name"');
      if (cmd === "get_secret") return Promise.resolve(store.get(args.name) ?? null);
      if (cmd === "set_secret") store.set(args.name, args.value ?? "");
      if (cmd === "delete_secret") store.delete(args.name);
      return Promise.resolve(null);
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  };
  window.__TARVEL_HOST__ = host;
}
