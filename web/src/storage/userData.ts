// Data kept on this installation belongs to the user it was kept for: when someone else signs in,
// every store that holds a user's data starts again from its defaults. Stores register how.

type Reset = () => void | Promise<void>;

const resets = new Map<string, Reset>();

/** `name` identifies the store; registering again replaces its reset. */
export function registerUserDataReset(name: string, reset: Reset): void {
  resets.set(name, reset);
}

/**
 * Runs every registered reset; one that fails does not stop the others. Every reset starts
 * before this returns, so the in-memory parts are cleared before anything draws again; the
 * promise settles when the slower parts (databases, the credential store) are done too.
 */
export async function resetUserData(): Promise<void> {
  const warn = (name: string) => (error: unknown) => {
    console.warn(`[tarvel] gegevens van "${name}" konden niet worden gewist`, error);
  };
  const pending: Promise<void>[] = [];
  for (const [name, reset] of resets) {
    try {
      const result = reset();
      if (result) pending.push(result.catch(warn(name)));
    } catch (error) {
      warn(name)(error);
    }
  }
  await Promise.all(pending);
}
