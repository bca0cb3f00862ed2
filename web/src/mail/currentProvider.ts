// Which mail source serves the screens, decided at every call: the service's mailboxes while a
// mailbox is pending or connected or a user is signed in, else the built-in demo.

import { call } from "../engine";
import { BackendMailProvider } from "./backend/BackendMailProvider";
import { DemoMailProvider } from "./demo/DemoMailProvider";
import { mailboxContext } from "./mailbox";
import type { MailProvider } from "./provider";

let backend: BackendMailProvider | null = null;
let demo: DemoMailProvider | null = null;

export function backendMailProvider(): BackendMailProvider {
  backend ??= new BackendMailProvider();
  return backend;
}

export function demoMailProvider(): DemoMailProvider {
  demo ??= new DemoMailProvider();
  return demo;
}

export function currentProviderKind(context = mailboxContext()): "backend" | "demo" {
  const { realProvider, accounts, authenticated, demo } = context;
  // A guest who chose the demo gets it, whatever accounts an earlier user left on this machine.
  if (demo && !authenticated) return "demo";
  return call("mail.provider", { realProvider, accounts, authenticated });
}

export function currentMailProvider(): MailProvider {
  return currentProviderKind() === "backend" ? backendMailProvider() : demoMailProvider();
}

/** For tests: the next use makes fresh providers. */
export function resetMailProvidersForTest(): void {
  backend = null;
  demo = null;
}
