// Sharing itself: every successful send of a browser page handed to the command-line agent (its
// secrets replaced unless the user includes them), and turning sharing on, which pairs when the
// agent does not know this page yet.
import { resetCaches } from "../agent/client";
import { pageEnvironment, storeToken, storedToken } from "../agent/environment";
import type { SendInput, SendResult } from "../roads/types";
import { buildCapture } from "./capture";
import { ContextError, createContextClient, type ContextEnvironment } from "./context";
import { replaceSecrets } from "./replace";
import { readShareSettings, writeShareSettings } from "./settings";

/** Never fails and is never waited for: sending does not depend on it. */
export async function share(input: SendInput, result: SendResult, env?: ContextEnvironment): Promise<void> {
  try {
    const settings = readShareSettings();
    if (!settings.enabled || !/^https?:\/\//i.test(input.url)) return;
    const capture = buildCapture(input, result, settings, Date.now());
    const client = createContextClient(storedToken(pageEnvironment()), env);
    await client.send([settings.includeSecrets ? capture : replaceSecrets(capture)]);
  } catch (error) {
    // Only a token the agent no longer accepts changes anything: sharing goes off.
    if (error instanceof ContextError && error.code === "not_paired") writeShareSettings({ ...readShareSettings(), enabled: false });
  }
}

/** Pairs with the command-line agent when needed, keeps its token, and turns sharing on. */
export async function enableSharing(showCode: (code: string) => void, env?: ContextEnvironment): Promise<void> {
  const page = pageEnvironment();
  const client = createContextClient(storedToken(page), env);
  const hello = await client.hello();
  if (!hello || !hello.paired) {
    storeToken(page, await client.pair(showCode));
    resetCaches();
  }
  writeShareSettings({ ...readShareSettings(), enabled: true });
}
