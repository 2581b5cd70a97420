// The set-up QR code: the level choice for the version that M needs, and a symbol that decodes.
import { describe, expect, it } from "vitest";
import QRCode from "qrcode";
import jsQR from "jsqr";
import { chooseQrLevel, groupedKey } from "./qr";

const otpauth = "otpauth://totp/Quelvar:ana%40example.test?issuer=Quelvar&secret=JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP&algorithm=SHA1&digits=6&period=30";

function fits(text: string, level: "M" | "Q" | "H", version: number) {
  try {
    QRCode.create(text, { errorCorrectionLevel: level, version });
    return true;
  } catch {
    return false;
  }
}

describe("QR level", () => {
  it.each([["a"], ["x".repeat(20)], ["x".repeat(40)], [otpauth], ["https://example.test/" + "y".repeat(150)]])(
    "keeps M's version and takes the highest level that fits it (%#)",
    (text) => {
      const m = QRCode.create(text, { errorCorrectionLevel: "M" }).version;
      const chosen = chooseQrLevel(text);
      expect(chosen.version).toBe(m);
      const expected = fits(text, "H", m) ? "H" : fits(text, "Q", m) ? "Q" : "M";
      expect(chosen.level).toBe(expected);
    },
  );

  it("the table has both outcomes: a short text gets H, one at M's limit stays M", () => {
    expect(chooseQrLevel("a").level).toBe("H");
    // 14 bytes is the most version 1 holds at M; Q and H hold fewer.
    expect(chooseQrLevel("x".repeat(14))).toEqual({ version: 1, level: "M" });
  });

  it("the chosen symbol with its quiet zone decodes to the otpauth address", () => {
    const { version, level } = chooseQrLevel(otpauth);
    const symbol = QRCode.create(otpauth, { errorCorrectionLevel: level, version });
    const quiet = 4;
    const scale = 4;
    const size = (symbol.modules.size + 2 * quiet) * scale;
    const pixels = new Uint8ClampedArray(size * size * 4).fill(255);
    for (let y = 0; y < symbol.modules.size; y += 1) {
      for (let x = 0; x < symbol.modules.size; x += 1) {
        if (!symbol.modules.get(y, x)) continue;
        for (let dy = 0; dy < scale; dy += 1) {
          for (let dx = 0; dx < scale; dx += 1) {
            const at = (((y + quiet) * scale + dy) * size + (x + quiet) * scale + dx) * 4;
            pixels.fill(0, at, at + 3);
          }
        }
      }
    }
    expect(jsQR(pixels, size, size)?.data).toBe(otpauth);
  });

  it.each([
    ["JBSWY3DPEHPK3PXP", "JBSW Y3DP EHPK 3PXP"],
    ["ABCDEF", "ABCD EF"],
    ["", ""],
  ])("key %j reads %j", (secret, grouped) => expect(groupedKey(secret)).toBe(grouped));
});
