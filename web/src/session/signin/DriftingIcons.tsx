// Decoration behind the sign-in card: seven outline icons on arcs left and right of the centre,
// each in its own slice so they never overlap, drifting slowly. The stylesheet stops the drift
// when the system asks for reduced motion.

import { type CSSProperties, useState } from "react";

const ICON_PATHS: readonly string[] = [
  // envelope
  "M3 6h18v12H3z M3 6l9 7 9-7",
  // calendar
  "M4 6h16v14H4z M4 10h16 M8 3v5 M16 3v5",
  // bell
  "M6 16V11a6 6 0 0 1 12 0v5l2 2H4z M10 20a2 2 0 0 0 4 0",
  // paper plane
  "M3 11l18-8-8 18-2-8z M11 13l10-10",
  // paperclip
  "M8 12l6-6a3 3 0 0 1 4 4l-8 8a5 5 0 0 1-7-7l7-7",
  // star
  "M12 3l2.8 5.8 6.2.9-4.5 4.4 1 6.2L12 17.4 6.5 20.3l1-6.2L3 9.7l6.2-.9z",
  // magnifier
  "M10 4a6 6 0 1 1 0 12a6 6 0 1 1 0-12z M15 15l5 5",
];

interface Placement {
  left: number;
  top: number;
  size: number;
  duration: number;
  delay: number;
  dx: number;
  dy: number;
}

function between(min: number, max: number): number {
  return min + Math.random() * (max - min);
}

/** Arcs left and right of the card (radians around the centre); the card hides the rest. */
const ARC = (2 * Math.PI) / 3;

function placements(): Placement[] {
  const count = ICON_PATHS.length;
  const onLeft = Math.random() < 0.5 ? Math.ceil(count / 2) : Math.floor(count / 2);
  return ICON_PATHS.map((_, index) => {
    const left = index < onLeft;
    const onSide = left ? onLeft : count - onLeft;
    const slot = left ? index : index - onLeft;
    // One slice of the arc per icon, kept to the slice's middle so neighbours never overlap.
    const slice = ARC / onSide;
    const centre = (left ? Math.PI : 0) - ARC / 2;
    const angle = centre + slice * (slot + 0.5 + between(-0.25, 0.25));
    return {
      left: 50 + between(30, 42) * Math.cos(angle),
      top: 50 + between(30, 40) * Math.sin(angle),
      size: Math.round(between(28, 44)),
      duration: between(14, 24),
      delay: -between(0, 20),
      dx: between(-18, 18),
      dy: between(-18, 18),
    };
  });
}

export function DriftingIcons() {
  const [layout] = useState(placements);
  return (
    <div className="drifting-icons" aria-hidden="true">
      {ICON_PATHS.map((path, index) => {
        const place = layout[index];
        if (!place) return null;
        const style = {
          left: `${place.left}%`,
          top: `${place.top}%`,
          width: place.size,
          height: place.size,
          animationDuration: `${place.duration}s`,
          animationDelay: `${place.delay}s`,
          "--drift-x": `${place.dx}px`,
          "--drift-y": `${place.dy}px`,
        } as CSSProperties;
        return (
          <svg key={path} className="drifting-icons__icon" viewBox="0 0 24 24" style={style}>
            <path d={path} />
          </svg>
        );
      })}
    </div>
  );
}
