// Dragging files over a composer shows where they go; dropping adds each as an attachment. The
// overlay ends on a drop or when the drag ends anywhere in the window.

import { type DragEvent, type ReactNode, useEffect, useState } from "react";

const hasFiles = (e: DragEvent) => [...e.dataTransfer.types].includes("Files");

export function useFileDrop(onFiles: (files: File[]) => void) {
  const [over, setOver] = useState(false);
  useEffect(() => {
    if (!over) return;
    const end = () => setOver(false);
    window.addEventListener("dragend", end);
    window.addEventListener("drop", end);
    return () => {
      window.removeEventListener("dragend", end);
      window.removeEventListener("drop", end);
    };
  }, [over]);
  const handlers = {
    onDragEnter: (e: DragEvent) => {
      if (hasFiles(e)) setOver(true);
    },
    onDragOver: (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
      setOver(true);
    },
    onDragLeave: (e: DragEvent) => {
      if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver(false);
    },
    onDrop: (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      setOver(false);
      onFiles([...e.dataTransfer.files]);
    },
  };
  return { over, handlers };
}

export function DropOverlay({ children }: { children: ReactNode }) {
  return (
    <div className="composer__drop" aria-hidden="true">
      {children}
    </div>
  );
}
