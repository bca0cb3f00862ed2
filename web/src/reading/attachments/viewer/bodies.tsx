// The viewer's bodies for files the engine reads: calendar files, e-mail files, archives,
// presentations and spreadsheets.

import { useState } from "react";

import type { CalendarFileEvent, EmlMessage, ZipListing } from "../../../engine";
import { openExternal } from "../../../host";
import { useT } from "../../../i18n";
import { MessageFrame } from "../../MessageFrame";
import { useDarkTheme } from "../../useDarkTheme";
import { sizeText } from "../files";
import type { SheetPreview } from "../office";

function Rows({ rows }: { rows: [string, string | undefined][] }) {
  return (
    <dl className="viewer-rows">
      {rows.map(([label, value]) =>
        value ? (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ) : null,
      )}
    </dl>
  );
}

export function CalendarBody({ events }: { events: CalendarFileEvent[] }) {
  const t = useT();
  if (events.length === 0) return <p className="viewer-note">{t("attachments.calendar.empty")}</p>;
  return (
    <div className="viewer-doc">
      <p className="viewer-label">
        <strong>{t("attachments.calendar.label")}</strong>{" "}
        {t(events.length === 1 ? "attachments.calendar.one" : "attachments.calendar.other", {
          count: events.length,
        })}
      </p>
      {events.map((event, i) => (
        <section key={i} className="viewer-event">
          <h3>{event.title || t("attachments.calendar.untitled")}</h3>
          <Rows
            rows={[
              [
                t("attachments.calendar.start"),
                event.start && event.start + (event.allDay ? t("attachments.calendar.allDay") : ""),
              ],
              [t("attachments.calendar.end"), event.end],
              [t("attachments.calendar.location"), event.location],
              [t("attachments.calendar.organizer"), event.organizer],
              [t("attachments.calendar.attendees"), event.attendees.join(", ")],
              [t("attachments.calendar.rrule"), event.rrule],
              [t("attachments.calendar.status"), event.status],
            ]}
          />
          {event.url && /^https?:\/\//i.test(event.url) && (
            <p>
              {t("attachments.calendar.link")}:{" "}
              <button
                type="button"
                className="viewer-link"
                onClick={() => void openExternal(event.url)}
              >
                {event.url}
              </button>
            </p>
          )}
          {event.description && <pre className="viewer-text">{event.description}</pre>}
        </section>
      ))}
    </div>
  );
}

export function EmailBody({ message, filename }: { message: EmlMessage; filename: string }) {
  const t = useT();
  const dark = useDarkTheme();
  return (
    <div className="viewer-doc">
      <p className="viewer-label">
        <strong>{t("attachments.email.label")}</strong> {message.subject || filename}
      </p>
      <Rows
        rows={[
          [t("attachments.email.from"), message.from],
          [t("attachments.email.to"), message.to],
          [t("attachments.email.cc"), message.cc],
          [t("attachments.email.date"), message.date],
        ]}
      />
      {message.attachments.length > 0 && (
        <p className="viewer-chips">
          <span>{t("attachments.email.attachments")}</span>
          {message.attachments.map((a, i) => (
            <span key={i} className="viewer-chip" title={a.mimeType}>
              {a.filename}
            </span>
          ))}
        </p>
      )}
      {message.html?.trim() ? (
        <MessageFrame
          messageId={`eml-${filename}`}
          bodyHtml={message.html}
          blockTrackers
          dark={dark}
          viewport="reading"
        />
      ) : message.text?.trim() ? (
        <pre className="viewer-text">{message.text}</pre>
      ) : (
        <p className="viewer-note">{t("attachments.email.empty")}</p>
      )}
    </div>
  );
}

export function ArchiveBody({ listing }: { listing: ZipListing }) {
  const t = useT();
  const files = listing.entries.filter((e) => !e.isDirectory);
  return (
    <div className="viewer-doc">
      <p className="viewer-label">
        <strong>{t("attachments.archive.label")}</strong>{" "}
        {t(files.length === 1 ? "attachments.archive.one" : "attachments.archive.other", {
          count: files.length,
        })}
        {t("attachments.archive.sizes", {
          total: sizeText(listing.totalSize),
          count: sizeText(listing.totalCompressed),
        })}
      </p>
      <table className="viewer-table">
        <thead>
          <tr>
            <th>{t("attachments.archive.name")}</th>
            <th>{t("attachments.archive.size")}</th>
            <th>{t("attachments.archive.packed")}</th>
          </tr>
        </thead>
        <tbody>
          {files.map((entry, i) => (
            <tr key={i}>
              <td>{entry.name}</td>
              <td>{sizeText(entry.size)}</td>
              <td>{sizeText(entry.compressedSize)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function SlidesBody({ slides }: { slides: string[][] }) {
  const t = useT();
  return (
    <div className="viewer-doc">
      <p className="viewer-label">
        <strong>{t("attachments.slides.label")}</strong>{" "}
        {t(slides.length === 1 ? "attachments.slides.one" : "attachments.slides.other", {
          count: slides.length,
        })}
      </p>
      {slides.map((texts, i) => (
        <section key={i} className="viewer-slide">
          <h3>{t("attachments.slides.slide", { count: i + 1 })}</h3>
          {texts.length > 0 ? (
            <ul>
              {texts.map((text, j) => (
                <li key={j}>{text}</li>
              ))}
            </ul>
          ) : (
            <p className="viewer-note">{t("attachments.slides.empty")}</p>
          )}
        </section>
      ))}
    </div>
  );
}

export function SheetsBody({ sheets }: { sheets: SheetPreview[] }) {
  const t = useT();
  const [active, setActive] = useState(0);
  const sheet = sheets[active] ?? sheets[0];
  return (
    <div className="viewer-doc">
      {sheets.length > 1 && (
        <div className="viewer-tabs" role="tablist" aria-label={t("attachments.sheet.tabs")}>
          {sheets.map((s, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              aria-selected={i === active}
              onClick={() => setActive(i)}
            >
              {s.name.trim() || t("attachments.sheet.untitled", { count: i + 1 })}
            </button>
          ))}
        </div>
      )}
      {/* The engine writes the fragment with every cell escaped. */}
      {sheet && <div className="viewer-sheet" dangerouslySetInnerHTML={{ __html: sheet.html }} />}
    </div>
  );
}
