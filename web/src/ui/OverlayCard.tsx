import type { ReactNode } from "react";

import { Logo } from "./Logo";

interface OverlayCardProps {
  /** "alert" for a busy notice the user waits out, "dialog" for one that can be answered. */
  role: "alert" | "dialog";
  titleId: string;
  title: ReactNode;
  busy?: boolean;
  /** Drawn between the logo and the title, such as a spinner. */
  indicator?: ReactNode;
  children: ReactNode;
}

/** A centred card with the logo and a title, drawn above everything on a solid background. */
export function OverlayCard({ role, titleId, title, busy, indicator, children }: OverlayCardProps) {
  return (
    <div className="overlay-backdrop overlay-backdrop--solid">
      <section
        className="overlay-card"
        role={role}
        aria-modal={role === "dialog" ? true : undefined}
        aria-busy={busy === true ? true : undefined}
        aria-labelledby={titleId}
      >
        <Logo size={36} className="overlay-card__logo" />
        {indicator}
        <h2 id={titleId}>{title}</h2>
        {children}
      </section>
    </div>
  );
}
