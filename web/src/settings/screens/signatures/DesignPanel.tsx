// The design of a signature: templates, font and colours, divider, logo and its placement, and
// the width for imported HTML.

import { useRef, useState } from "react";

import { accentSwatches } from "../../../engine";
import { useT } from "../../../i18n";
import { toasts } from "../../../toast/ToastStore";
import { SwatchPicker } from "../SwatchPicker";
import { readDataUrl } from "./signatureFiles";
import {
  DEFAULT_ACCENT,
  DIVIDERS,
  FONT_SIZES,
  FONTS,
  isComplexHtml,
  LAYOUTS,
  LOGO_LIMIT_BYTES,
  LOGO_SIZES,
  type LogoSize,
  MAX_WIDTH,
  MIN_WIDTH,
  type SignatureRecord,
  storeSignatureHtml,
  updateSignature,
  WIDTH_PRESETS,
} from "./signatureOps";
import { TEMPLATES } from "./templates";

const LOGO_TYPES = ["image/png", "image/jpeg", "image/svg+xml", "image/webp"];

interface Props {
  signature: SignatureRecord;
  onReplaced: () => void;
}

function logoSizeOf(signature: SignatureRecord): LogoSize {
  const height = signature.logoMaxHeightPx;
  return height === 36 ? "s" : height === 64 ? "l" : "m";
}

function Chips<T extends string>({
  label,
  options,
  value,
  text,
  onChange,
}: {
  label: string;
  options: readonly T[];
  value: T;
  text: (option: T) => string;
  onChange: (option: T) => void;
}) {
  return (
    <div className="signature-chips" role="radiogroup" aria-label={label}>
      <span className="signature-chips__label">{label}</span>
      {options.map((option) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={option === value}
          className="signature-chip"
          onClick={() => onChange(option)}
        >
          {text(option)}
        </button>
      ))}
    </div>
  );
}

export function TemplateChips({ signature, onReplaced }: Props) {
  const t = useT();
  const [asking, setAsking] = useState<(typeof TEMPLATES)[number] | null>(null);
  const apply = (template: (typeof TEMPLATES)[number]) => {
    updateSignature(signature.id, {
      ...template.design,
      signatureMaxWidthPx: undefined,
      signatureDesignWidthPx: undefined,
    });
    storeSignatureHtml(signature.id, template.html);
    setAsking(null);
    onReplaced();
  };
  return (
    <div className="signature-templates">
      <div className="signature-chips" role="group" aria-label={t("signatures.templates")}>
        <span className="signature-chips__label">{t("signatures.templates")}</span>
        {TEMPLATES.map((template) => (
          <button
            key={template.name}
            type="button"
            className="signature-chip"
            title={template.hint}
            aria-pressed={asking?.name === template.name}
            onClick={() => setAsking(template)}
          >
            {template.name}
          </button>
        ))}
      </div>
      {asking && (
        <div className="signature-confirm" role="alertdialog" aria-label={asking.name}>
          <span>{t("signatures.templateConfirm", { name: asking.name })}</span>
          <button type="button" className="settings-button" onClick={() => apply(asking)} autoFocus>
            {t("signatures.templateApply")}
          </button>
          <button type="button" className="settings-button" onClick={() => setAsking(null)}>
            {t("common.cancel")}
          </button>
        </div>
      )}
    </div>
  );
}

export function DesignPanel({ signature }: Props) {
  const t = useT();
  const id = signature.id;
  const complex = isComplexHtml(signature.bodyHtml);
  const accent = signature.accent ?? DEFAULT_ACCENT;
  const set = (patch: Partial<SignatureRecord>) => updateSignature(id, patch);

  if (complex) {
    const width = signature.signatureMaxWidthPx ?? 400;
    const design = signature.signatureDesignWidthPx;
    return (
      <div className="signature-design">
        <p className="signature-note">{t("signatures.importedNote")}</p>
        <label className="signature-width">
          <strong>{t("signatures.width")}</strong>
          <input
            type="range"
            min={MIN_WIDTH}
            max={MAX_WIDTH}
            step={10}
            value={width}
            onChange={(event) => set({ signatureMaxWidthPx: Number(event.target.value) })}
          />
          <output>{width}px</output>
        </label>
        <div className="signature-chips" role="group" aria-label={t("signatures.width")}>
          {WIDTH_PRESETS.map((preset) => (
            <button
              key={preset}
              type="button"
              className="signature-chip"
              aria-pressed={preset === width}
              onClick={() => set({ signatureMaxWidthPx: preset })}
            >
              {preset}
            </button>
          ))}
        </div>
        <p className="signature-hint">
          {t("signatures.widthHint")}
          {design ? t("signatures.widthOriginal", { total: design }) : ""}.
        </p>
      </div>
    );
  }

  return (
    <div className="signature-design">
      <div className="signature-design__row">
        <label>
          <span>{t("signatures.font")}</span>
          <select
            className="settings-field"
            value={signature.fontFamily ?? "segoe"}
            onChange={(event) => set({ fontFamily: event.target.value })}
          >
            {FONTS.map((font) => (
              <option key={font.id} value={font.id}>
                {font.label}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>{t("signatures.size")}</span>
          <select
            className="settings-field"
            value={signature.fontSizePx ?? 12}
            onChange={(event) => set({ fontSizePx: Number(event.target.value) })}
          >
            {FONT_SIZES.map((size) => (
              <option key={size} value={size}>
                {size}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>{t("signatures.textColor")}</span>
          <input
            type="color"
            value={signature.textColor ?? "#333333"}
            onChange={(event) => set({ textColor: event.target.value })}
          />
        </label>
        <label>
          <span>{t("signatures.linkColor")}</span>
          <input
            type="color"
            value={signature.linkColor ?? accent}
            onChange={(event) => set({ linkColor: event.target.value })}
          />
        </label>
      </div>
      <Chips
        label={t("signatures.divider")}
        options={DIVIDERS}
        value={(signature.divider as (typeof DIVIDERS)[number] | undefined) ?? "accent-bar"}
        text={(option) => t(`signatures.divider.${option}`)}
        onChange={(divider) => set({ divider })}
      />
      <Chips
        label={t("signatures.logoSize")}
        options={["s", "m", "l"] as const}
        value={logoSizeOf(signature)}
        text={(option) => t(`signatures.logoSize.${option}`)}
        onChange={(size) => set({ logoSize: size, ...LOGO_SIZES[size] })}
      />
      <SwatchPicker
        label={t("signatures.accent")}
        swatches={accentSwatches}
        value={accent}
        onChange={(color) => set({ accent: color })}
      />
      <LogoField signature={signature} />
    </div>
  );
}

function LogoField({ signature }: { signature: SignatureRecord }) {
  const t = useT();
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const layout = signature.layout ?? (signature.logo ? "logo-left" : "no-logo");

  const take = async (file: File | undefined) => {
    if (!file) return;
    if (!LOGO_TYPES.includes(file.type)) {
      toasts.push({ message: t("signatures.file.wrongType"), durationMs: 5600 });
      return;
    }
    if (file.size > LOGO_LIMIT_BYTES) {
      toasts.push({ message: t("signatures.logo.tooLarge"), durationMs: 5600 });
      return;
    }
    try {
      const logo = await readDataUrl(file);
      updateSignature(signature.id, {
        logo,
        layout:
          !signature.layout || signature.layout === "no-logo" ? "logo-left" : signature.layout,
      });
    } catch {
      toasts.push({ message: t("signatures.image.unreadable"), durationMs: 5600 });
    }
  };

  return (
    <div className="signature-logo">
      {typeof signature.logo === "string" && signature.logo ? (
        <div className="signature-logo__current">
          <img src={signature.logo} alt={t("signatures.logo")} />
          <button
            type="button"
            className="settings-button"
            onClick={() => updateSignature(signature.id, { logo: undefined })}
          >
            {t("signatures.logo.remove")}
          </button>
        </div>
      ) : (
        <button
          type="button"
          className="signature-logo__drop"
          data-over={over || undefined}
          onClick={() => input.current?.click()}
          onDragOver={(event) => {
            event.preventDefault();
            setOver(true);
          }}
          onDragLeave={() => setOver(false)}
          onDrop={(event) => {
            event.preventDefault();
            setOver(false);
            void take(event.dataTransfer.files[0]);
          }}
        >
          {t("signatures.logo.drop")}
        </button>
      )}
      <input
        ref={input}
        type="file"
        hidden
        accept={LOGO_TYPES.join(",")}
        onChange={(event) => {
          void take(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
      <Chips
        label={t("signatures.layout")}
        options={LAYOUTS}
        value={layout as (typeof LAYOUTS)[number]}
        text={(option) => t(`signatures.layout.${option}`)}
        onChange={(next) => updateSignature(signature.id, { layout: next })}
      />
    </div>
  );
}
