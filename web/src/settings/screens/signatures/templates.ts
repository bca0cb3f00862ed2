// The starting designs offered in the editor. "Jij" becomes the user's name when a signature is
// rendered; the contact details are examples to overwrite.

import type { SignatureRecord } from "../../../engine";

export interface SignatureTemplate {
  name: string;
  hint: string;
  design: Partial<SignatureRecord>;
  html: string;
}

const mail = '<a href="mailto:jij@voorbeeld.nl">jij@voorbeeld.nl</a>';
const phone = '<a href="tel:+31612345678">+31 6 1234 5678</a>';

export const TEMPLATES: SignatureTemplate[] = [
  {
    name: "Klassiek",
    hint: "Groet, naam en contactregels",
    design: { layout: "logo-left", accent: "#14b8a6", divider: "accent-bar" },
    html: [
      "<div>Met vriendelijke groet,</div>",
      "<div><br></div>",
      '<div><strong style="font-size:14pt">Jij</strong></div>',
      "<div>Functie · Bedrijf</div>",
      `<div>${mail}</div>`,
      `<div>${phone}</div>`,
    ].join(""),
  },
  {
    name: "Minimal",
    hint: "Kort en strak",
    design: { layout: "no-logo", accent: "#1f2937", divider: "none" },
    html: `<div><strong>Jij</strong></div><div>${mail}</div>`,
  },
  {
    name: "Modern",
    hint: "Naam groot, accent op titel",
    design: { layout: "logo-top", accent: "#22d3ee", divider: "accent-bar" },
    html: [
      '<div><strong style="font-size:14pt">Jij</strong></div>',
      '<div style="color:#6b7280">Director · Bedrijf</div>',
      '<div><a href="https://www.voorbeeld.nl">www.voorbeeld.nl</a></div>',
    ].join(""),
  },
  {
    name: "Formeel",
    hint: "Zakelijke afsluiting",
    design: { layout: "logo-right", accent: "#334155", divider: "accent-bar" },
    html: [
      "<div>Hoogachtend,</div>",
      "<div><br></div>",
      "<div><strong>Jij</strong></div>",
      "<div>Bedrijf B.V.</div>",
      `<div>${mail} · ${phone}</div>`,
    ].join(""),
  },
  {
    name: "Marketing",
    hint: "Met call-to-action link",
    design: { layout: "logo-left", accent: "#4ade80", divider: "accent-bar" },
    html: [
      "<div><strong>Jij</strong> · Bedrijf</div>",
      '<div><a href="https://www.voorbeeld.nl/demo"><strong>Plan een demo →</strong></a></div>',
      `<div>${mail}</div>`,
    ].join(""),
  },
];
