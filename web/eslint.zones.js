// Which folder of src/ may import which. The app root wires features together; a feature uses
// the platform layer, shared components, the notices and other features' public index only;
// the platform layer and the shared components know no feature.

export const PLATFORM = ["engine", "host", "service", "storage", "i18n"];
export const FEATURES = [
  "session",
  "onboarding",
  "settings",
  "roadmap",
  "mail",
  "reading",
  "assistant",
  "shortcuts",
  "compose",
  "calendar",
];

const anywhere = (folder) => [`**/${folder}`, `**/${folder}/**`];
const insideOf = (folder) => [`**/${folder}/**`];

function zone(files, groups, message) {
  return {
    files,
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: groups.map((group) =>
            Array.isArray(group) ? { group, message } : { regex: group.regex, message },
          ),
        },
      ],
    },
  };
}

const noApp = anywhere("app");

// The engine's declarations still name the mail records' attachment type.
const featureOf = (folder, feature) =>
  folder === "engine" && feature === "mail"
    ? { regex: "(^|/)mail(/(?!types$).*)?$" }
    : anywhere(feature);

export const importZones = [
  // The platform layer: no feature, no screen, no app.
  ...PLATFORM.map((folder) =>
    zone(
      [`src/${folder}/**/*.{ts,tsx}`],
      [noApp, anywhere("ui"), anywhere("toast"), ...FEATURES.map((f) => featureOf(folder, f))],
      "the platform layer knows no feature, screen or app wiring",
    ),
  ),
  // Shared components hold no store and know no feature.
  {
    files: ["src/ui/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          paths: [{ name: "zustand", message: "shared components hold no store" }],
          patterns: [noApp, anywhere("toast"), ...FEATURES.map(anywhere)].map((group) => ({
            group,
            message: "shared components know no feature, notice store or app wiring",
          })),
        },
      ],
    },
  },
  zone(
    ["src/toast/**/*.{ts,tsx}"],
    [noApp, ...FEATURES.map(anywhere)],
    "the notices know no feature or app wiring",
  ),
  // A feature reaches another one through its index only, and never the app.
  ...FEATURES.map((feature) =>
    zone(
      [`src/${feature}/**/*.{ts,tsx}`],
      [noApp, ...FEATURES.filter((other) => other !== feature).map(insideOf)],
      "a feature imports another feature's index only, never its files or the app",
    ),
  ),
];
