// What Tarvel can do and what is on the way, in six categories.

export type FeatureStatus = "done" | "in-progress" | "todo";

export interface RoadmapFeature {
  id: string;
  title: string;
  description: string;
  status: FeatureStatus;
}

export interface RoadmapCategory {
  name: string;
  features: RoadmapFeature[];
}

export const ROADMAP: readonly RoadmapCategory[] = [
  {
    name: "Mail",
    features: [
      {
        id: "mail-unified",
        title: "Eén inbox voor Gmail en Outlook",
        description: "Al je mailboxen naast elkaar, met één plek om te triëren.",
        status: "done",
      },
      {
        id: "mail-undo",
        title: "Ongedaan maken met Z",
        description: "De laatste vijf acties terugdraaien, ook na archiveren.",
        status: "done",
      },
      {
        id: "mail-snooze",
        title: "Snoozen en reminders",
        description: "Mail komt terug op het moment dat jij kiest.",
        status: "done",
      },
    ],
  },
  {
    name: "Assistent",
    features: [
      {
        id: "ai-summary",
        title: "Samenvattingen van threads",
        description: "Lange gesprekken in een paar regels.",
        status: "done",
      },
      {
        id: "ai-replies",
        title: "Snelle antwoorden",
        description: "Voorstellen die klinken zoals jij schrijft.",
        status: "in-progress",
      },
      {
        id: "ai-brief",
        title: "Dagstart",
        description: "Elke ochtend wat er vandaag echt telt.",
        status: "todo",
      },
    ],
  },
  {
    name: "Agenda",
    features: [
      {
        id: "cal-view",
        title: "Agenda naast je mail",
        description: "Dag-, werkweek- en weekweergave met je afspraken.",
        status: "done",
      },
      {
        id: "cal-slots",
        title: "Vrije momenten voorstellen",
        description: "Tijden vinden die voor iedereen passen.",
        status: "in-progress",
      },
      {
        id: "cal-prep",
        title: "Voorbereiding op meetings",
        description: "De relevante mail bij elkaar vóór je gesprek.",
        status: "todo",
      },
    ],
  },
  {
    name: "Schrijven",
    features: [
      {
        id: "write-undo-send",
        title: "Verzenden ongedaan maken",
        description: "Een paar seconden bedenktijd na elke verzending.",
        status: "done",
      },
      {
        id: "write-later",
        title: "Later verzenden",
        description: "Plan een mail voor het juiste moment.",
        status: "todo",
      },
      {
        id: "write-polish",
        title: "Tekst oppoetsen",
        description: "Spelling en toon verbeterd met één klik.",
        status: "in-progress",
      },
    ],
  },
  {
    name: "Koppelingen",
    features: [
      {
        id: "int-tasks",
        title: "Taken aanmaken",
        description: "Van mail naar een taak in je takenlijst.",
        status: "todo",
      },
      {
        id: "int-crm",
        title: "CRM-paneel",
        description: "Klantgegevens naast het gesprek.",
        status: "todo",
      },
      {
        id: "int-slack",
        title: "Doorsturen naar Slack",
        description: "Belangrijke mail meteen in je kanaal.",
        status: "todo",
      },
    ],
  },
  {
    name: "Privacy en app",
    features: [
      {
        id: "app-offline",
        title: "Lezen zonder verbinding",
        description: "Je mail blijft beschikbaar als het netwerk wegvalt.",
        status: "done",
      },
      {
        id: "app-trackers",
        title: "Trackers blokkeren",
        description: "Meetpixels in ontvangen mail worden weggehaald.",
        status: "done",
      },
    ],
  },
];

export function matchesSearch(feature: RoadmapFeature, category: string, query: string): boolean {
  const needle = query.trim().toLocaleLowerCase("nl");
  if (needle === "") return true;
  return [feature.title, feature.description, category].some((text) =>
    text.toLocaleLowerCase("nl").includes(needle),
  );
}

export function statusCounts(categories: readonly RoadmapCategory[]): {
  done: number;
  inProgress: number;
} {
  const all = categories.flatMap((c) => c.features);
  return {
    done: all.filter((f) => f.status === "done").length,
    inProgress: all.filter((f) => f.status === "in-progress").length,
  };
}

/** The wish list for the ticked features, grouped by category in catalogue order. */
export function wishListText(
  categories: readonly RoadmapCategory[],
  ticked: ReadonlySet<string>,
): string {
  let text = "Wenslijst — features om toe te voegen:\n\n";
  for (const category of categories) {
    const chosen = category.features.filter((f) => ticked.has(f.id));
    if (chosen.length === 0) continue;
    text += `${category.name}:\n`;
    for (const f of chosen) text += `  • ${f.title} — ${f.description}\n`;
    text += "\n";
  }
  return text;
}
