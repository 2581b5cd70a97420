// The "Example responses" section of a stored request: each example with its status, name,
// default mark, headers and cut body; with write permission "Make default" and "Delete example"
// (the second click confirms).
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import type { RequestExample } from "../../gen/movrane/quelvar/v1/quelvar_pb.js";
import { exampleTexts } from "../strings";
import { deleteExample, exampleBodyText, exampleTone, makeDefaultExample, useRequestExamples } from "./examples";

function ExampleCard({ example, canWrite, onOutcome }: { example: RequestExample; canWrite: boolean; onOutcome(failed: boolean): void }) {
  const queries = useQueryClient();
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const act = (work: () => Promise<void>) => {
    setBusy(true);
    work().then(
      () => {
        onOutcome(false);
        setBusy(false);
        setConfirming(false);
      },
      () => {
        onOutcome(true);
        setBusy(false);
      },
    );
  };
  return (
    <li className="example-card">
      <div className="example-head">
        <span className={`example-status ${exampleTone(example.statusCode)}`}>{example.statusCode}</span>
        <span className="example-name">{example.name}</span>
        {example.isDefault && <span className="example-default">{exampleTexts.defaultMark}</span>}
        {canWrite && (
          <span className="example-actions">
            {!example.isDefault && (
              <button type="button" disabled={busy} onClick={() => act(() => makeDefaultExample(queries, example))}>
                {exampleTexts.makeDefault}
              </button>
            )}
            <button
              type="button"
              className={confirming ? "danger" : undefined}
              disabled={busy}
              onBlur={() => setConfirming(false)}
              onClick={() => (confirming ? act(() => deleteExample(queries, example)) : setConfirming(true))}
            >
              {confirming ? exampleTexts.confirmRemove(example.name) : exampleTexts.remove}
            </button>
          </span>
        )}
      </div>
      {example.headers.length > 0 && (
        <dl className="example-headers">
          {example.headers.map((header, index) => (
            <div key={`${header.name}-${index}`}>
              <dt>{header.name}</dt>
              <dd>{header.value}</dd>
            </div>
          ))}
        </dl>
      )}
      <pre className="example-body">{exampleBodyText(example.body)}</pre>
    </li>
  );
}

export function ExamplesSection({ requestId, canWrite }: { requestId: string; canWrite: boolean }) {
  const examples = useRequestExamples(requestId);
  const [failed, setFailed] = useState(false);
  return (
    <section className="examples-section" aria-label={exampleTexts.title}>
      <h3>{exampleTexts.title}</h3>
      <p className="examples-intro">{exampleTexts.intro}</p>
      {failed && (
        <p className="collections-error" role="status">
          {exampleTexts.changeFailed}
        </p>
      )}
      {examples.isPending && <p className="collections-empty">{exampleTexts.loading}</p>}
      {examples.isError && <p className="collections-error">{exampleTexts.unavailable}</p>}
      {examples.data?.length === 0 && <p className="collections-empty">{exampleTexts.empty}</p>}
      {examples.data && examples.data.length > 0 && (
        <ul className="example-list">
          {examples.data.map((example) => (
            <ExampleCard key={example.id} example={example} canWrite={canWrite} onOutcome={setFailed} />
          ))}
        </ul>
      )}
    </section>
  );
}
