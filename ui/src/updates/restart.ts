// Work that must be done before the program restarts into an update (unsaved drafts written, for
// one): registered by the areas that own it, run and awaited by the updater, each bounded in time.

type Flush = () => void | Promise<void>;

const flushes = new Set<Flush>();

export const flushLimitMs = 2000;

/** Registers `flush` to run before a restart; the returned function removes it. */
export function registerBeforeRestart(flush: Flush): () => void {
  flushes.add(flush);
  return () => void flushes.delete(flush);
}

/**
 * Runs every registered flush at once and waits for all, each for at most `limitMs`; a flush
 * that fails or takes longer never holds the restart back.
 */
export async function runBeforeRestart(limitMs: number = flushLimitMs): Promise<void> {
  await Promise.all(
    [...flushes].map((flush) => {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const limit = new Promise<void>((done) => (timer = setTimeout(done, limitMs)));
      const work = (async () => flush())().catch(() => undefined);
      return Promise.race([work, limit]).finally(() => clearTimeout(timer));
    }),
  );
}
