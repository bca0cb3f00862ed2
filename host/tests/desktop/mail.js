// Second start for the mail check: the window (origin tarvel-app://app) talks to the local service
// on another origin. The signed-in user's sample mailbox must show, and a mail sent from elsewhere
// must arrive over the change stream without a reload. The shell script prepends
// `const TOKEN = ..., SERVICE = ..., CONNECTION = ...;`.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const seen = { origin: location.origin };
const list = () => document.querySelector('section[aria-label="Gesprekken"]');
const rows = () => list()?.querySelectorAll("li[data-thread-id]") ?? [];
const until = async (check, ms) => {
  const started = Date.now();
  while (!check() && Date.now() - started < ms) await sleep(100);
  return check();
};
await until(() => document.documentElement.dataset.engine === "ready", 30000);
await until(() => rows().length > 0, 30000);
seen.rows = rows().length;

// Sent mail shows in the Sent view; the message goes to an outside address.
const sentView = [...document.querySelectorAll("a, button")].find((el) => el.textContent.trim().startsWith("Verzonden"));
sentView?.click();
seen.sentView = await until(() => sentView?.getAttribute("aria-current") != null || rows().length > 0, 10000);
const subject = `Bureaubladstroom ${Date.now()}`;
// A stream that is not up yet would miss the mail.
await sleep(1500);
const sent = await fetch(`${SERVICE}/api/mail/send?provider=gmail&connectionId=${CONNECTION}`, {
  method: "POST",
  headers: { Authorization: `Bearer ${TOKEN}`, "Content-Type": "application/json" },
  body: JSON.stringify({
    to: [{ email: "ontvanger@example.nl" }], cc: [], bcc: [], subject,
    bodyHtml: "<p>Via de stroom</p>", bodyText: "Via de stroom",
    inReplyToMailId: null, forwardSourceMailId: null, mode: "now", scheduledAt: null, attachments: [],
  }),
}).then((r) => r.status, (e) => String(e));
seen.sent = sent;
seen.arrived = await until(() => (list()?.textContent ?? "").includes(subject), 20000);
return seen;
