import "./logo.css";

/** The mark and the name; the name is text so it reads in the light and the dark theme. */
export function Logo({ size = 28, className }: { size?: number; className?: string }) {
  return (
    <span
      className={className ? `logo ${className}` : "logo"}
      style={{ fontSize: Math.round(size * 0.64) }}
      role="img"
      aria-label="Tarvel"
    >
      <img src="/tarvel-logo-icon-trimmed.png" alt="" width={size} height={size} />
      <span aria-hidden="true">Tarvel</span>
    </span>
  );
}
