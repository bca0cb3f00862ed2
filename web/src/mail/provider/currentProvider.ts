// One provider of each kind per run; which one answers is decided at every call, so a change of
// mailbox or session takes effect on the next call.

import { BackendMailProvider } from "./backendProvider";
import { DemoMailProvider } from "./demoProvider";
import { providerChoice } from "./mailContext";
import type { MailProvider } from "./MailProvider";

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

export function currentMailProvider(): MailProvider {
  return providerChoice() === "backend" ? backendMailProvider() : demoMailProvider();
}
