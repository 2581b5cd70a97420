// Stand-in view until the interface shell arrives: the product, its version and its icon.
import { displayVersion, appVersion } from "./version";

export function Placeholder() {
  return (
    <main className="placeholder">
      <img src="/favicon.svg" alt="" width={96} height={96} />
      <h1>Quelvar Desktop</h1>
      <p className="version">{displayVersion(appVersion)}</p>
    </main>
  );
}
