// The application tree: error barrier → session gate → welcome gate → connection gate → shell,
// with the import and hand-off overlays and the toasts above everything.

import "./layout/shell.css";

import { ConnectionGate, HandoffOverlay, ImportOverlay } from "../onboarding";
import { SessionGate } from "../session/SessionGate";
import { WelcomeGate } from "../session/WelcomeGate";
import { useAccountSync } from "../settings";
import { ToastStack } from "../toast/ToastStack";
import { ErrorBarrier } from "./errors/ErrorBarrier";
import { ThrowForTest } from "./errors/ThrowForTest";
import { Shell } from "./layout/Shell";

/** Keeps the client's accounts in step with the service's connections while signed in. */
function AccountSync() {
  useAccountSync();
  return null;
}

export function App() {
  return (
    <ErrorBarrier>
      <ThrowForTest />
      <SessionGate>
        <WelcomeGate>
          <AccountSync />
          <ConnectionGate>
            <Shell />
          </ConnectionGate>
        </WelcomeGate>
      </SessionGate>
      <ImportOverlay />
      <HandoffOverlay />
      <ToastStack />
    </ErrorBarrier>
  );
}
