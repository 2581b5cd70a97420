// For unit tests of features on the local model: the fake model server for the file, reset for
// each test, and a page without the browser extension (its absence answered at once).
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import { startModelPeer, type ModelPeer } from "../../../../../tests/peers/model_peer.mjs";
import { resetExtensionStatus } from "../../roads/extension";
import { installFakeExtension, type FakeExtension } from "../../roads/fake-extension";

/** Registers the hooks; the returned function gives the running server. */
export function useModelPeer(options?: { models?: string[] }): () => ModelPeer {
  let peer: ModelPeer | undefined;
  let extension: FakeExtension | undefined;
  beforeAll(async () => {
    peer = await startModelPeer(options);
  });
  afterAll(() => peer?.close());
  beforeEach(() => {
    peer!.reset();
    resetExtensionStatus();
    extension = installFakeExtension((call) => (call.kind === "hello" ? { ok: false, error: { code: "unavailable" } } : undefined));
  });
  afterEach(() => extension?.remove());
  return () => peer!;
}
