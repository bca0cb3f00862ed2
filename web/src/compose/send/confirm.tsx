// The question before a send to many people: the desktop's own dialog in the desktop window, an
// in-page dialog in a browser (mounted for the question, so no screen has to host it).

import { createRoot } from "react-dom/client";

import { confirmDialog, isDesktopHost } from "../../host";
import { t } from "../../i18n";
import { ConfirmDialog } from "../../ui/ConfirmDialog";

function askInPage(message: string): Promise<boolean> {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  return new Promise((resolve) => {
    const answer = (confirmed: boolean) => {
      resolve(confirmed);
      // Unmounted after the click has finished its own render.
      setTimeout(() => {
        root.unmount();
        host.remove();
      }, 0);
    };
    root.render(
      <ConfirmDialog
        message={message}
        title={t("send.confirmTitle")}
        confirmLabel={t("send.confirmSend")}
        onConfirm={() => answer(true)}
        onCancel={() => answer(false)}
      />,
    );
  });
}

/** Resolves true only when the user chose to send. */
export async function confirmSend(message: string): Promise<boolean> {
  if (isDesktopHost()) {
    return confirmDialog(message, { title: t("send.confirmTitle") }).catch(() => false);
  }
  return askInPage(message);
}
