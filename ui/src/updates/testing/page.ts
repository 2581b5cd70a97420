// The update store for tests that drive a real page (Chromium): built into one script that puts
// `window.quelvarUpdates` on the page; its answers cross as plain JSON.
import { useUpdateStore } from "../store";

async function check(silent: boolean): Promise<{ status: string; error: string | null }> {
  await useUpdateStore.getState().checkForUpdate({ silent });
  const { status, error } = useUpdateStore.getState();
  return { status, error };
}

declare global {
  interface Window {
    quelvarUpdates?: { check: typeof check };
  }
}

window.quelvarUpdates = { check };
