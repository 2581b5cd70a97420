// The two-factor card: the status, setting up an authenticator app with its QR code, recovery
// codes shown once, and turning it off; every change writes the returned status into the cache.
import { useEffect, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import type { MfaStatus } from "../../gen/movrane/identity/v1/identity_pb.js";
import { userTextOf } from "../errors";
import { identityClient } from "../coreClients";
import { digitsOnly, authenticatorCodeReady } from "./rules";
import { groupedKey, qrDataUrl, qrSize } from "./qr";
import { card } from "./strings";

export const mfaStatusKey = ["identity", "mfa-status"] as const;

type View =
  | { kind: "summary" }
  | { kind: "enrol"; secret: string; url: string }
  | { kind: "code"; purpose: "off" | "new" }
  | { kind: "codes"; codes: string[] };

function QrImage({ text }: { text: string }) {
  const [src, setSrc] = useState("");
  useEffect(() => {
    let live = true;
    void qrDataUrl(text).then((url) => live && setSrc(url));
    return () => {
      live = false;
    };
  }, [text]);
  return src === "" ? null : <img src={src} width={qrSize} height={qrSize} alt={card.qrLabel} aria-label={card.qrLabel} />;
}

export function TwoFactorCard() {
  const queryClient = useQueryClient();
  const status = useQuery({ queryKey: mfaStatusKey, queryFn: async () => (await identityClient().getMfaStatus({})).status ?? null });
  const [view, setView] = useState<View>({ kind: "summary" });
  const [code, setCode] = useState("");
  const [copied, setCopied] = useState(false);

  const store = (next: MfaStatus | undefined) => {
    if (next) queryClient.setQueryData(mfaStatusKey, next);
  };
  const change = useMutation({
    mutationFn: async (action: () => Promise<View>) => action(),
    onSuccess: (next) => {
      setCode("");
      setView(next);
    },
  });
  const failure = change.error ? userTextOf(change.error, card.changeFailed) : "";

  const act = (action: () => Promise<View>) => change.mutate(action);

  let body;
  if (status.isPending) body = <p>{card.loading}</p>;
  else if (status.isError) body = <p className="signin-error">{userTextOf(status.error, card.unavailable)}</p>;
  else if (view.kind === "enrol") {
    body = (
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (!authenticatorCodeReady(code) || change.isPending) return;
          act(async () => {
            const reply = await identityClient().confirmTotpEnrollment({ code });
            store(reply.status);
            return { kind: "codes", codes: reply.recoveryCodes };
          });
        }}
      >
        <p>{card.scan}</p>
        <QrImage text={view.url} />
        <p>{card.manual}</p>
        <code className="twofactor-key">{groupedKey(view.secret)}</code>
        <label>
          {card.enterCode}
          <input inputMode="numeric" autoComplete="one-time-code" value={code} onChange={(e) => setCode(digitsOnly(e.target.value))} />
        </label>
        <button type="submit" disabled={!authenticatorCodeReady(code) || change.isPending}>
          {change.isPending ? card.checking : card.turnOn}
        </button>
        <button type="button" onClick={() => setView({ kind: "summary" })}>
          {card.cancel}
        </button>
      </form>
    );
  } else if (view.kind === "code") {
    const purpose = view.purpose;
    body = (
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (code.trim() === "" || change.isPending) return;
          act(async () => {
            if (purpose === "off") {
              store((await identityClient().disableMfa({ code: code.trim() })).status);
              return { kind: "summary" };
            }
            const reply = await identityClient().regenerateRecoveryCodes({ code: code.trim() });
            store(reply.status);
            return { kind: "codes", codes: reply.recoveryCodes };
          });
        }}
      >
        <label>
          {card.codePrompt}
          <input autoComplete="one-time-code" maxLength={20} value={code} onChange={(e) => setCode(e.target.value.slice(0, 20))} />
        </label>
        <button type="submit" disabled={change.isPending}>
          {purpose === "off" ? card.confirmOff : card.confirmNew}
        </button>
        <button type="button" onClick={() => setView({ kind: "summary" })}>
          {card.cancel}
        </button>
      </form>
    );
  } else if (view.kind === "codes") {
    const codes = view.codes;
    body = (
      <div>
        <p>
          <strong>{card.saveCodes}</strong>
          {card.saveHint}
        </p>
        <ul className="twofactor-codes">
          {codes.map((c) => (
            <li key={c}>
              <code>{c}</code>
            </li>
          ))}
        </ul>
        <button
          type="button"
          onClick={() => void navigator.clipboard.writeText(codes.join("\n")).then(() => setCopied(true), () => setCopied(false))}
        >
          {copied ? card.copied : card.copy}
        </button>
        <button
          type="button"
          onClick={() => {
            setCopied(false);
            setView({ kind: "summary" });
          }}
        >
          {card.saved}
        </button>
      </div>
    );
  } else if (status.data?.totpEnabled) {
    const since = status.data.enabledAt ? Date.parse(status.data.enabledAt) : NaN;
    body = (
      <div>
        <p className="twofactor-summary">
          {card.on}
          {!Number.isNaN(since) && `${card.since}${new Date(since).toLocaleDateString()}`}
          {card.left(status.data.recoveryCodesRemaining)}
        </p>
        <button type="button" onClick={() => setView({ kind: "code", purpose: "new" })}>
          {card.newCodes}
        </button>
        <button type="button" onClick={() => setView({ kind: "code", purpose: "off" })}>
          {card.turnOff}
        </button>
      </div>
    );
  } else {
    body = (
      <div>
        <p className="twofactor-summary">
          {card.off}
          {card.offHint}
        </p>
        <button
          type="button"
          disabled={change.isPending}
          onClick={() =>
            act(async () => {
              const reply = await identityClient().beginTotpEnrollment({});
              return { kind: "enrol", secret: reply.secret, url: reply.otpauthUrl };
            })
          }
        >
          {card.setUp}
        </button>
      </div>
    );
  }

  return (
    <section className="twofactor-card">
      <h2>{card.heading}</h2>
      <p>{card.intro}</p>
      {body}
      {failure !== "" && <p className="signin-error">{failure}</p>}
    </section>
  );
}
