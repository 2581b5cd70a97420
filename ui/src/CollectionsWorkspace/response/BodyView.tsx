// The Body tab: text bodies indented (JSON) with a line filter, wrapping, copy and download, cut at
// 5,000 lines; binary bodies with their type and size, an image preview, hex and Base64. Bodies
// are text nodes only: markup in an answer never runs.
import { useEffect, useMemo, useState } from "react";
import { bytesToBase64 } from "../../requests/roads/base64";
import { downloadBlob } from "../../shell/download";
import type { ShownResponse } from "../send/types";
import { setStatus } from "../store";
import { bodyKind, downloadName, headerValue, hexLines, isBinary, mediaType, prettyText, previewable, shownLines } from "./body";
import { binaryTexts, bodyTexts } from "./strings";

function download(response: ShownResponse, type: string): void {
  const name = downloadName(response.sentRequest.url, type);
  const blob = new Blob([response.raw as Uint8Array<ArrayBuffer>], { type: mediaType(type) || "application/octet-stream" });
  downloadBlob(blob, name).catch(() => setStatus(bodyTexts.downloadFailed, "error"));
}

function ImagePreview({ raw, type }: { raw: Uint8Array; type: string }) {
  const [address, setAddress] = useState<string | null>(null);
  useEffect(() => {
    const url = URL.createObjectURL(new Blob([raw as Uint8Array<ArrayBuffer>], { type: mediaType(type) }));
    setAddress(url);
    return () => URL.revokeObjectURL(url);
  }, [raw, type]);
  return address ? <img className="response-image" src={address} alt={binaryTexts.preview} /> : null;
}

function BinaryBody({ response, type }: { response: ShownResponse; type: string }) {
  const [base64, setBase64] = useState<string | null>(null);
  const hex = useMemo(() => hexLines(response.raw), [response.raw]);
  return (
    <div className="response-binary">
      <p className="response-binary-title">
        <strong>{binaryTexts.title}</strong> <span>{binaryTexts.meta(mediaType(type) || binaryTexts.unknownType, response.bodyBytes)}</span>
      </p>
      <div className="panel-toolbar">
        <button type="button" onClick={() => download(response, type)}>
          {bodyTexts.download}
        </button>
        {base64 === null && (
          <button type="button" onClick={() => setBase64(bytesToBase64(response.raw))}>
            {binaryTexts.showBase64}
          </button>
        )}
      </div>
      {previewable(type, response.bodyBytes) && <ImagePreview raw={response.raw} type={type} />}
      <h4>{binaryTexts.hex}</h4>
      <p className="field-hint">{binaryTexts.hexNote}</p>
      <pre className="response-hex">{hex}</pre>
      {base64 !== null && (
        <>
          <h4>{binaryTexts.base64}</h4>
          <pre className="response-text wrap">{base64}</pre>
        </>
      )}
    </div>
  );
}

function TextBody({ response, type }: { response: ShownResponse; type: string }) {
  const [filter, setFilter] = useState("");
  const [wrap, setWrap] = useState(true);
  const kind = useMemo(() => bodyKind(type, response.body), [type, response.body]);
  const pretty = useMemo(() => prettyText(kind, response.body), [kind, response.body]);
  const shown = useMemo(() => shownLines(pretty, filter), [pretty, filter]);
  return (
    <div className="response-body" data-kind={kind}>
      <div className="panel-toolbar">
        <input type="search" aria-label={bodyTexts.filter} placeholder={bodyTexts.filter} value={filter} onChange={(e) => setFilter(e.target.value)} />
        <label className="inline-field">
          <input type="checkbox" checked={wrap} onChange={(e) => setWrap(e.target.checked)} /> {bodyTexts.wrap}
        </label>
        <button
          type="button"
          onClick={() => {
            void navigator.clipboard?.writeText(pretty).then(
              () => setStatus(bodyTexts.copied, "success"),
              () => undefined,
            );
          }}
        >
          {bodyTexts.copy}
        </button>
        <button type="button" onClick={() => download(response, type)}>
          {bodyTexts.download}
        </button>
      </div>
      {response.body === "" ? (
        <p className="panel-empty">{bodyTexts.empty}</p>
      ) : shown.noMatch ? (
        <p className="panel-empty">{bodyTexts.noMatch}</p>
      ) : (
        <pre className={`response-text${wrap ? " wrap" : ""}`}>{shown.text}</pre>
      )}
      {shown.more > 0 && <p className="field-hint">{bodyTexts.moreLines(shown.more)}</p>}
    </div>
  );
}

export function BodyView({ response }: { response: ShownResponse }) {
  const type = headerValue(response.headers, "content-type");
  const binary = useMemo(() => response.statusCode > 0 && isBinary(type, response.raw), [response.statusCode, type, response.raw]);
  return binary ? <BinaryBody response={response} type={type} /> : <TextBody response={response} type={type} />;
}
