// A row of colour swatches as one radio group: arrow keys move, the choice takes effect at once.

import { useId } from "react";

import type { AccentSwatch } from "../../engine";

interface SwatchPickerProps {
  label: string;
  title?: string;
  swatches: readonly AccentSwatch[];
  value: string;
  onChange: (color: string) => void;
}

export function SwatchPicker({ label, title, swatches, value, onChange }: SwatchPickerProps) {
  const name = useId();
  const wanted = value.trim().toLowerCase();
  const selected = swatches.findIndex((swatch) => swatch.color.toLowerCase() === wanted);
  return (
    <fieldset className="swatches" title={title}>
      <legend className="swatches__label">{label}</legend>
      <div className="swatches__list">
        {swatches.map((swatch, index) => (
          <label key={swatch.color} className="swatches__swatch" title={swatch.name}>
            <input
              type="radio"
              name={name}
              value={swatch.color}
              checked={index === selected}
              aria-label={swatch.name}
              onChange={() => onChange(swatch.color)}
            />
            <span style={{ background: swatch.color }} aria-hidden="true" />
          </label>
        ))}
      </div>
    </fieldset>
  );
}
