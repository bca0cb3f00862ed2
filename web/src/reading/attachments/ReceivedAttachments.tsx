// The attachments under one expanded message: the real ones (not the mail's layout images) as
// cards, fetched from the provider once when the message says it has some but lists none; and
// the viewer for the card that was opened.

import "./attachments.css";

import { useCallback, useEffect, useState } from "react";

import { useT } from "../../i18n";
import type { Attachment, Message } from "../../mail";
import { toasts } from "../../toast/ToastStore";
import { inlineLookingAll } from "../render/inlineLooking";
import { AttachmentCard } from "./AttachmentCard";
import { downloadAttachment } from "./download";
import { refetchMessage } from "./files";
import type { ViewerFile } from "./openFile";
import { openAttachment } from "./openFile";
import { AttachmentViewer } from "./viewer/AttachmentViewer";

type FetchState = "fetching" | "idle" | "empty" | "error";

/** The message's list, or the one fetched for it when it came without (once per message). */
function useAttachmentList(message: Message, expectAttachments: boolean) {
  const [fetched, setFetched] = useState<{
    for: string;
    list: Attachment[];
    state: FetchState;
  } | null>(null);
  const own = message.attachments;
  const mine = fetched?.for === message.id ? fetched : null;
  const needed = own.length === 0 && expectAttachments;

  const id = message.id;
  const settle = useCallback(
    (running: Promise<Message>) =>
      running.then(
        (fresh) =>
          setFetched({
            for: id,
            list: fresh.attachments,
            state: fresh.attachments.length > 0 ? "idle" : "empty",
          }),
        () => setFetched({ for: id, list: [], state: "error" }),
      ),
    [id],
  );
  const asked = mine !== null;
  useEffect(() => {
    if (needed && !asked) void settle(refetchMessage(id));
  }, [needed, asked, id, settle]);
  const retry = () => {
    setFetched({ for: id, list: mine?.list ?? [], state: "fetching" });
    void settle(refetchMessage(id, true));
  };

  const list = own.length > 0 ? own : (mine?.list ?? []);
  return {
    list,
    state: own.length > 0 ? "idle" : (mine?.state ?? "fetching"),
    retry,
  };
}

function Placeholder({ state, onRetry }: { state: FetchState; onRetry: () => void }) {
  const t = useT();
  const fetching = state === "fetching" || state === "idle";
  return (
    <section
      className="attachments attachments--pending"
      aria-label={t("attachments.fetching.label")}
    >
      <p className="attachments__head">
        {fetching ? t("attachments.fetching.head") : t("attachments.none.head")}
      </p>
      <p className="attachments__note">
        {fetching
          ? t("attachments.fetching.note")
          : t(state === "error" ? "attachments.none.failed" : "attachments.none.empty")}
      </p>
      <button type="button" disabled={fetching} onClick={onRetry}>
        {fetching ? t("attachments.busy") : t("attachments.refetch")}
      </button>
    </section>
  );
}

export function ReceivedAttachments(props: { message: Message; expectAttachments: boolean }) {
  const { message, expectAttachments } = props;
  const t = useT();
  const { list, state, retry } = useAttachmentList(message, expectAttachments);
  const looking = inlineLookingAll(list);
  const real = list.filter((_, i) => !looking[i]);
  const [opening, setOpening] = useState<string | null>(null);
  const [viewer, setViewer] = useState<{ file: ViewerFile; index: number } | null>(null);

  const open = async (index: number) => {
    const attachment = real[index];
    if (!attachment || opening) return;
    setOpening(attachment.id);
    try {
      const result = await openAttachment(message.id, attachment);
      if ("notice" in result)
        toasts.push({ message: result.notice, durationMs: result.durationMs });
      else setViewer({ file: result.file, index });
    } finally {
      setOpening(null);
    }
  };

  if (real.length === 0) {
    if (list.length > 0 || !expectAttachments) return null;
    return <Placeholder state={state} onRetry={retry} />;
  }
  return (
    <section className="attachments" aria-label={t("reading.hasAttachments")}>
      <p className="attachments__head">
        {t(real.length === 1 ? "attachments.section.one" : "attachments.section.other", {
          count: real.length,
        })}
      </p>
      <div className="attachments__grid">
        {real.map((attachment, index) => (
          <AttachmentCard
            key={attachment.id}
            messageId={message.id}
            attachment={attachment}
            compact
            opening={opening === attachment.id}
            onOpen={() => void open(index)}
          />
        ))}
      </div>
      {viewer && (
        <AttachmentViewer
          file={viewer.file}
          position={viewer.index}
          total={real.length}
          onClose={() => setViewer(null)}
          onMove={(step) => void open((viewer.index + step + real.length) % real.length)}
          onDownload={() =>
            void downloadAttachment(message.id, viewer.file.attachment, viewer.file.blob)
          }
        />
      )}
    </section>
  );
}
