// The body text of a composer and the edits the tools make to it: an edit replaces the text and
// puts the selection where the engine says, once the new text is drawn.

import { type KeyboardEvent, useCallback, useLayoutEffect, useRef, useState } from "react";

import { call } from "../engine";
import { t } from "../i18n";
import type { TextEdit } from "./engineTypes";

export type FormatTool = "bold" | "italic" | "list" | "link";

export interface ComposerBody {
  text: string;
  setText: (text: string) => void;
  field: React.RefObject<HTMLTextAreaElement | null>;
  applyEdit: (edit: TextEdit) => void;
  format: (tool: FormatTool) => void;
  selection: () => { start: number; end: number };
  /** ⌘/Ctrl+B and I format; ⌘/Ctrl+Enter calls `onSend`. True when the key was used. */
  handleKey: (event: KeyboardEvent<HTMLTextAreaElement>, onSend: () => void) => boolean;
}

export function useBody(initial: string): ComposerBody {
  const [text, setText] = useState(initial);
  const field = useRef<HTMLTextAreaElement | null>(null);
  const textRef = useRef(text);
  useLayoutEffect(() => {
    textRef.current = text;
  });
  const pending = useRef<TextEdit | null>(null);

  useLayoutEffect(() => {
    const edit = pending.current;
    const area = field.current;
    if (!edit || !area || area.value !== edit.text) return;
    pending.current = null;
    area.focus();
    area.setSelectionRange(edit.selectionStart, edit.selectionEnd);
  }, [text]);

  const selection = useCallback(() => {
    const area = field.current;
    const end = textRef.current.length;
    return { start: area?.selectionStart ?? end, end: area?.selectionEnd ?? end };
  }, []);

  const applyEdit = useCallback((edit: TextEdit) => {
    pending.current = edit;
    setText(edit.text);
  }, []);

  const format = useCallback(
    (tool: FormatTool) => {
      const { start, end } = selection();
      const current = textRef.current;
      let url: string | undefined;
      if (tool === "link") {
        const proposed = call("compose.linkDefault", { selection: current.slice(start, end) });
        const answer = window.prompt(t("compose.linkPrompt"), proposed);
        if (answer === null || answer.trim() === "") return;
        url = answer.trim();
      }
      applyEdit(
        call("compose.format", {
          tool,
          text: current,
          selectionStart: start,
          selectionEnd: end,
          ...(url === undefined ? {} : { url }),
        }),
      );
    },
    [applyEdit, selection],
  );

  const handleKey = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>, onSend: () => void) => {
      if (!(event.metaKey || event.ctrlKey) || event.altKey) return false;
      const key = event.key.toLowerCase();
      if (key === "enter") onSend();
      else if (key === "b" && !event.shiftKey) format("bold");
      else if (key === "i" && !event.shiftKey) format("italic");
      else return false;
      event.preventDefault();
      event.stopPropagation();
      return true;
    },
    [format],
  );

  return { text, setText, field, applyEdit, format, selection, handleKey };
}
