// The page's start-up stub of request sharing: the capture hook reads the setting and loads
// sharing's own bundle only when it is on.
import { useCaptureHook } from "../roads/capture";
import { readShareSettings } from "./settings";

export function installShareHook(): void {
  useCaptureHook(async (input, result) => {
    if (!readShareSettings().enabled) return;
    const { share } = await import("./share");
    await share(input, result);
  });
}
