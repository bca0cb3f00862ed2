// Turns a Word document into HTML away from the interface's thread (a hostile archive can only
// stall or crash this worker). The HTML is sanitised by the caller before it is shown.

import mammoth from "mammoth";

self.onmessage = (event: MessageEvent<ArrayBuffer>) => {
  mammoth.convertToHtml({ arrayBuffer: event.data }).then(
    (result) => self.postMessage({ html: result.value }),
    (error: unknown) =>
      self.postMessage({ error: error instanceof Error ? error.message : String(error) }),
  );
};
