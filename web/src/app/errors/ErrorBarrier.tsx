import { Component, type ErrorInfo, type ReactNode } from "react";

interface ErrorBarrierProps {
  children: ReactNode;
}

interface ErrorBarrierState {
  error: unknown;
  failed: boolean;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Replaces the whole application with a card when drawing any screen fails. */
export class ErrorBarrier extends Component<ErrorBarrierProps, ErrorBarrierState> {
  override state: ErrorBarrierState = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): ErrorBarrierState {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[Tarvel] AppErrorBoundary caught:", error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <main className="boot-screen">
        <section className="boot-card" role="alert" aria-labelledby="app-error-title">
          <img
            className="boot-card__logo"
            src="/tarvel-app-icon.png"
            alt=""
            width={72}
            height={72}
          />
          <h1 id="app-error-title">Tarvel liep tegen een fout aan</h1>
          <p>De pagina kan niet worden getoond. Vaak helpt het om opnieuw te laden.</p>
          <pre className="boot-error__detail">{messageOf(this.state.error)}</pre>
          <button type="button" className="button" onClick={() => window.location.reload()}>
            Herladen
          </button>
        </section>
      </main>
    );
  }
}
