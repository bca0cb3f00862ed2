// The application tree: error barrier → session gate → welcome gate → connection gate → shell,
// with the import and hand-off overlays and the toasts above everything.

import "./layout/shell.css";

import { ErrorBarrier } from "./errors/ErrorBarrier";
import { ThrowForTest } from "./errors/ThrowForTest";
import { ConnectionGate } from "./gates/ConnectionGate";
import { SessionGate } from "./gates/SessionGate";
import { WelcomeGate } from "./gates/WelcomeGate";
import { ImportOverlay } from "./import/ImportOverlay";
import { Shell } from "./layout/Shell";
import { HandoffOverlay } from "./onboarding/HandoffOverlay";
import { ToastStack } from "./toast/ToastStack";

export function App() {
  return (
    <ErrorBarrier>
      <ThrowForTest />
      <SessionGate>
        <WelcomeGate>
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
