// The application tree: error barrier → session gate → welcome gate → connection gate → shell,
// with the import and hand-off overlays and the toasts above everything.

import "./layout/shell.css";

import { ConnectionGate } from "../onboarding/ConnectionGate";
import { HandoffOverlay } from "../onboarding/HandoffOverlay";
import { ImportOverlay } from "../onboarding/import/ImportOverlay";
import { SessionGate } from "../session/SessionGate";
import { WelcomeGate } from "../session/WelcomeGate";
import { ToastStack } from "../toast/ToastStack";
import { ErrorBarrier } from "./errors/ErrorBarrier";
import { ThrowForTest } from "./errors/ThrowForTest";
import { Shell } from "./layout/Shell";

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
