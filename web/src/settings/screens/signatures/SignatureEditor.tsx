// The editing surface of one signature: a rich-text frame with its tool bar, the HTML source view,
// file import and clearing. Pastes and drops are taken over so nothing unchecked enters the frame.

import { useEffect, useRef, useState } from "react";

import { call } from "../../../engine";
import { useT } from "../../../i18n";
import { toasts } from "../../../toast/ToastStore";
import { sanitizeSignatureHtml } from "./sanitizeSignature";
import { isImportableImage, readDataUrl } from "./signatureFiles";
import { SignatureFrame } from "./SignatureFrame";
import {
  clearSignature,
  INLINE_IMAGE_LIMIT_BYTES,
  isComplexHtml,
  type SignatureRecord,
  storeSignatureHtml,
} from "./signatureOps";
import { importFile, importText } from "./useSignatureImport";

const CLEAR_CONFIRM_MS = 4000;
const FRAGMENT_TAGS = /<(table|tbody|tr|td|div|style|head)\b/i;
const FULL_DOCUMENT = /<!doctype|<html[\s>]/i;

interface Props {
  signature: SignatureRecord;
  displayName: string;
  email: string;
  /** Changes when the signature was replaced from outside the frame. */
  version: number;
  onReplaced: () => void;
}

function editableHtml(signature: SignatureRecord): string {
  if (signature.bodyHtml?.trim()) return sanitizeSignatureHtml(signature.bodyHtml);
  return (signature.body ?? "")
    .split("\n")
    .map((line) => (line.trim() ? `<div>${escapeText(line)}</div>` : "<div><br></div>"))
    .join("");
}

function escapeText(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function SignatureEditor({ signature, displayName, email, version, onReplaced }: Props) {
  const t = useT();
  const doc = useRef<Document | null>(null);
  const [source, setSource] = useState<string | null>(null);
  const [linkOpen, setLinkOpen] = useState(false);
  const [link, setLink] = useState("");
  const [confirmClear, setConfirmClear] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const imageInput = useRef<HTMLInputElement>(null);
  const id = signature.id;

  useEffect(() => {
    if (!confirmClear) return;
    const timer = setTimeout(() => setConfirmClear(false), CLEAR_CONFIRM_MS);
    return () => clearTimeout(timer);
  }, [confirmClear]);

  const save = () => {
    if (doc.current?.body) storeSignatureHtml(id, doc.current.body.innerHTML);
  };

  const exec = (command: string, value?: string) => {
    const target = doc.current;
    if (!target) return;
    target.body.focus();
    target.execCommand(command, false, value);
    save();
  };

  const insertHtml = (html: string) => exec("insertHTML", sanitizeSignatureHtml(html));

  const imported = (changed: boolean) => {
    if (changed) onReplaced();
  };

  const onPaste = (event: ClipboardEvent) => {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    const files = Array.from(data.files);
    if (files.length > 0) {
      void dropFiles(files);
      return;
    }
    const html = data.getData("text/html");
    const text = data.getData("text/plain");
    if (html.trim()) {
      const cleaned = sanitizeSignatureHtml(call("signatures.import", { text: html }).html);
      if (isComplexHtml(cleaned) || cleaned.length > 400) imported(importText(id, html, "paste"));
      else if (cleaned) insertHtml(cleaned);
      return;
    }
    if (FULL_DOCUMENT.test(text) || FRAGMENT_TAGS.test(text)) {
      imported(importText(id, text, "paste"));
      return;
    }
    exec("insertText", text);
  };

  const insertImage = async (file: File) => {
    if (file.size > INLINE_IMAGE_LIMIT_BYTES) {
      toasts.push({ message: t("signatures.inlineImage.tooLarge"), durationMs: 5600 });
      return;
    }
    const url = await readDataUrl(file);
    insertHtml(`<img src="${url}" alt="" style="max-width:140px;height:auto">`);
  };

  // HTML, text and the usual picture files replace the signature; any other picture (SVG, BMP)
  // goes in as an inline image.
  const dropFiles = async (files: File[]) => {
    const file = files[0];
    if (!file) return;
    if (file.type.startsWith("image/") && !isImportableImage(file)) {
      await insertImage(file);
      return;
    }
    imported(await importFile(id, file));
  };

  const onDrop = (event: DragEvent) => {
    const files = Array.from(event.dataTransfer?.files ?? []);
    if (files.length === 0) return;
    event.preventDefault();
    void dropFiles(files);
  };

  const leaveSource = () => {
    if (source !== null && FULL_DOCUMENT.test(source)) imported(importText(id, source, "source"));
    setSource(null);
  };

  const addLink = () => {
    const trimmed = link.trim();
    if (!trimmed) return;
    const url = /^[a-z][a-z0-9+.-]*:/i.test(trimmed) ? trimmed : `https://${trimmed}`;
    if (!/^(https?:|mailto:|tel:)/i.test(url)) return;
    exec("createLink", url);
    setLink("");
    setLinkOpen(false);
  };

  const clear = () => {
    if (!confirmClear) {
      setConfirmClear(true);
      return;
    }
    setConfirmClear(false);
    clearSignature(id, displayName, email);
    onReplaced();
    toasts.push({ message: t("signatures.cleared"), durationMs: 4000 });
  };

  const tool = (label: string, command: string, glyph: string, value?: string) => (
    <button
      type="button"
      className="signature-tool"
      title={label}
      aria-label={label}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => exec(command, value)}
      disabled={source !== null}
    >
      {glyph}
    </button>
  );

  return (
    <div className="signature-editor">
      <div className="signature-toolbar" role="toolbar" aria-label={t("signatures.toolbar")}>
        {tool(t("signatures.tool.bold"), "bold", "B")}
        {tool(t("signatures.tool.italic"), "italic", "I")}
        {tool(t("signatures.tool.underline"), "underline", "U")}
        {tool(t("signatures.tool.strike"), "strikeThrough", "S")}
        <label className="signature-tool signature-tool--color" title={t("signatures.tool.color")}>
          A
          <input
            type="color"
            aria-label={t("signatures.tool.color")}
            onChange={(event) => exec("foreColor", event.target.value)}
          />
        </label>
        <label
          className="signature-tool signature-tool--color"
          title={t("signatures.tool.highlight")}
        >
          ▌
          <input
            type="color"
            defaultValue="#fff59d"
            aria-label={t("signatures.tool.highlight")}
            onChange={(event) => exec("hiliteColor", event.target.value)}
          />
        </label>
        {tool(t("signatures.tool.bullets"), "insertUnorderedList", "•")}
        {tool(t("signatures.tool.numbers"), "insertOrderedList", "1.")}
        <button
          type="button"
          className="signature-tool"
          aria-expanded={linkOpen}
          title={t("signatures.tool.link")}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => setLinkOpen((open) => !open)}
          disabled={source !== null}
        >
          🔗
        </button>
        {tool(t("signatures.tool.clearFormat"), "removeFormat", "⌫")}
        {tool(t("signatures.tool.left"), "justifyLeft", "⇤")}
        {tool(t("signatures.tool.center"), "justifyCenter", "↔")}
        {tool(t("signatures.tool.right"), "justifyRight", "⇥")}
        {tool(t("signatures.tool.rule"), "insertHorizontalRule", "―")}
        {tool(t("signatures.tool.heading"), "formatBlock", "H", "h3")}
        <button
          type="button"
          className="signature-tool"
          title={t("signatures.tool.image")}
          onClick={() => imageInput.current?.click()}
          disabled={source !== null}
        >
          🖼
        </button>
        <span className="signature-toolbar__gap" />
        <button
          type="button"
          className="signature-tool signature-tool--text"
          aria-pressed={source !== null}
          onClick={() => (source === null ? setSource(editableHtml(signature)) : leaveSource())}
        >
          {t("signatures.tool.source")}
        </button>
        <button
          type="button"
          className="signature-tool signature-tool--text"
          onClick={() => fileInput.current?.click()}
        >
          {t("signatures.tool.import")}
        </button>
        <button
          type="button"
          className="signature-tool signature-tool--text signature-tool--danger"
          onClick={clear}
        >
          {confirmClear ? t("signatures.clearConfirm") : t("signatures.clear")}
        </button>
        <input
          ref={fileInput}
          type="file"
          hidden
          accept=".html,.htm,.txt,text/html,text/plain,image/png,image/jpeg,image/webp,image/gif"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = "";
            if (file) void importFile(id, file).then(imported);
          }}
        />
        <input
          ref={imageInput}
          type="file"
          hidden
          accept="image/*"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = "";
            if (file) void insertImage(file);
          }}
        />
      </div>
      {linkOpen && source === null && (
        <form
          className="signature-link"
          onSubmit={(event) => {
            event.preventDefault();
            addLink();
          }}
        >
          <input
            className="settings-field"
            type="url"
            placeholder="https://…"
            aria-label={t("signatures.tool.link")}
            value={link}
            onChange={(event) => setLink(event.target.value)}
          />
          <button type="submit" className="settings-button">
            {t("signatures.link.add")}
          </button>
        </form>
      )}
      {source === null ? (
        <SignatureFrame
          html={editableHtml(signature)}
          version={`${id}:${version}`}
          editable
          label={t("signatures.editorLabel")}
          minHeight={120}
          onReady={(ready) => {
            doc.current = ready;
          }}
          onInput={() => save()}
          onPaste={onPaste}
          onDrop={onDrop}
        />
      ) : (
        <div className="signature-source">
          <textarea
            className="settings-field signature-source__text"
            aria-label={t("signatures.tool.source")}
            spellCheck={false}
            value={source}
            onChange={(event) => setSource(event.target.value)}
            onPaste={(event) => {
              const text =
                event.clipboardData.getData("text/plain") ||
                event.clipboardData.getData("text/html");
              if (!text.trim()) return;
              event.preventDefault();
              if (importText(id, text, "paste")) {
                setSource(null);
                onReplaced();
              }
            }}
          />
          <button
            type="button"
            className="settings-button"
            onClick={() => {
              if (importText(id, source, "source")) {
                setSource(null);
                onReplaced();
              }
            }}
          >
            {t("signatures.source.apply")}
          </button>
        </div>
      )}
    </div>
  );
}
