// The authenticator set-up code: the symbol version that level M needs, at the highest error
// correction that still fits that version; drawn black on white with a quiet zone of 4 modules.
import QRCode from "qrcode";

export type QrLevel = "L" | "M" | "Q" | "H";
export const qrSize = 184;

export function chooseQrLevel(text: string): { version: number; level: QrLevel } {
  const version = QRCode.create(text, { errorCorrectionLevel: "M" }).version;
  for (const level of ["H", "Q"] as const) {
    try {
      QRCode.create(text, { errorCorrectionLevel: level, version });
      return { version, level };
    } catch {
      // Does not fit this version at that level: try the next lower one.
    }
  }
  return { version, level: "M" };
}

export function qrDataUrl(text: string): Promise<string> {
  const { version, level } = chooseQrLevel(text);
  return QRCode.toDataURL(text, {
    errorCorrectionLevel: level,
    version,
    margin: 4,
    width: qrSize,
    color: { dark: "#000000ff", light: "#ffffffff" },
  });
}

/** The key in groups of four, as people type it into an app. */
export function groupedKey(secret: string): string {
  return (secret.match(/.{1,4}/g) ?? []).join(" ");
}
