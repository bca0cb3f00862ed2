interface BootErrorCardProps {
  error: unknown;
}

function describe(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Shown instead of the application when the engine could not be loaded. */
export function BootErrorCard({ error }: BootErrorCardProps) {
  return (
    <main className="boot-screen">
      <section className="boot-card" role="alert" aria-labelledby="boot-error-title">
        <img className="boot-card__logo" src="/tarvel-app-icon.png" alt="" width={72} height={72} />
        <h1 id="boot-error-title">Tarvel kon niet starten</h1>
        <p>Een onderdeel van de app kon niet worden geladen. Herlaad om het opnieuw te proberen.</p>
        <pre className="boot-error__detail">{describe(error)}</pre>
        <button
          type="button"
          className="button"
          onClick={() => {
            window.location.reload();
          }}
        >
          Herladen
        </button>
      </section>
    </main>
  );
}
