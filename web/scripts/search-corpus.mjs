// A synthetic mailbox for the search benchmark: one thread per message, Dutch-looking words with
// a skewed frequency, senders from a list of names, labels and attachments on some. The same
// 32-bit generator as engine/bench/search_bench.cpp, so both measure the same data.

const SYLLABLES = [
  "ver",
  "be",
  "ge",
  "of",
  "fer",
  "te",
  "fac",
  "tuur",
  "plan",
  "ning",
  "dak",
  "re",
  "no",
  "va",
  "tie",
  "klant",
  "werk",
  "over",
  "leg",
  "ma",
  "ken",
  "ant",
  "woord",
  "bij",
  "la",
  "ge",
  "kwar",
  "taal",
  "cij",
  "fers",
  "ont",
  "wik",
  "ke",
  "ling",
  "team",
  "op",
  "dracht",
  "proj",
  "ect",
];
const FIRST = [
  "Jan",
  "Piet",
  "Anna",
  "Eva",
  "Sanne",
  "Daan",
  "Lotte",
  "Bram",
  "Noor",
  "Sem",
  "Fleur",
  "Luuk",
  "Emma",
  "Thijs",
  "Julia",
  "Ruben",
  "Sophie",
  "Lars",
  "Iris",
  "Milan",
];
const LAST = [
  "de Vries",
  "Jansen",
  "Bakker",
  "Visser",
  "Smit",
  "Meijer",
  "de Boer",
  "Mulder",
  "de Groot",
  "Bos",
  "Vos",
  "Peters",
  "Hendriks",
  "van Dijk",
  "Dekker",
];
const LABELS = ["klanten/acme", "klanten/noordlicht", "werk", "vip", "newsletter", "projecten/dak"];

export function rng(seed) {
  let x = seed >>> 0;
  return () => {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    return x;
  };
}

export function vocabulary(size = 3000) {
  const next = rng(7);
  const words = new Set();
  while (words.size < size) {
    let w = "";
    const n = 2 + (next() % 3);
    for (let i = 0; i < n; i += 1) w += SYLLABLES[next() % SYLLABLES.length];
    words.add(w);
  }
  return [...words];
}

/** n messages, each the latest of its own thread, newest first from `now`. */
export function corpus(n, now) {
  const words = vocabulary();
  const next = rng(42);
  // Skewed: low indexes far more often, as in real text.
  const word = () => {
    const r = (next() % 10000) / 10000;
    return words[Math.floor(r * r * r * words.length)];
  };
  const sentence = (count) => Array.from({ length: count }, word).join(" ");
  const threads = [];
  const messages = [];
  for (let i = 0; i < n; i += 1) {
    const first = FIRST[next() % FIRST.length];
    const last = LAST[next() % LAST.length];
    const email = `${first.toLowerCase()}.${last.toLowerCase().replace(/ /g, "")}@${words[next() % 200]}.nl`;
    const subject = sentence(5);
    const body = `Beste collega,\n\n${sentence(50)}.\n\n${sentence(20)}.\n\nGroet, ${first}`;
    const labels = next() % 3 === 0 ? [LABELS[next() % LABELS.length]] : [];
    const id = `t${i}`;
    const mailId = `m${i}`;
    threads.push({
      id,
      accountId: "acc-1",
      subject,
      mailIds: [mailId],
      participants: [
        { email, name: `${first} ${last}` },
        { email: "ik@tarvel.nl", name: "Ik" },
      ],
      hasAttachments: next() % 4 === 0,
      lastActiveAt: new Date(now - i * 60_000).toISOString(),
      latestStatus: next() % 5 === 0 ? "unread" : "read",
      latestLabels: labels,
      latestSnippet: body.slice(0, 200),
    });
    messages.push({
      id: mailId,
      to: [{ email: "ik@tarvel.nl", name: "Ik" }],
      labels,
      bodyText: body,
      status: "read",
    });
  }
  return { threads, messages, words };
}

/** Free-text queries both engines answer, then queries only the query language has. */
export function queries(words) {
  const text = [
    words[0],
    words[1],
    words[40],
    words[400],
    words[2500],
    words[3].slice(0, 4),
    words[10].slice(0, 3),
    `${words[0]} ${words[5]}`,
    `${words[2]} ${words[30]} ${words[300]}`,
    "jan",
    "bakker",
    "groet",
    "collega",
    words[100],
    words[1000].slice(0, 5),
    "sanne",
  ];
  const language = [
    `from:jan ${words[1]}`,
    `${words[0]} -${words[1]}`,
    "label:klanten has:attachment",
    `"${words[0]} ${words[0]}"`,
    `is:unread ${words[2]}`,
    `from:bakker OR subject:${words[7]}`,
  ];
  return { text, language };
}
